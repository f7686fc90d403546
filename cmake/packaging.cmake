# Installing and packaging: the install rules (GNUInstallDirs), the desktop icon, the checks of
# the manual page and the completion, and the Debian package (CPack DEB, built by make package).
include(GNUInstallDirs)

option(ORVENKA_PACKAGE
       "Lay out the install for the Debian package: compressed manual page and changelog" OFF)
set(ORVENKA_MAINTAINER "Orvenka maintainers <orvenka@example.org>"
    CACHE STRING "Maintainer of the Debian package")

set(ORVENKA_PACKAGING_DIR ${CMAKE_SOURCE_DIR}/packaging)
set(ORVENKA_DOC_DIR ${CMAKE_INSTALL_DATADIR}/doc/orvenka)

install(TARGETS orvenka RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
if(ORVENKA_PACKAGE AND CMAKE_OBJCOPY)
  # As Debian's dh_strip does: the compiler's .comment section is of no use in a package.
  install(CODE "execute_process(COMMAND \"${CMAKE_OBJCOPY}\" --remove-section=.comment
                  \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/orvenka\"
                  COMMAND_ERROR_IS_FATAL ANY)")
endif()
install(FILES ${ORVENKA_PACKAGING_DIR}/orvenka.bash-completion
        DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions RENAME orvenka)

# The template unit of the service (orvenka@NAME), with the installed program's path.
configure_file(${ORVENKA_PACKAGING_DIR}/orvenka@.service.in ${CMAKE_BINARY_DIR}/orvenka@.service
               @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/orvenka@.service DESTINATION lib/systemd/system)

# The documentation: the README, the architecture document where there is one, the copyright.
set(ORVENKA_DOC_FILES ${CMAKE_SOURCE_DIR}/README.md ${ORVENKA_PACKAGING_DIR}/copyright)
if(EXISTS ${CMAKE_SOURCE_DIR}/docs/architecture.md)
  list(APPEND ORVENKA_DOC_FILES ${CMAKE_SOURCE_DIR}/docs/architecture.md)
endif()
install(FILES ${ORVENKA_DOC_FILES} DESTINATION ${ORVENKA_DOC_DIR})

# The manual page as it is, or compressed as Debian wants it (gzip -9n: no name, no time, so
# every build gives the same bytes), with the changelog Debian asks of a package.
set(ORVENKA_MANUAL_PAGE ${CMAKE_SOURCE_DIR}/docs/orvenka.1)
if(ORVENKA_PACKAGE)
  find_program(ORVENKA_GZIP gzip REQUIRED)
  set(ORVENKA_DEBIAN_DIR ${CMAKE_BINARY_DIR}/debian)
  configure_file(${ORVENKA_PACKAGING_DIR}/changelog.in ${ORVENKA_DEBIAN_DIR}/changelog @ONLY)
  add_custom_command(
    OUTPUT ${ORVENKA_DEBIAN_DIR}/orvenka.1.gz
    COMMAND ${ORVENKA_GZIP} -9n -c ${ORVENKA_MANUAL_PAGE} > ${ORVENKA_DEBIAN_DIR}/orvenka.1.gz
    DEPENDS ${ORVENKA_MANUAL_PAGE}
    VERBATIM)
  add_custom_command(
    OUTPUT ${ORVENKA_DEBIAN_DIR}/changelog.gz
    COMMAND ${ORVENKA_GZIP} -9n -c ${ORVENKA_DEBIAN_DIR}/changelog > ${ORVENKA_DEBIAN_DIR}/changelog.gz
    DEPENDS ${ORVENKA_DEBIAN_DIR}/changelog
    VERBATIM)
  add_custom_target(orvenka_debian_files ALL
    DEPENDS ${ORVENKA_DEBIAN_DIR}/orvenka.1.gz ${ORVENKA_DEBIAN_DIR}/changelog.gz)
  install(FILES ${ORVENKA_DEBIAN_DIR}/orvenka.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  install(FILES ${ORVENKA_DEBIAN_DIR}/changelog.gz DESTINATION ${ORVENKA_DOC_DIR})
  install(FILES ${ORVENKA_PACKAGING_DIR}/lintian-overrides
          DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides RENAME orvenka)
else()
  install(FILES ${ORVENKA_MANUAL_PAGE} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endif()

# Where the window is built: a desktop entry that opens it, and its icon in several sizes,
# drawn by the program's own surface at build time.
set(ORVENKA_ICON_SIZES 32 48 64 128 256)
if(SDL2_FOUND)
  add_executable(orvenka_draw_icon ${ORVENKA_PACKAGING_DIR}/draw_icon.cpp)
  target_link_libraries(orvenka_draw_icon PRIVATE orvenka_hosts_headless orvenka_platform)
  set(ORVENKA_ICONS)
  foreach(size IN LISTS ORVENKA_ICON_SIZES)
    set(icon ${CMAKE_BINARY_DIR}/icons/${size}x${size}/orvenka.png)
    add_custom_command(
      OUTPUT ${icon}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/icons/${size}x${size}
      COMMAND orvenka_draw_icon ${size} ${icon}
      DEPENDS orvenka_draw_icon
      VERBATIM)
    list(APPEND ORVENKA_ICONS ${icon})
    install(FILES ${icon} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
  endforeach()
  add_custom_target(orvenka_icons ALL DEPENDS ${ORVENKA_ICONS})
  install(FILES ${ORVENKA_PACKAGING_DIR}/orvenka.desktop
          DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
endif()
# Read by packaging/check-install.sh, which expects the desktop entry and icons where it is 1.
if(SDL2_FOUND)
  set(ORVENKA_WINDOW_BUILT 1 CACHE INTERNAL "The window display is built")
else()
  set(ORVENKA_WINDOW_BUILT 0 CACHE INTERNAL "The window display is built")
endif()

if(ORVENKA_TESTS)
  add_test(NAME manual_page.groff_is_silent
           COMMAND ${ORVENKA_PACKAGING_DIR}/check-manual-page.sh groff ${ORVENKA_MANUAL_PAGE})
  add_test(NAME manual_page.options_match_help
           COMMAND ${ORVENKA_PACKAGING_DIR}/check-manual-page.sh options $<TARGET_FILE:orvenka>
                   ${ORVENKA_MANUAL_PAGE})
  add_test(NAME manual_page.version_is_the_project_version
           COMMAND ${ORVENKA_PACKAGING_DIR}/check-manual-page.sh version $<TARGET_FILE:orvenka>
                   ${ORVENKA_MANUAL_PAGE} ${PROJECT_VERSION})
  add_test(NAME completion.bash
           COMMAND ${ORVENKA_PACKAGING_DIR}/check-completion.sh
                   ${ORVENKA_PACKAGING_DIR}/orvenka.bash-completion $<TARGET_FILE_DIR:orvenka>)
  add_test(NAME install.destdir
           COMMAND ${ORVENKA_PACKAGING_DIR}/check-install.sh destdir ${CMAKE_BINARY_DIR})
  add_test(NAME systemd.unit_verifies
           COMMAND ${ORVENKA_PACKAGING_DIR}/check-unit.sh ${CMAKE_BINARY_DIR}/orvenka@.service
                   $<TARGET_FILE:orvenka>)
  set_tests_properties(completion.bash systemd.unit_verifies PROPERTIES SKIP_RETURN_CODE 77)
  set_tests_properties(install.destdir PROPERTIES TIMEOUT 120)
endif()

# The Debian package: orvenka_VERSION_ARCH.deb.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME orvenka)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT ${ORVENKA_MAINTAINER})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "data logger for an eight-channel serial analogue-to-digital converter")
file(READ ${ORVENKA_PACKAGING_DIR}/description CPACK_DEBIAN_PACKAGE_DESCRIPTION)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${ORVENKA_MAINTAINER})
set(CPACK_DEBIAN_PACKAGE_SECTION science)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The dependencies: the program's libraries, those it opens on first use too
# (packaging/opened_libraries.cpp); the modules' own only suggested
# (cmake/deb_dependencies.cmake.in, run when cpack builds the package).
add_executable(orvenka_opened_libraries ${ORVENKA_PACKAGING_DIR}/opened_libraries.cpp)
target_link_libraries(orvenka_opened_libraries PRIVATE PNG::PNG ZLIB::ZLIB)
# Only what it references: libpng and zlib, not the C++ runtime.
target_link_options(orvenka_opened_libraries PRIVATE LINKER:--as-needed)
set(ORVENKA_MODULE_FILES_BUILT_PLAIN)
foreach(target IN LISTS ORVENKA_MODULE_TARGETS)
  get_target_property(file ${target} OUTPUT_NAME)
  list(APPEND ORVENKA_MODULE_FILES_BUILT_PLAIN ${CMAKE_BINARY_DIR}/${file}.so)
endforeach()
configure_file(${CMAKE_SOURCE_DIR}/cmake/deb_dependencies.cmake.in
               ${CMAKE_BINARY_DIR}/deb_dependencies.cmake @ONLY)
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_BINARY_DIR}/deb_dependencies.cmake)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS OFF)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)
