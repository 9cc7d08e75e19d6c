# teilermenge_test(NAME <name> KIND <kind> COMMAND <command>... [WORKING_DIRECTORY <folder>]
#                  [ENVIRONMENT <variable=value>...] [TIMEOUT <seconds>] [COST <cost>]
#                  [PROCESSORS <count>] [RESOURCE_LOCK <what>] [SETS_UP <fixture>...] [NEEDS <fixture>...]
#                  [CLEANS_UP <fixture>...] [ONE_CORE] [ALSO_ON_DEBIAN_13] [COMMAND_EXPAND_LISTS])
# declares every test of the project, in each build tree (named <tree>/<name> there, by
# test_prefix) and in the test command's top-level build. The kind gives the test its labels
# (the kind, and test_labels: emulated, windows) and the rest:
#   unit       a GoogleTest program: a test that it skips is ctest's skip, which fails the whole
#              run;
#   checks, packaging, setup, fuzz   what the name says;
#   pipes, terminal, desktop, browser   a test that waits on a terminal, a timer, a window or a
#              browser: it takes one of the cores that the test command's resource file counts,
#              as ONE_CORE gives any other kind;
#   machinery  a test of the project's own tools (the table of targets, the checkers, the test
#              command): declared only with the release checks on, so that a packager's plain
#              ctest runs the program's tests alone;
#   release, debian-13   the test command's checks across the build trees.
# A build tree's test needs the fixture trees_tested, whose cleanup makes the release files from
# the tested trees once every test of theirs has run; every test needs whole_run, whose cleanup
# checks the run's list and outcomes last. ALSO_ON_DEBIAN_13 labels a test of the
# native release build that the Debian 13 part runs there too. The working folder is the
# current source folder unless given.
set(teilermenge_test_kinds unit checks packaging setup fuzz pipes terminal desktop browser
                           machinery release debian-13)

# teilermenge_test_properties(<kind> <variable>): the properties of a test of that kind, as the
# text that set_tests_properties takes after PROPERTIES; for the tests that another command
# declares (gtest_discover_tests, in the file that ctest reads after it), and for
# teilermenge_test itself.
function(teilermenge_test_properties kind variable)
  if(NOT kind IN_LIST teilermenge_test_kinds)
    message(FATAL_ERROR "a test of an unknown kind: ${kind} (${teilermenge_test_kinds})")
  endif()
  string(JOIN ";" labels ${kind} ${test_labels})
  set(properties "LABELS [==[${labels}]==]")
  if(kind MATCHES "^(pipes|terminal|desktop|browser)$")
    string(APPEND properties " RESOURCE_GROUPS cores:1")
  endif()
  # A GoogleTest skip is ctest's skip, as gtest_discover_tests makes it too; the whole run fails
  # on it (run/tests_listed).
  if(kind STREQUAL "unit")
    string(APPEND properties " SKIP_REGULAR_EXPRESSION [==[\\[  SKIPPED \\]]==]")
  endif()
  if(NOT kind MATCHES "^(release|debian-13)$")
    string(APPEND properties " FIXTURES_REQUIRED [==[trees_tested;whole_run]==]")
  else()
    string(APPEND properties " FIXTURES_REQUIRED whole_run")
  endif()
  set(${variable} "${properties}" PARENT_SCOPE)
endfunction()

function(teilermenge_test)
  cmake_parse_arguments(PARSE_ARGV 0 test "ONE_CORE;ALSO_ON_DEBIAN_13;COMMAND_EXPAND_LISTS"
    "NAME;KIND;WORKING_DIRECTORY;TIMEOUT;COST;PROCESSORS;RESOURCE_LOCK"
    "COMMAND;ENVIRONMENT;SETS_UP;NEEDS;CLEANS_UP")
  if(test_KIND STREQUAL "machinery" AND NOT TEILERMENGE_RELEASE_CHECKS)
    return()
  endif()
  if(NOT test_WORKING_DIRECTORY)
    set(test_WORKING_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR})
  endif()
  set(name ${test_prefix}${test_NAME})
  set(expand "")
  if(test_COMMAND_EXPAND_LISTS)
    set(expand COMMAND_EXPAND_LISTS)
  endif()
  add_test(NAME ${name} COMMAND ${test_COMMAND} WORKING_DIRECTORY ${test_WORKING_DIRECTORY}
           ${expand})
  teilermenge_test_properties(${test_KIND} properties)
  if("whole_run" IN_LIST test_CLEANS_UP)  # the check that comes last
    string(REPLACE " FIXTURES_REQUIRED whole_run" "" properties "${properties}")
  endif()
  cmake_language(EVAL CODE "set_tests_properties([==[${name}]==] PROPERTIES ${properties})")
  if(test_ONE_CORE)
    set_tests_properties(${name} PROPERTIES RESOURCE_GROUPS cores:1)
  endif()
  if(test_ALSO_ON_DEBIAN_13)
    set_property(TEST ${name} APPEND PROPERTY LABELS also-on-debian-13)
  endif()
  if(test_ENVIRONMENT)
    # Given as one argument "A=1;B=2" or as several: one variable an item.
    string(REPLACE "\\;" ";" environment "${test_ENVIRONMENT}")
    set_tests_properties(${name} PROPERTIES ENVIRONMENT "${environment}")
  endif()
  foreach(property TIMEOUT COST PROCESSORS RESOURCE_LOCK)
    if(test_${property})
      set_tests_properties(${name} PROPERTIES ${property} ${test_${property}})
    endif()
  endforeach()
  foreach(option_and_property SETS_UP:FIXTURES_SETUP NEEDS:FIXTURES_REQUIRED
                              CLEANS_UP:FIXTURES_CLEANUP)
    string(REPLACE ":" ";" option_and_property ${option_and_property})
    list(GET option_and_property 0 option)
    list(GET option_and_property 1 property)
    if(test_${option})
      set_property(TEST ${name} APPEND PROPERTY ${property} ${test_${option}})
    endif()
  endforeach()
endfunction()
