# The installed layout of the application, for `cmake --install` and for the .deb that CPack builds
# from the same rules:
#
#   bin/kestrova
#   share/kestrova/samples/*.html   (found as "<exe dir>/../share/kestrova/samples")
#   share/applications/<identifier>.desktop
#   share/icons/hicolor/<size>/apps/<identifier>.png
#   share/man/man1/kestrova.1.gz
#   share/doc/kestrova/copyright, changelog.gz   (Debian's machine-readable copyright, the changelog)
#
# The product's values come from src/config/settings.json, like everything else the build knows
# about the product. Only builds with the window shell have an application to install.
if(NOT TARGET kestrova)
  return()
endif()

set(kestrova_settings_file ${PROJECT_SOURCE_DIR}/src/config/settings.json)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${kestrova_settings_file})
file(READ ${kestrova_settings_file} kestrova_settings)
string(JSON kestrova_product_name GET "${kestrova_settings}" product_name)
string(JSON kestrova_identifier GET "${kestrova_settings}" identifier)
string(JSON kestrova_description GET "${kestrova_settings}" description)
string(JSON kestrova_website GET "${kestrova_settings}" links website)
string(JSON kestrova_support_email GET "${kestrova_settings}" links support_email)

# The sample decks; only the deck files, so that an image-slot folder or a notes file left beside
# the sample by presenting it from the checkout does not ship.
file(GLOB kestrova_samples CONFIGURE_DEPENDS
  ${PROJECT_SOURCE_DIR}/samples/*.html ${PROJECT_SOURCE_DIR}/samples/*.htm)
install(FILES ${kestrova_samples} DESTINATION ${CMAKE_INSTALL_DATADIR}/kestrova/samples)

# The desktop entry, named after the identifier as desktops expect. GTK names the window class after
# the executable with its first letter in capitals, which is how the desktop ties the open window to
# this entry.
get_target_property(kestrova_exe_name kestrova OUTPUT_NAME)
if(NOT kestrova_exe_name)
  set(kestrova_exe_name kestrova)
endif()
string(SUBSTRING "${kestrova_exe_name}" 0 1 kestrova_wm_first)
string(SUBSTRING "${kestrova_exe_name}" 1 -1 kestrova_wm_rest)
string(TOUPPER "${kestrova_wm_first}" kestrova_wm_first)
set(KESTROVA_DESKTOP_NAME "${kestrova_product_name}")
set(KESTROVA_DESKTOP_COMMENT "${kestrova_description}")
set(KESTROVA_DESKTOP_EXEC "${kestrova_exe_name}")
set(KESTROVA_DESKTOP_ICON "${kestrova_identifier}")
set(KESTROVA_DESKTOP_WM_CLASS "${kestrova_wm_first}${kestrova_wm_rest}")
set(kestrova_desktop_entry ${PROJECT_BINARY_DIR}/packaging/${kestrova_identifier}.desktop)
configure_file(${PROJECT_SOURCE_DIR}/packaging/kestrova.desktop.in ${kestrova_desktop_entry} @ONLY)
install(FILES ${kestrova_desktop_entry} DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)

# The bundle's icons in the hicolor theme's sizes.
set(kestrova_icons ${PROJECT_SOURCE_DIR}/src/config/icons)
foreach(kestrova_icon IN ITEMS "32x32.png=32x32" "128x128.png=128x128" "128x128@2x.png=256x256")
  string(REPLACE "=" ";" kestrova_icon "${kestrova_icon}")
  list(GET kestrova_icon 0 kestrova_icon_file)
  list(GET kestrova_icon 1 kestrova_icon_size)
  install(FILES ${kestrova_icons}/${kestrova_icon_file}
    DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${kestrova_icon_size}/apps
    RENAME ${kestrova_identifier}.png)
endforeach()

# The manual page and the package's documentation, compressed as Debian's policy asks (gzip -9n:
# best compression, no name or time stamp in the header, so the same text gives the same bytes).
set(kestrova_packaging ${PROJECT_SOURCE_DIR}/packaging)
file(MAKE_DIRECTORY ${PROJECT_BINARY_DIR}/packaging)
foreach(kestrova_doc IN ITEMS kestrova.1 changelog)
  set(kestrova_doc_source ${kestrova_packaging}/${kestrova_doc})
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${kestrova_doc_source})
  execute_process(COMMAND gzip -9n -c ${kestrova_doc_source}
    OUTPUT_FILE ${PROJECT_BINARY_DIR}/packaging/${kestrova_doc}.gz RESULT_VARIABLE kestrova_gzip)
  if(NOT kestrova_gzip EQUAL 0)
    message(FATAL_ERROR "gzip ${kestrova_doc_source} failed (${kestrova_gzip})")
  endif()
endforeach()
install(FILES ${PROJECT_BINARY_DIR}/packaging/kestrova.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${kestrova_packaging}/copyright ${PROJECT_BINARY_DIR}/packaging/changelog.gz
  DESTINATION ${CMAKE_INSTALL_DOCDIR})

# `cpack -G DEB` in the build folder. The hicolor icon cache and the desktop database are refreshed
# by the triggers of their own packages, so the package needs no maintainer scripts.
set(CPACK_PACKAGE_NAME kestrova)
set(CPACK_PACKAGE_VENDOR "${kestrova_product_name}")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
# Debian's synopsis is a noun phrase without an article; the long description follows it.
string(REGEX REPLACE "^(A|An|The) " "" kestrova_synopsis "${kestrova_description}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${kestrova_synopsis}")
set(CPACK_PACKAGE_DESCRIPTION_FILE ${kestrova_packaging}/description.txt)
set(CPACK_PACKAGE_HOMEPAGE_URL "${kestrova_website}")
set(CPACK_PACKAGE_CONTACT "${kestrova_product_name} <${kestrova_support_email}>")
set(CPACK_GENERATOR DEB)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
include(CPack)
