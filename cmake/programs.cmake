# The programs target: `cmake --build build --target programs` builds every
# program this configuration has, and every file `cmake --install` puts
# beside them (the manual pages, the changelog), and no test. It then says
# which programs it built and which it left out, and why, so that a build on
# a machine without libstb-dev is not taken for the whole.
list(JOIN PELNOR_PROGRAMS ", " pelnor_built)
set(pelnor_said "Built ${pelnor_built} in ${PROJECT_BINARY_DIR}")
if(PELNOR_SKIPPED)
  list(JOIN PELNOR_SKIPPED "; " pelnor_left_out)
  string(APPEND pelnor_said ". Not built: ${pelnor_left_out}")
endif()
add_custom_target(programs COMMAND ${CMAKE_COMMAND} -E echo "${pelnor_said}" VERBATIM)
add_dependencies(programs ${PELNOR_PROGRAMS})
foreach(extra IN ITEMS pelnor_manual_pages pelnor_changelog)
  if(TARGET ${extra})
    add_dependencies(programs ${extra})
  endif()
endforeach()
message(STATUS "Programs (cmake --build ${PROJECT_BINARY_DIR} --target programs): ${pelnor_built}")
if(PELNOR_SKIPPED)
  message(STATUS "Not built: ${pelnor_left_out}")
endif()

# The install check, run before any file is installed: every file the
# install rules take must have been built.
set(pelnor_install_files)
foreach(file IN LISTS PELNOR_MANUAL_FILES PELNOR_CHANGELOG_FILE)
  string(APPEND pelnor_install_files " \"${file}\"")
endforeach()
foreach(program IN LISTS PELNOR_PROGRAMS)
  string(APPEND pelnor_install_files " \"$<TARGET_FILE:${program}>\"")
endforeach()
set(pelnor_check [=[
# Written by cmake/programs.cmake: nothing is installed unless every file is there.
set(pelnor_missing)
foreach(file IN ITEMS@pelnor_install_files@)
  if(NOT EXISTS "${file}")
    list(APPEND pelnor_missing "${file}")
  endif()
endforeach()
if(pelnor_missing)
  list(JOIN pelnor_missing ", " pelnor_missing)
  message(FATAL_ERROR "Not built yet, so nothing was installed: ${pelnor_missing}. "
                      "Build them first: cmake --build @PROJECT_BINARY_DIR@ --target programs")
endif()
]=])
string(CONFIGURE "${pelnor_check}" pelnor_check @ONLY)
file(GENERATE OUTPUT ${PROJECT_BINARY_DIR}/install_check.cmake CONTENT "${pelnor_check}")
