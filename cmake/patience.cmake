# ctest's time limit of a test is the last guard behind the test's own waits, and grows as
# they do on a busy machine: TEILERMENGE_TEST_PATIENCE times (how many runs share each core; the
# test command sets it), as it is when the build is configured. ctest reads its tests before
# anything that could look at its own environment, so a run by hand on a busy machine sets it
# for the configure: TEILERMENGE_TEST_PATIENCE=4 cmake --workflow --preset gcc.
set(teilermenge_test_patience "$ENV{TEILERMENGE_TEST_PATIENCE}")
if(NOT teilermenge_test_patience MATCHES "^[1-9][0-9]*$")
  set(teilermenge_test_patience 1)
endif()

# A time limit of so many seconds on an idle machine, as <variable>.
function(teilermenge_patient_limit variable seconds)
  math(EXPR limit "${seconds} * ${teilermenge_test_patience}")
  set(${variable} ${limit} PARENT_SCOPE)
endfunction()

# Every time limit of the calling folder's tests, once the folder has all of them.
function(teilermenge_patient_time_limits)
  cmake_language(DEFER CALL teilermenge_scale_time_limits)
endfunction()

function(teilermenge_scale_time_limits)
  get_property(tests DIRECTORY PROPERTY TESTS)
  foreach(test ${tests})
    get_test_property(${test} TIMEOUT seconds)
    if(seconds)
      teilermenge_patient_limit(limit ${seconds})
      set_tests_properties(${test} PROPERTIES TIMEOUT ${limit})
    endif()
  endforeach()
endfunction()
