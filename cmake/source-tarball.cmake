# Run by CPack after it packed (CPACK_POST_BUILD_SCRIPTS): makes the source tarball that
# `--target package_source` leaves, teilermenge-VERSION.tar.gz, anew the same way whoever makes it
# and wherever. In a git repository it holds git's own archive of the commit checked out
# (git archive HEAD), and refuses sources that differ from that commit, so that no edit that is
# not committed goes into a release; in sources without git (a tarball's, or a copy of the
# tracked files), every file but the build folders and node_modules, or a link to it. Either way
# sorted by name under one top folder, stamped with the release's time, owned by root, with the
# modes that the owner's give (less writing for group and others), and gzip without a name or
# time.
foreach(package ${CPACK_PACKAGE_FILES})
  get_filename_component(name "${package}" NAME)
  if(NOT name STREQUAL "${CPACK_TEILERMENGE_SOURCE_TARBALL}")
    continue()
  endif()
  set(sources "${CPACK_TEILERMENGE_SOURCE_DIR}")
  set(tree "")
  if(EXISTS "${sources}/.git")
    execute_process(COMMAND git status --porcelain --untracked-files=no
                    WORKING_DIRECTORY "${sources}" OUTPUT_VARIABLE changed COMMAND_ERROR_IS_FATAL ANY)
    if(NOT changed STREQUAL "")
      # Neither this one nor one of an earlier commit is left where the tarball goes.
      file(REMOVE "${package}" "${CPACK_TEILERMENGE_BINARY_DIR}/${name}")
      message(FATAL_ERROR "The source tarball is git's archive of the commit checked out, and "
                          "the sources differ from that commit: commit the changes, or set them "
                          "aside (git stash), first.\n${changed}")
    endif()
    set(tree "${package}.tree")
    file(REMOVE_RECURSE "${tree}")
    file(MAKE_DIRECTORY "${tree}")
    execute_process(COMMAND git archive --format=tar HEAD WORKING_DIRECTORY "${sources}"
                    COMMAND tar -x -C "${tree}" COMMAND_ERROR_IS_FATAL ANY)
    execute_process(COMMAND git -c core.quotePath=false ls-tree -r --name-only HEAD
                    WORKING_DIRECTORY "${sources}" OUTPUT_VARIABLE files COMMAND_ERROR_IS_FATAL ANY)
    string(REPLACE "\n" ";" files "${files}")
    set(sources "${tree}")
  else()
    file(GLOB_RECURSE files LIST_DIRECTORIES FALSE RELATIVE "${sources}" "${sources}/*")
    list(FILTER files EXCLUDE REGEX "^(build|node_modules)(/|$)")
    file(RELATIVE_PATH binary "${sources}" "${CPACK_TEILERMENGE_BINARY_DIR}")
    if(NOT binary MATCHES "^\\.\\./")
      list(FILTER files EXCLUDE REGEX "^${binary}(/|$)")
    endif()
  endif()
  list(FILTER files EXCLUDE REGEX "^$")
  list(SORT files)
  list(JOIN files "\n" files)
  set(list "${package}.files")
  file(WRITE "${list}" "${files}\n")
  string(REGEX REPLACE "\\.tar\\.gz$" "" top "${name}")
  execute_process(
    COMMAND tar --create --format=gnu --sort=name --mtime=@$ENV{SOURCE_DATE_EPOCH} --owner=0
            --group=0 --numeric-owner --mode=u+rw,go=u,go-w --transform=s,^,${top}/,
            --directory=${sources} --verbatim-files-from --files-from=${list}
    COMMAND gzip -9n
    OUTPUT_FILE "${package}" COMMAND_ERROR_IS_FATAL ANY)
  file(REMOVE "${list}")
  if(tree)
    file(REMOVE_RECURSE "${tree}")
  endif()
endforeach()
