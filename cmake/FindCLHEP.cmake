# Finds CLHEP through its clhep-config script (CLHEP installs no CMake package
# on Debian) and defines the imported target CLHEP::CLHEP.
#   CLHEP_FOUND, CLHEP_INCLUDE_DIR, CLHEP_LIBRARY, CLHEP_VERSION
include(FindPackageHandleStandardArgs)
find_program(CLHEP_CONFIG clhep-config)
if(CLHEP_CONFIG)
  execute_process(COMMAND ${CLHEP_CONFIG} --prefix OUTPUT_VARIABLE _clhep_prefix
                  OUTPUT_STRIP_TRAILING_WHITESPACE)
  execute_process(COMMAND ${CLHEP_CONFIG} --version OUTPUT_VARIABLE _clhep_version
                  OUTPUT_STRIP_TRAILING_WHITESPACE)
  string(REPLACE "\"" "" _clhep_prefix "${_clhep_prefix}")
  string(REGEX REPLACE "^CLHEP[ \t]+" "" CLHEP_VERSION "${_clhep_version}")
endif()
find_library(CLHEP_LIBRARY NAMES CLHEP HINTS ${_clhep_prefix}/lib)
find_path(CLHEP_INCLUDE_DIR CLHEP/Vector/ThreeVector.h HINTS ${_clhep_prefix}/include)
find_package_handle_standard_args(CLHEP REQUIRED_VARS CLHEP_LIBRARY CLHEP_INCLUDE_DIR
                                  VERSION_VAR CLHEP_VERSION)
if(CLHEP_FOUND AND NOT TARGET CLHEP::CLHEP)
  add_library(CLHEP::CLHEP UNKNOWN IMPORTED)
  set_target_properties(CLHEP::CLHEP PROPERTIES IMPORTED_LOCATION "${CLHEP_LIBRARY}"
                                                INTERFACE_INCLUDE_DIRECTORIES "${CLHEP_INCLUDE_DIR}")
endif()
mark_as_advanced(CLHEP_CONFIG CLHEP_LIBRARY CLHEP_INCLUDE_DIR)
