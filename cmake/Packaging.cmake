# Release packages, made by `cpack` in a built tree (scripts/package does both trees):
#   Windows trees: Pendulix-<version>-win64.zip (win32 for the 32-bit tree) holding Pendulix.exe,
#                  a commented Pendulix.ini and LISEZMOI.txt at its top level: unzip and run;
#                  and Pendulix-<version>-setup.exe (win32-setup for the 32-bit tree), the same
#                  three files installed for all users in Program Files by makensis from
#                  packaging/nsis/NSIS.template.in;
#   Linux tree:    pendulix_<version>-<release>_<arch>.deb, the program in /usr/bin with its
#                  desktop file and icons (the install rules of src/CMakeLists.txt).
# The native tree also checks that the Windows text files stay Windows-1252 with CR LF.

set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Pendulix")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
  "met le PC à l'heure par Internet - sets the clock from a time server")
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_CHECKSUM SHA256)
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR}/packages)
# `package_source` packs the source tree; never the build trees or git's store beside it.
set(CPACK_SOURCE_GENERATOR TGZ)
set(CPACK_SOURCE_IGNORE_FILES "/\\\\.git/" "/build/" "/build-[^/]*/" "/__pycache__/")

if(WIN32)
  # The Windows trees have no other install rules: the zip holds exactly these three files.
  if(TARGET Pendulix)
    install(TARGETS Pendulix RUNTIME DESTINATION .)
  endif()
  install(FILES
    ${PROJECT_SOURCE_DIR}/packaging/windows/Pendulix.ini
    ${PROJECT_SOURCE_DIR}/packaging/windows/LISEZMOI.txt
    DESTINATION .)

  set(CPACK_GENERATOR ZIP NSIS)
  set(CPACK_PACKAGE_NAME Pendulix)
  if(CMAKE_SIZEOF_VOID_P EQUAL 8)
    set(CPACK_SYSTEM_NAME win64)
    # A 64-bit installer for the 64-bit program: the 64-bit Program Files and registry.
    set(CPACK_PENDULIX_NSIS_TARGET amd64-unicode)
    set(CPACK_PENDULIX_NSIS_PROGRAM_FILES "$PROGRAMFILES64")
    set(CPACK_PENDULIX_SETUP_NAME "Pendulix-${PROJECT_VERSION}-setup")
  else()
    set(CPACK_SYSTEM_NAME win32)
    set(CPACK_PENDULIX_NSIS_TARGET x86-unicode)
    set(CPACK_PENDULIX_NSIS_PROGRAM_FILES "$PROGRAMFILES")
    set(CPACK_PENDULIX_SETUP_NAME "Pendulix-${PROJECT_VERSION}-win32-setup")
  endif()
  set(CPACK_PACKAGE_FILE_NAME "Pendulix-${PROJECT_VERSION}-${CPACK_SYSTEM_NAME}")
  set(CPACK_PENDULIX_NSIS_ICON ${PROJECT_SOURCE_DIR}/src/platform/win32/Pendulix.ico)
  # The installer's script is ours (NSIS.template.in, found on the module path): the generator's
  # own would replace Pendulix.ini on update and delete it on removal.
  list(PREPEND CMAKE_MODULE_PATH ${PROJECT_SOURCE_DIR}/packaging/nsis)
  set(CPACK_PROJECT_CONFIG_FILE ${PROJECT_SOURCE_DIR}/packaging/nsis/CPackPerGenerator.cmake)
  set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY OFF)
  set(CPACK_SOURCE_PACKAGE_FILE_NAME "Pendulix-${PROJECT_VERSION}-source")
else()
  set(CPACK_GENERATOR DEB)
  set(CPACK_PACKAGE_NAME pendulix) # installed under /usr, the generator's own prefix
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
  set(CPACK_DEBIAN_PACKAGE_SECTION utils)
  set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
  set(PENDULIX_PACKAGE_MAINTAINER "Pendulix developers <pendulix@example.org>"
    CACHE STRING "the Maintainer field of the Debian package")
  set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${PENDULIX_PACKAGE_MAINTAINER}")
  # The long description, French then English; the summary above is its synopsis.
  set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
"Pendulix règle l'horloge de l'ordinateur sur un serveur de temps Internet
(time.nist.gov) : l'heure par le protocole Time (RFC 868, port TCP 37) et,
sur demande, la date par le protocole Daytime (RFC 867, port TCP 13). Une
fenêtre, un bouton « Mets mon PC à l'heure ! » ; réglages dans Pendulix.ini,
journal d'activité Pendulix.log, mode silencieux pour un démarrage
automatique. Pour changer l'heure, Pendulix s'adresse au service d'heure du
système (systemd-timedated), qui demande le mot de passe d'un administrateur.

Pendulix sets the computer's clock from an Internet time server, over the
Time protocol (RFC 868) and optionally the Daytime protocol (RFC 867) for
the date. Small Qt 6 program with a French user interface.")
  # The Qt 6 runtime the program links, named as this distribution names it (Debian 12:
  # libqt6widgets6, libqt6gui6, libqt6core6; Ubuntu 24.04 adds a t64 suffix): dpkg-shlibdeps
  # reads them off the binary. Without it (dpkg-dev), the Debian 12 names.
  # The clock is set through the system bus (systemd-timedated, which polkit guards); the
  # package gives the program no capability. Without systemd, `sudo pendulix` sets it directly.
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "dbus | dbus-system-bus")
  set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "systemd, polkitd")
  find_program(PENDULIX_DPKG_SHLIBDEPS dpkg-shlibdeps)
  if(PENDULIX_DPKG_SHLIBDEPS)
    set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  else()
    string(REGEX MATCH "^[0-9]+\\.[0-9]+" qt_min "${Qt6_VERSION}")
    string(APPEND CPACK_DEBIAN_PACKAGE_DEPENDS
      ", libqt6widgets6 (>= ${qt_min}), libqt6gui6 (>= ${qt_min}), libqt6core6 (>= ${qt_min}), libqt6dbus6 (>= ${qt_min}), libstdc++6, libgcc-s1, libc6")
  endif()
  set(CPACK_SOURCE_PACKAGE_FILE_NAME "pendulix-${PROJECT_VERSION}-source")

  if(TARGET pendulix)
    # What a Debian package carries beside the program: the copyright, the Debian changelog and
    # the manual page (both gzip -9n: no name, no time stamp, as Debian wants them), the
    # AppStream entry, and the administrator's settings in /etc as a conffile.
    set(deb_dir ${CMAKE_BINARY_DIR}/debian-files)
    set(PENDULIX_DEBIAN_VERSION ${PROJECT_VERSION}-${CPACK_DEBIAN_PACKAGE_RELEASE})
    configure_file(${PROJECT_SOURCE_DIR}/packaging/linux/changelog.Debian.in
      ${deb_dir}/changelog.Debian @ONLY)
    set(man_page ${PROJECT_SOURCE_DIR}/packaging/linux/pendulix.1)
    add_custom_command(
      OUTPUT ${deb_dir}/changelog.Debian.gz ${deb_dir}/pendulix.1.gz
      COMMAND sh -c "gzip -9n -c changelog.Debian > changelog.Debian.gz"
      COMMAND sh -c "gzip -9n -c '${man_page}' > pendulix.1.gz"
      DEPENDS ${deb_dir}/changelog.Debian ${man_page}
      WORKING_DIRECTORY ${deb_dir}
      VERBATIM)
    add_custom_target(pendulix_debian_files DEPENDS
      ${deb_dir}/changelog.Debian.gz ${deb_dir}/pendulix.1.gz)
    add_dependencies(pendulix pendulix_debian_files)

    install(FILES ${PROJECT_SOURCE_DIR}/packaging/linux/copyright ${deb_dir}/changelog.Debian.gz
      DESTINATION share/doc/pendulix)
    install(FILES ${deb_dir}/pendulix.1.gz DESTINATION share/man/man1)
    install(FILES ${PROJECT_SOURCE_DIR}/packaging/linux/lintian-overrides
      DESTINATION share/lintian/overrides RENAME pendulix)
    install(FILES ${PROJECT_SOURCE_DIR}/share/metainfo/org.example.pendulix.metainfo.xml
      DESTINATION share/metainfo)
    # /etc beside the /usr prefix (the package's, also when cpack stages it elsewhere), else
    # <prefix>/etc as GNU installs do.
    install(CODE "
      get_filename_component(pendulix_prefix \"\${CMAKE_INSTALL_PREFIX}\" ABSOLUTE)
      get_filename_component(pendulix_top \"\${pendulix_prefix}\" NAME)
      if(pendulix_top STREQUAL \"usr\")
        get_filename_component(pendulix_etc \"\${pendulix_prefix}\" DIRECTORY)
        string(REGEX REPLACE \"/$\" \"\" pendulix_etc \"\${pendulix_etc}\")
        set(pendulix_etc \"\${pendulix_etc}/etc/pendulix\")
      else()
        set(pendulix_etc \"\${pendulix_prefix}/etc/pendulix\")
      endif()
      file(INSTALL DESTINATION \"\${pendulix_etc}\" TYPE FILE
        FILES \"${PROJECT_SOURCE_DIR}/packaging/linux/Pendulix.ini\")")
    file(WRITE ${deb_dir}/conffiles "/etc/pendulix/Pendulix.ini\n")
    set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${deb_dir}/conffiles)
    set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
  endif()
endif()

# A tree without the program (tests only, sanitizers, fuzzing) has nothing to package.
if(TARGET Pendulix OR TARGET pendulix)
  include(CPack)
endif()

if(PENDULIX_BUILD_TESTS AND NOT CMAKE_CROSSCOMPILING AND NOT PENDULIX_SANITIZE)
  find_program(PENDULIX_PYTHON3 NAMES python3 PATHS /usr/bin NO_DEFAULT_PATH)
  find_program(PENDULIX_PYTHON3 NAMES python3 REQUIRED)
  # The settings table as the program holds it, which both sample Pendulix.ini must follow.
  add_executable(pendulix_settings_table ${PROJECT_SOURCE_DIR}/packaging/settings_table/SettingsTable.cpp)
  target_include_directories(pendulix_settings_table PRIVATE ${PROJECT_SOURCE_DIR}/src)
  add_test(NAME linux.packaging.windows_files
    COMMAND ${PENDULIX_PYTHON3} ${PROJECT_SOURCE_DIR}/packaging/check-windows-files
            --table $<TARGET_FILE:pendulix_settings_table> ${PROJECT_SOURCE_DIR})
  set_tests_properties(linux.packaging.windows_files PROPERTIES
    ENVIRONMENT PYTHONDONTWRITEBYTECODE=1 TIMEOUT 30)
endif()

# The Debian package as Debian's tools see it: made by cpack into a folder of the test's own.
if(PENDULIX_BUILD_TESTS AND TARGET pendulix)
  add_test(NAME linux.packaging.deb
    COMMAND sh -c "rm -rf deb-check && \"$0\" -G DEB -B deb-check >/dev/null && \"$1\" \"$2\" deb-check/pendulix_*.deb"
            ${CMAKE_CPACK_COMMAND} ${PENDULIX_PYTHON3} ${PROJECT_SOURCE_DIR}/packaging/check-deb
    WORKING_DIRECTORY ${CMAKE_BINARY_DIR})
  set_tests_properties(linux.packaging.deb PROPERTIES
    ENVIRONMENT PYTHONDONTWRITEBYTECODE=1 TIMEOUT 120)
endif()

# The shipped Windows program imports KnownDLLs only (the others are loaded from System32).
if(PENDULIX_BUILD_TESTS AND TARGET Pendulix)
  find_program(PENDULIX_PYTHON3 NAMES python3 PATHS /usr/bin NO_DEFAULT_PATH)
  find_program(PENDULIX_PYTHON3 NAMES python3 REQUIRED)
  add_test(NAME win.packaging.known_dlls
    COMMAND ${PENDULIX_PYTHON3} ${PROJECT_SOURCE_DIR}/packaging/check-imports
            ${CMAKE_OBJDUMP} $<TARGET_FILE:Pendulix>)
  set_tests_properties(win.packaging.known_dlls PROPERTIES
    ENVIRONMENT PYTHONDONTWRITEBYTECODE=1 TIMEOUT 30)
endif()
