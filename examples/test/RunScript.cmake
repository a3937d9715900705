# Runs a script example with the pyhost program and compares what it prints
# with the expected text:
#   cmake -DPROGRAM=pyhost -DSCRIPT=x.py [-DARGS=a;b] -DEXPECTED=x.expected -DWORKDIR=dir -P RunScript.cmake
# The display is taken away, so a form example runs headless and ends itself.
unset(ENV{DISPLAY})
file(MAKE_DIRECTORY ${WORKDIR})
execute_process(COMMAND ${PROGRAM} ${SCRIPT} ${ARGS}
                WORKING_DIRECTORY ${WORKDIR}
                OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE rc
                TIMEOUT 60)
file(READ ${EXPECTED} expected)
if(NOT rc STREQUAL "0" OR NOT err STREQUAL "" OR NOT out STREQUAL expected)
  list(JOIN ARGS " " shown)
  # STATUS lines are printed as they are; an error's text would be reflowed.
  message(STATUS "pyhost ${SCRIPT} ${shown}\nexit status: ${rc}\n--- printed:\n${out}--- "
                 "expected:\n${expected}--- error output:\n${err}---")
  message(FATAL_ERROR "the example did not print what was expected")
endif()
message(STATUS "${SCRIPT}: printed what was expected")
