# Finds libffi and defines the imported target PyhostFFI::ffi.
#
# Used while building pyhost and again by its installed package config, so
# the exported targets name the library by target, never by the absolute
# path it had on the machine that built the package. pkg-config is asked
# first (it knows multiarch folders); a plain search follows.
find_package(PkgConfig QUIET)
if(PKG_CONFIG_FOUND)
  pkg_check_modules(PC_PYHOST_FFI QUIET libffi)
endif()
find_path(PyhostFFI_INCLUDE_DIR ffi.h HINTS ${PC_PYHOST_FFI_INCLUDE_DIRS} PATH_SUFFIXES ffi)
find_library(PyhostFFI_LIBRARY NAMES ffi HINTS ${PC_PYHOST_FFI_LIBRARY_DIRS})
mark_as_advanced(PyhostFFI_INCLUDE_DIR PyhostFFI_LIBRARY)

include(FindPackageHandleStandardArgs)
find_package_handle_standard_args(PyhostFFI
  REQUIRED_VARS PyhostFFI_LIBRARY PyhostFFI_INCLUDE_DIR
  REASON_FAILURE_MESSAGE "libffi is needed (on Debian: apt-get install libffi-dev)")

if(PyhostFFI_FOUND AND NOT TARGET PyhostFFI::ffi)
  add_library(PyhostFFI::ffi UNKNOWN IMPORTED)
  set_target_properties(PyhostFFI::ffi PROPERTIES
    IMPORTED_LOCATION "${PyhostFFI_LIBRARY}"
    INTERFACE_INCLUDE_DIRECTORIES "${PyhostFFI_INCLUDE_DIR}")
endif()
