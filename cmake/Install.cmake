# `make install` and `make deb`. The layout is the one MorvexHome::ResourcesDir and
# TSRegistration::HelperPath look for beside the installed binary:
#   bin/morvex, lib/morvex/morvex-capture, share/morvex/ (what resources/ ships).
set(MORVEX_DESKTOP_DIR ${CMAKE_SOURCE_DIR}/resources/Desktop)

install(TARGETS morvex RUNTIME DESTINATION bin)
install(TARGETS morvex-capture RUNTIME DESTINATION lib/morvex)
install(DIRECTORY ${CMAKE_SOURCE_DIR}/resources/ DESTINATION share/morvex
        PATTERN Desktop EXCLUDE)
install(FILES ${MORVEX_DESKTOP_DIR}/morvex.desktop DESTINATION share/applications)
install(FILES ${MORVEX_DESKTOP_DIR}/morvex.xml DESTINATION share/mime/packages)
install(FILES ${MORVEX_DESKTOP_DIR}/icons/morvex.svg DESTINATION share/icons/hicolor/scalable/apps)
foreach(size 16 32 48 128 256)
  install(FILES ${MORVEX_DESKTOP_DIR}/icons/morvex-${size}.png
          DESTINATION share/icons/hicolor/${size}x${size}/apps RENAME morvex.png)
endforeach()
install(FILES ${MORVEX_DESKTOP_DIR}/morvex.bash-completion
        DESTINATION share/bash-completion/completions RENAME morvex)

# The manual page is made of what `morvex --help` and `--version` print, so it cannot drift.
find_program(HELP2MAN help2man)
if(NOT HELP2MAN)
  message(FATAL_ERROR "help2man makes the manual page: apt-get install help2man")
endif()
add_custom_command(
  OUTPUT ${CMAKE_BINARY_DIR}/morvex.1.gz
  COMMAND ${HELP2MAN} --no-info --no-discard-stderr
          --name "download manager for HTTP, FTP and news servers"
          --output ${CMAKE_BINARY_DIR}/morvex.1 $<TARGET_FILE:morvex>
  COMMAND gzip -9nf ${CMAKE_BINARY_DIR}/morvex.1
  DEPENDS morvex
  COMMENT "Writing the manual page morvex.1"
  VERBATIM)
add_custom_target(man_page ALL DEPENDS ${CMAKE_BINARY_DIR}/morvex.1.gz)
install(FILES ${CMAKE_BINARY_DIR}/morvex.1.gz DESTINATION share/man/man1)

# make deb: the runtime dependencies are what dpkg-shlibdeps finds the binaries linked with.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME morvex)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_PACKAGE_CONTACT "Morvex developers <morvex@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "download manager for HTTP, FTP and news servers")
string(CONCAT CPACK_PACKAGE_DESCRIPTION
       "Morvex downloads files over HTTP, HTTPS, FTP and NNTP in parallel parts that resume,\n"
       "grabs web and FTP sites as projects, reads newsgroups and NZB files, and takes the\n"
       "downloads a browser hands over.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION net)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "bash-completion, xdg-utils, shared-mime-info")
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR}/package)
include(CPack)
