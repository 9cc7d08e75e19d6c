# The one reader of the table of targets, cmake/targets.txt: one row a target, the columns named
# in its comment line that starts with "# preset", - for none. The toolchain files, the tests'
# build, the test command's top-level build and its release checks include it; the scripts and
# the Python tests read the table as it prints it:
#   cmake -P cmake/targets.cmake
# prints every row as one line of JSON, its columns by name and, worked out here, whether this
# machine's Debian release builds it (built_here), whether the test command builds it in its
# Debian 13 root (in_debian_13_root) and the names of the release files that its build makes
# (release_files). TEILERMENGE_DEBIAN_RELEASE in the environment stands for the machine's release.
# cmake -DPRINT=release -P cmake/targets.cmake prints this machine's Debian release alone.
if(CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE)
  cmake_minimum_required(VERSION 3.25)
endif()
set(targets_table ${CMAKE_CURRENT_LIST_DIR}/targets.txt)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${targets_table})

# read_target_table(): target_columns, the columns by name; target_presets, every row's preset
# in the table's order; and target_<preset>_<column>, each value.
function(read_target_table)
  file(STRINGS ${targets_table} lines)
  set(columns "")
  set(presets "")
  foreach(line IN LISTS lines)
    string(REGEX REPLACE " +" ";" words "${line}")
    if(line MATCHES "^# preset ")
      list(REMOVE_AT words 0)
      set(columns ${words})
    elseif(NOT line MATCHES "^#" AND NOT line STREQUAL "")
      list(LENGTH words found)
      list(LENGTH columns wanted)
      if(NOT found EQUAL wanted)
        message(FATAL_ERROR "${targets_table}: a row that does not fit the columns: ${line}")
      endif()
      list(GET words 0 preset)
      list(APPEND presets ${preset})
      foreach(column value IN ZIP_LISTS columns words)
        set(target_${preset}_${column} ${value} PARENT_SCOPE)
      endforeach()
    endif()
  endforeach()
  set(target_columns ${columns} PARENT_SCOPE)
  set(target_presets ${presets} PARENT_SCOPE)
endfunction()

# debian_release(<variable>): this machine's Debian release, 12 or 13; empty where it is not
# Debian.
function(debian_release variable)
  if(DEFINED ENV{TEILERMENGE_DEBIAN_RELEASE})
    set(${variable} "$ENV{TEILERMENGE_DEBIAN_RELEASE}" PARENT_SCOPE)
    return()
  endif()
  set(release "")
  if(EXISTS /etc/os-release)
    file(STRINGS /etc/os-release fields REGEX "^(ID|VERSION_ID)=")
    if("ID=debian" IN_LIST fields)
      list(FILTER fields INCLUDE REGEX "^VERSION_ID=")
      string(REGEX REPLACE "^VERSION_ID=\"?([^\"]*)\"?$" "\\1" release "${fields}")
    endif()
  endif()
  set(${variable} "${release}" PARENT_SCOPE)
endfunction()

# target_built_here(<preset> <variable>): whether this machine builds the target: where its
# Debian release has the target's architecture (the debian_releases column), or where the
# machine is not Debian. target_in_debian_13_root(<preset> <variable>): whether the test command
# builds it in its Debian 13 root: where this machine's release does not, and Debian 13 does.
# Both need read_target_table() first.
function(target_built_here preset variable)
  debian_release(release)
  string(REPLACE "," ";" releases "${target_${preset}_debian_releases}")
  if(release STREQUAL "" OR release IN_LIST releases)
    set(${variable} ON PARENT_SCOPE)
  else()
    set(${variable} OFF PARENT_SCOPE)
  endif()
endfunction()
function(target_in_debian_13_root preset variable)
  target_built_here(${preset} here)
  string(REPLACE "," ";" releases "${target_${preset}_debian_releases}")
  if(NOT here AND "13" IN_LIST releases)
    set(${variable} ON PARENT_SCOPE)
  else()
    set(${variable} OFF PARENT_SCOPE)
  endif()
endfunction()

# target_release_files(<preset> <version> <variable>): the names of the release files that the
# target's build makes, by its files column; the makers make them, the checks want them.
function(target_release_files preset version variable)
  string(REPLACE "," ";" kinds "${target_${preset}_files}")
  set(names "")
  if("deb" IN_LIST kinds)
    list(APPEND names teilermenge_${version}_${target_${preset}_debian}.deb)
  endif()
  if("rpm" IN_LIST kinds)
    list(APPEND names teilermenge-${version}-1.${target_${preset}_rpm}.rpm)
  endif()
  if("zip" IN_LIST kinds)
    list(APPEND names teilermenge-${version}-windows-x86_64.zip)
  endif()
  if("msi" IN_LIST kinds)
    list(APPEND names teilermenge-${version}-x64.msi)
  endif()
  if("site" IN_LIST kinds)
    list(APPEND names teilermenge-${version}-web.zip)
  endif()
  if("source" IN_LIST kinds)
    list(APPEND names teilermenge-${version}.tar.gz)
  endif()
  if("arch" IN_LIST kinds)
    list(APPEND names PKGBUILD teilermenge-${version}-1-x86_64.pkg.tar.zst)
  endif()
  set(${variable} ${names} PARENT_SCOPE)
endfunction()

# target_row(<triplet>): the row whose triplet is the one given (- for the machine's own), each of
# its values as row_<column>; and from it what the tests check the build against: the widths the
# search is built for (TEILERMENGE_ROW_WIDTHS), which an emulated processor has all of
# (TEILERMENGE_EMULATED_VECTOR_WIDTHS) and on the narrower one (TEILERMENGE_NARROWER_VECTOR_WIDTHS:
# the same less the widest), and the length of each vector scan's inner loop
# (TEILERMENGE_SCAN_LOOP). A macro, as the toolchain files want the values where they are.
macro(target_row triplet)
  read_target_table()
  unset(row_preset)
  foreach(preset IN LISTS target_presets)
    if(target_${preset}_triplet STREQUAL "${triplet}")
      foreach(column IN LISTS target_columns)
        set(row_${column} ${target_${preset}_${column}})
      endforeach()
    endif()
  endforeach()
  if(NOT DEFINED row_preset)
    message(FATAL_ERROR "cmake/targets.txt has no row for ${triplet}")
  endif()
  if(NOT row_widths STREQUAL "-")
    string(REPLACE "," " " TEILERMENGE_ROW_WIDTHS "${row_widths}")
    set(TEILERMENGE_EMULATED_VECTOR_WIDTHS "${TEILERMENGE_ROW_WIDTHS}")
    string(REPLACE "," ";" row_narrower "${row_widths}")
    list(REMOVE_AT row_narrower 0)
    string(JOIN " " TEILERMENGE_NARROWER_VECTOR_WIDTHS ${row_narrower})
  endif()
  if(NOT row_loop STREQUAL "-")
    set(TEILERMENGE_SCAN_LOOP ${row_loop})
  endif()
endmacro()

# As a script: every row as a line of JSON, or the Debian release.
if(CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE AND PRINT STREQUAL "release")
  debian_release(release)
  execute_process(COMMAND ${CMAKE_COMMAND} -E echo "${release}")
elseif(CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE)
  file(READ ${CMAKE_CURRENT_LIST_DIR}/../CMakeLists.txt project)
  string(REGEX MATCH "project\\(teilermenge VERSION ([0-9.]+)" _ "${project}")
  set(version ${CMAKE_MATCH_1})
  read_target_table()
  foreach(preset IN LISTS target_presets)
    set(line "")
    foreach(column IN LISTS target_columns)
      string(APPEND line "\"${column}\": \"${target_${preset}_${column}}\", ")
    endforeach()
    target_built_here(${preset} here)
    target_in_debian_13_root(${preset} root)
    target_release_files(${preset} ${version} files)
    list(TRANSFORM files PREPEND "\"")
    list(TRANSFORM files APPEND "\"")
    string(JOIN ", " files ${files})
    foreach(flag here root)
      if(${flag})
        set(${flag} true)
      else()
        set(${flag} false)
      endif()
    endforeach()
    execute_process(COMMAND ${CMAKE_COMMAND} -E echo
      "{${line}\"built_here\": ${here}, \"in_debian_13_root\": ${root}, \"release_files\": [${files}]}")
  endforeach()
endif()
