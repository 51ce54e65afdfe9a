# cmake [-DNPM=npm] [-DSTAMP=file] -DUI=<ui folder> -P install_ui_packages.cmake
#
# Installs the user interface's npm packages (`npm ci`) unless ui/node_modules already holds what
# ui/package-lock.json asks for: node_modules keeps the lock file's SHA-256 from its last install,
# so an unchanged lock file needs no network, whatever its modification time (a fresh checkout, a
# branch switch). STAMP, when given, is touched afterwards: the build's record that this ran.
# Used by scripts/setup and by the build.
if(NOT UI)
  message(FATAL_ERROR "install_ui_packages.cmake: UI is not set")
endif()
if(NOT NPM)
  set(NPM npm)
endif()

file(SHA256 ${UI}/package-lock.json wanted)
set(mark ${UI}/node_modules/.kestrova-lock-sha256)
set(installed "")
if(EXISTS ${mark})
  file(READ ${mark} installed)
  string(STRIP "${installed}" installed)
endif()

if(NOT installed STREQUAL wanted)
  message(STATUS "Installing the user interface's npm packages (npm ci in ${UI})")
  execute_process(COMMAND ${NPM} ci --no-audit --no-fund --loglevel=error
    WORKING_DIRECTORY ${UI} RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "npm ci in ${UI} failed (${status})")
  endif()
  file(WRITE ${mark} "${wanted}\n")
endif()

if(STAMP)
  file(TOUCH ${STAMP})
endif()
