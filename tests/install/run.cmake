# Installs the build tree into a scratch prefix, then builds and runs the
# consumer project against it (find_package) and against the source tree
# (add_subdirectory).

# Runs the command in ARGN; a failure ends the test with "<what> failed".
function(run what)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE rc)
  if(rc)
    message(FATAL_ERROR "${what} failed")
  endif()
endfunction()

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
  run("${mode}: configure"
      ${CMAKE_COMMAND} -S ${SOURCE}/tests/install/consumer -B ${WORK}/${mode} -G Ninja ${extra})
  run("${mode}: build" ${CMAKE_COMMAND} --build ${WORK}/${mode})
  run("${mode}: consumer" ${WORK}/${mode}/consumer)
endforeach()
