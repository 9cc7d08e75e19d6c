# The release checks across the build trees, which the test command's top-level build
# (tests/whole-run) declares beside the trees' own tests: each target that makes release files
# built a second time, as a second builder would (from a copy of the sources in another folder,
# with another umask, time zone and language); on Debian 12 the Debian 13 part, in a Debian 13
# root made or brought up to date first, with the targets that only Debian 13 builds; and in the
# whole run the release files, made from the tested trees once their tests have run, with those
# of the Debian 13 root and SHA256SUMS, then checked against the second builds' and the tested
# programs. The fixtures order them: a check whose input failed does not run, and fails.
set(source_dir ${TEILERMENGE_SOURCES})
set(build_dir ${source_dir}/build)
set(again ${build_dir}/again)
read_target_table()
debian_release(release)

teilermenge_test(NAME release/copy_of_the_sources KIND release WORKING_DIRECTORY ${source_dir}
  COMMAND sh -c "rm -rf '${again}' &&
    scripts/copy-sources '${again}/sources' &&
    if [ -d node_modules ]; then ln -s '${source_dir}/node_modules' '${again}/sources/'; fi"
  SETS_UP copy_of_the_sources)
foreach(preset IN LISTS trees)
  if(NOT preset IN_LIST target_presets OR target_${preset}_files STREQUAL "-")
    continue()
  endif()
  teilermenge_test(NAME release/second_build_${preset} KIND release
    COMMAND ${again}/sources/scripts/second-build ${again} ${preset}
    WORKING_DIRECTORY ${again}/sources NEEDS copy_of_the_sources SETS_UP second_builds
    TIMEOUT 1200)
endforeach()

# Declared where it has something to do: on Debian 12. Its dialog tests wait on a terminal, as do
# those of each target that Debian 13 builds and Debian 12 cannot, whose workflow runs there too:
# one core each.
set(debian_13_files "")
if(release STREQUAL "12")
  teilermenge_test(NAME release/debian_13_root KIND debian-13 WORKING_DIRECTORY ${source_dir}
    COMMAND sh -c "rm -rf build/debian-13 && scripts/test-on-debian-13 --make-root"
    SETS_UP debian_13 TIMEOUT 1800)
  teilermenge_test(NAME release/debian_13 KIND debian-13
    COMMAND ${source_dir}/scripts/test-on-debian-13 NEEDS debian_13 ONE_CORE TIMEOUT 1800)
  foreach(preset IN LISTS target_presets)
    target_in_debian_13_root(${preset} in_root)
    if(in_root)
      teilermenge_test(NAME release/debian_13_${preset} KIND debian-13
        COMMAND ${source_dir}/scripts/test-on-debian-13 --target ${preset}
        NEEDS debian_13 SETS_UP debian_13_targets ONE_CORE TIMEOUT 1800)
    endif()
  endforeach()
  teilermenge_test(NAME release/debian_13_files KIND debian-13 WORKING_DIRECTORY ${source_dir}
    COMMAND python3 tests/check_release_files.py --made-in-debian-13 build/debian-13/release-files
    NEEDS debian_13_targets SETS_UP debian_13_files TIMEOUT 120)
  set(debian_13_files debian_13_files)
endif()

if(NOT release_files)
  return()
endif()
# After every test of the trees, whose trees the making brings up to date and packs.
teilermenge_test(NAME release/files KIND release WORKING_DIRECTORY ${source_dir}
  COMMAND scripts/release-files build/release-files
  CLEANS_UP trees_tested NEEDS ${debian_13_files} SETS_UP release_files TIMEOUT 1800)
teilermenge_test(NAME release/files_checked KIND release WORKING_DIRECTORY ${source_dir}
  COMMAND python3 tests/check_release_files.py build/release-files build/again/release-files build
  NEEDS release_files second_builds TIMEOUT 600)
