# A manual page passes when mandoc finds nothing at the level of a warning
# or above in it: no message, exit status 0.
execute_process(COMMAND "${MANDOC}" -T lint -W warning "${PAGE}"
                RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT status EQUAL 0 OR NOT "${out}${err}" STREQUAL "")
  message(FATAL_ERROR "mandoc -T lint on ${PAGE} (status ${status}):\n${out}${err}")
endif()
