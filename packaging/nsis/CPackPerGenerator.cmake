# Read by cpack once for each generator: the installer has a name of its own beside the zip's.
if(CPACK_GENERATOR STREQUAL "NSIS")
  set(CPACK_PACKAGE_FILE_NAME "${CPACK_PENDULIX_SETUP_NAME}")
endif()
