# The row of cmake/targets.txt whose triplet is gnu_type (- for the machine's own), each of its
# values as row_<column>, by the names in the comment line that names the columns; and from it
# what the tests check the build against: the widths the search is built for
# (TEILERMENGE_ROW_WIDTHS), which an emulated processor has all of
# (TEILERMENGE_EMULATED_VECTOR_WIDTHS) and on the narrower one (TEILERMENGE_NARROWER_VECTOR_WIDTHS:
# the same less the widest), and the length of each vector scan's inner loop
# (TEILERMENGE_SCAN_LOOP).
file(STRINGS ${CMAKE_CURRENT_LIST_DIR}/targets.txt lines)
set(columns "")
foreach(line IN LISTS lines)
  string(REGEX REPLACE " +" ";" words "${line}")
  if(line MATCHES "^# preset ")
    list(REMOVE_AT words 0)
    set(columns ${words})
  elseif(NOT line MATCHES "^#" AND NOT line STREQUAL "")
    list(FIND columns triplet triplet_index)
    list(GET words ${triplet_index} triplet)
    if(triplet STREQUAL gnu_type)
      set(row ${words})
    endif()
  endif()
endforeach()
if(NOT DEFINED row)
  message(FATAL_ERROR "cmake/targets.txt has no row for ${gnu_type}")
endif()
foreach(column value IN ZIP_LISTS columns row)
  set(row_${column} ${value})
endforeach()
if(NOT row_widths STREQUAL "-")
  string(REPLACE "," " " TEILERMENGE_ROW_WIDTHS "${row_widths}")
  set(TEILERMENGE_EMULATED_VECTOR_WIDTHS "${TEILERMENGE_ROW_WIDTHS}")
  string(REPLACE "," ";" narrower "${row_widths}")
  list(REMOVE_AT narrower 0)
  string(JOIN " " TEILERMENGE_NARROWER_VECTOR_WIDTHS ${narrower})
endif()
if(NOT row_loop STREQUAL "-")
  set(TEILERMENGE_SCAN_LOOP ${row_loop})
endif()
