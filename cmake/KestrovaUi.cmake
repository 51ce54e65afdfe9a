# The user interface's production build (ui/, Vite) as a step of the C++ build, for the builds that
# embed it:
#
#   1. ui's npm packages, installed by install_ui_packages.cmake (`npm ci`, only when
#      ui/package-lock.json changed since node_modules was installed);
#   2. `npm run build` in ui/ (type check, then Vite into ui/dist), whenever a source of ui/ or the
#      build settings it reads changed.
#
# kestrova_ui_build(<var>) sets <var> to ui/dist/index.html, the output that the embedding step
# depends on. Configuring fails without Node.js and npm.

set(KESTROVA_UI_DIR ${PROJECT_SOURCE_DIR}/ui)

find_program(KESTROVA_NODE node)
find_program(KESTROVA_NPM npm)
if(NOT KESTROVA_NODE OR NOT KESTROVA_NPM)
  message(FATAL_ERROR
    "Node.js and npm are needed to build the user interface that the program embeds: run "
    "scripts/setup, which installs them and ui's packages. (-DKESTROVA_WITHOUT_UI=ON builds a "
    "program without its interface.)")
endif()

function(kestrova_ui_build out_var)
  set(ui ${KESTROVA_UI_DIR})
  set(installed ${PROJECT_BINARY_DIR}/ui/packages.stamp)
  set(install_script ${PROJECT_SOURCE_DIR}/cmake/install_ui_packages.cmake)
  add_custom_command(OUTPUT ${installed}
    COMMAND ${CMAKE_COMMAND} -DUI=${ui} -DNPM=${KESTROVA_NPM} -DSTAMP=${installed}
            -P ${install_script}
    DEPENDS ${ui}/package-lock.json ${install_script}
    COMMENT "Checking the user interface's npm packages"
    VERBATIM)

  # Everything the build reads from ui/ apart from node_modules, and the fonts that it copies into
  # public/fonts/ from there (they follow the packages).
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${ui}/src/* ${ui}/vite/*)
  file(GLOB public LIST_DIRECTORIES false CONFIGURE_DEPENDS ${ui}/public/*)
  set(index ${ui}/dist/index.html)
  add_custom_command(OUTPUT ${index}
    COMMAND ${KESTROVA_NPM} run --silent build
    WORKING_DIRECTORY ${ui}
    DEPENDS ${installed} ${sources} ${public} ${ui}/index.html ${ui}/package.json
            ${ui}/tsconfig.json ${ui}/vite.config.ts ${PROJECT_SOURCE_DIR}/src/config/settings.json
    COMMENT "Building the user interface (npm run build in ui/)"
    VERBATIM)
  set(${out_var} ${index} PARENT_SCOPE)
endfunction()
