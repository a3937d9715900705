# Installs the build tree into a scratch prefix, then builds and runs the
# consumer project against it (find_package) and against the source tree
# (add_subdirectory).
file(REMOVE_RECURSE ${WORK})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD} --prefix ${WORK}/prefix
                RESULT_VARIABLE rc OUTPUT_QUIET)
if(rc)
  message(FATAL_ERROR "install failed")
endif()
foreach(mode package subdirectory)
  if(mode STREQUAL package)
    set(extra -DCMAKE_PREFIX_PATH=${WORK}/prefix)
  else()
    set(extra -DPYHOST_SOURCE=${SOURCE})
  endif()
  execute_process(COMMAND ${CMAKE_COMMAND} -S ${SOURCE}/tests/install/consumer
                          -B ${WORK}/${mode} -G Ninja ${extra} RESULT_VARIABLE rc)
  if(rc)
    message(FATAL_ERROR "${mode}: configure failed")
  endif()
  execute_process(COMMAND ${CMAKE_COMMAND} --build ${WORK}/${mode} RESULT_VARIABLE rc)
  if(rc)
    message(FATAL_ERROR "${mode}: build failed")
  endif()
  execute_process(COMMAND ${WORK}/${mode}/consumer RESULT_VARIABLE rc)
  if(rc)
    message(FATAL_ERROR "${mode}: consumer failed")
  endif()
endforeach()
