# The installed package as a host project meets it: installs the build tree,
# moves the installed prefix elsewhere (a package must not depend on where it
# was installed), then
#  - checks that no internal header was installed and that the exported
#    targets name no absolute library path of the build machine,
#  - compiles every installed header on its own, warning- and note-free,
#  - builds and runs the consumer against the moved prefix (find_package)
#    and against the source tree (add_subdirectory).

# Runs the command in ARGN; a failure ends the test with "<what> failed" and
# the command's output.
function(run what)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
  if(rc)
    message(FATAL_ERROR "${what} failed:\n${out}")
  endif()
endfunction()

# Like run, and the output must hold no compiler warning or note.
function(run_clean what)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
  if(rc)
    message(FATAL_ERROR "${what} failed:\n${out}")
  endif()
  if(out MATCHES "(warning|note): ")
    message(FATAL_ERROR "${what} printed compiler diagnostics:\n${out}")
  endif()
endfunction()

file(REMOVE_RECURSE ${WORK})
run("install" ${CMAKE_COMMAND} --install ${BUILD} --prefix ${WORK}/staging)
file(RENAME ${WORK}/staging ${WORK}/prefix)
set(prefix ${WORK}/prefix)

# The script-side class modules go with the library.
foreach(module System Classes)
  if(NOT EXISTS ${prefix}/share/pyhost/python/${module}.py)
    message(FATAL_ERROR "the script-side module ${module}.py was not installed to share/pyhost/python")
  endif()
endforeach()

file(GLOB_RECURSE internal RELATIVE ${prefix} ${prefix}/include/*/internal/*)
if(internal)
  message(FATAL_ERROR "internal headers were installed: ${internal}")
endif()
file(GLOB_RECURSE exported ${prefix}/*.cmake)
foreach(f IN LISTS exported)
  file(STRINGS ${f} absolute REGEX "/lib[^/\"; ]*\\.(a|so)([.0-9]*)?[\">; ]")
  list(FILTER absolute EXCLUDE REGEX "_IMPORT_PREFIX") # paths inside the package
  if(absolute)
    message(FATAL_ERROR "${f} names an absolute library path: ${absolute}")
  endif()
  file(STRINGS ${f} staging REGEX "/staging")
  if(staging)
    message(FATAL_ERROR "${f} names the prefix it was installed to: ${staging}")
  endif()
endforeach()

run("headers: configure" ${CMAKE_COMMAND} -S ${SOURCE}/tests/install/headers -B ${WORK}/headers -G Ninja
    -DCMAKE_PREFIX_PATH=${prefix} -DPYHOST_INCLUDE=${prefix}/include/pyhost)
run_clean("headers: build" ${CMAKE_COMMAND} --build ${WORK}/headers)

foreach(mode package subdirectory)
  if(mode STREQUAL package)
    set(extra -DCMAKE_PREFIX_PATH=${prefix})
  else()
    set(extra -DPYHOST_SOURCE=${SOURCE})
  endif()
  run("${mode}: configure"
      ${CMAKE_COMMAND} -S ${SOURCE}/tests/install/consumer -B ${WORK}/${mode} -G Ninja ${extra})
  if(mode STREQUAL package)
    run_clean("${mode}: build" ${CMAKE_COMMAND} --build ${WORK}/${mode})
  else()
    run("${mode}: build" ${CMAKE_COMMAND} --build ${WORK}/${mode})
  endif()
  run("${mode}: consumer" ${WORK}/${mode}/consumer)
endforeach()
