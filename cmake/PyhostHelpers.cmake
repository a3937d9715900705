# Warnings and sanitizers every target of ours is built with.
function(pyhost_target_defaults target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic)
  if(PYHOST_SANITIZE)
    list(JOIN PYHOST_SANITIZE "," _san)
    target_compile_options(${target} PRIVATE -fsanitize=${_san} -fno-omit-frame-pointer
                                             -fno-sanitize-recover=undefined)
    target_link_options(${target} PUBLIC -fsanitize=${_san})
  endif()
endfunction()

# The versioned file name of the system's Python 3 library (libpython3.X.so.1.0).
function(pyhost_python_soname out)
  set(_lib "")
  foreach(_candidate IN LISTS Python3_LIBRARIES)
    if(_candidate MATCHES "libpython3")
      set(_lib "${_candidate}")
    endif()
  endforeach()
  if(NOT _lib)
    set(_lib "libpython${Python3_VERSION_MAJOR}.${Python3_VERSION_MINOR}.so")
  endif()
  get_filename_component(_real "${_lib}" REALPATH)
  get_filename_component(_name "${_real}" NAME)
  set(${out} "${_name}" PARENT_SCOPE)
endfunction()

# Installs a library's public headers under include/pyhost/<folder>; headers
# in an internal/ folder at any depth are the library's own and stay behind.
function(pyhost_install_headers folder)
  install(DIRECTORY ${PROJECT_SOURCE_DIR}/${folder}/
          DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/pyhost/${folder}
          FILES_MATCHING PATTERN "*.h"
          PATTERN "internal" EXCLUDE)
endfunction()
