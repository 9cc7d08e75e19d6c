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
add_test(release/copy_of_the_sources sh -c "rm -rf '${again}' && mkdir -p '${again}/sources' &&
    git ls-files -z | tar --null -T - -cf - | tar -C '${again}/sources' -xf - &&
    chmod -R g+w '${again}/sources' &&
    if [ -d node_modules ]; then ln -s '${source_dir}/node_modules' '${again}/sources/'; fi")
set_tests_properties(release/copy_of_the_sources PROPERTIES WORKING_DIRECTORY ${source_dir}
  FIXTURES_SETUP copy_of_the_sources LABELS "release;setup")
foreach(preset ${second_builds})
  add_test(release/second_build_${preset}
    sh -c "umask 002 && exec scripts/release-files --only ${preset} '${again}/release-files'")
  set_tests_properties(release/second_build_${preset} PROPERTIES
    WORKING_DIRECTORY ${again}/sources FIXTURES_REQUIRED copy_of_the_sources LABELS release
    ENVIRONMENT "TZ=Pacific/Chatham;LANG=de_DE.UTF-8;CMAKE_BUILD_PARALLEL_LEVEL=1" TIMEOUT 1200)
endforeach()

add_test(release/debian_13_root ${source_dir}/scripts/test-on-debian-13 --make-root)
set_tests_properties(release/debian_13_root PROPERTIES FIXTURES_SETUP debian_13
  LABELS "release;setup" TIMEOUT 1800)
# Its dialog tests wait on a terminal: one core of the resource file. So do those of each
# target that Debian 13 builds and this machine's release cannot, whose workflow runs there too.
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
  LABELS "release;debian-13" RESOURCE_GROUPS cores:1 TIMEOUT 1800)
