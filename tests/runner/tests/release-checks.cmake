# The fixture's release checks, as RUNNER_RELEASE_CHECK chooses: one that passes, one that
# fails, one that is disabled, or none.
set(check $ENV{RUNNER_RELEASE_CHECK})
if(check STREQUAL "passes")
  add_test(release/check true)
elseif(check STREQUAL "fails")
  add_test(release/check false)
elseif(check STREQUAL "disabled")
  add_test(release/check true)
  set_tests_properties(release/check PROPERTIES DISABLED ON)
endif()
if(check MATCHES "^(passes|fails|disabled)$")
  set_tests_properties(release/check PROPERTIES LABELS release)
endif()
