# The release checks that span the build trees, read by the test command's one ctest from
# build/CTestTestfile.cmake: each target that makes release files built a second time, as a
# second builder would (from a copy of the sources in another folder, with another umask, time
# zone and language), for the release files' check; and on Debian 12 the Debian 13 part, in a
# Debian 13 root made or brought up to date first, with the targets that only Debian 13 builds.
get_filename_component(source_dir ${CMAKE_CURRENT_LIST_DIR} DIRECTORY)
set(build_dir ${source_dir}/build)
execute_process(COMMAND python3 scripts/targets.py --here files preset
  WORKING_DIRECTORY ${source_dir} OUTPUT_VARIABLE rows COMMAND_ERROR_IS_FATAL ANY)
string(REGEX REPLACE "[^ ]+ ([^\n]+)\n" "\\1;" second_builds "${rows}")
set(again ${build_dir}/again)
add_test(release/copy_of_the_sources sh -c "rm -rf '${again}' &&
    scripts/copy-sources '${again}/sources' &&
    if [ -d node_modules ]; then ln -s '${source_dir}/node_modules' '${again}/sources/'; fi")
set_tests_properties(release/copy_of_the_sources PROPERTIES WORKING_DIRECTORY ${source_dir}
  FIXTURES_SETUP copy_of_the_sources LABELS "release;setup")
foreach(preset ${second_builds})
  add_test(release/second_build_${preset} ${again}/sources/scripts/second-build ${again} ${preset})
  set_tests_properties(release/second_build_${preset} PROPERTIES
    WORKING_DIRECTORY ${again}/sources FIXTURES_REQUIRED copy_of_the_sources LABELS release
    TIMEOUT 1200)
endforeach()

add_test(release/debian_13_root ${source_dir}/scripts/test-on-debian-13 --make-root)
set_tests_properties(release/debian_13_root PROPERTIES FIXTURES_SETUP debian_13
  LABELS "release;setup;debian-13" TIMEOUT 1800 SKIP_RETURN_CODE 77)
# Its dialog tests wait on a terminal: one core of the resource file. So do those of each
# target that Debian 13 builds and this machine's release cannot, whose workflow runs there too.
# On Debian 13 each has nothing to do, and says so: skipped.
execute_process(COMMAND python3 scripts/targets.py --debian-13-root preset
  WORKING_DIRECTORY ${source_dir} OUTPUT_VARIABLE debian_13_targets COMMAND_ERROR_IS_FATAL ANY)
string(STRIP "${debian_13_targets}" debian_13_targets)
string(REPLACE "\n" ";" debian_13_targets "${debian_13_targets}")
add_test(release/debian_13 ${source_dir}/scripts/test-on-debian-13)
foreach(preset ${debian_13_targets})
  add_test(release/debian_13_${preset} ${source_dir}/scripts/test-on-debian-13 --target ${preset})
endforeach()
list(TRANSFORM debian_13_targets PREPEND release/debian_13_)
set_tests_properties(release/debian_13 ${debian_13_targets} PROPERTIES FIXTURES_REQUIRED debian_13
  LABELS "release;debian-13" RESOURCE_GROUPS cores:1 TIMEOUT 1800 SKIP_RETURN_CODE 77)

# The release checks as declared here and in every build tree, from ctest's own list of them.
add_test(release/declared_checks python3 ${source_dir}/tests/check_declared_tests.py
  ${build_dir})
set_tests_properties(release/declared_checks PROPERTIES LABELS "release;checks" TIMEOUT 120)
