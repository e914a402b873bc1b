# The committed sample library must be exactly what its generator makes.
# EMULATOR, when set, runs the generator of a cross build (Wine).
file(MAKE_DIRECTORY "${OUT}")
execute_process(COMMAND ${EMULATOR} "${GEN}" "${OUT}/SAMPLE" RESULT_VARIABLE made OUTPUT_QUIET)
if(NOT made EQUAL 0)
  message(FATAL_ERROR "the sample generator failed")
endif()
foreach(ext DAT NAM)
  execute_process(COMMAND "${CMAKE_COMMAND}" -E compare_files "${OUT}/SAMPLE.${ext}" "${SRC}/SAMPLE.${ext}"
                  RESULT_VARIABLE differs)
  if(NOT differs EQUAL 0)
    message(FATAL_ERROR "examples/SAMPLE.${ext} is not what make-sample-library writes; rebuild it")
  endif()
endforeach()
