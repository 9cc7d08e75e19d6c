# The row of cmake/targets.txt whose triplet is gnu_type (- for the machine's own), as the
# list row; and from it what the tests check the build against: the search's vector widths on
# the emulated processor (TEILERMENGE_EMULATED_VECTOR_WIDTHS), and the length of each vector
# scan's inner loop (TEILERMENGE_SCAN_LOOP).
file(STRINGS ${CMAKE_CURRENT_LIST_DIR}/targets.txt rows REGEX "^[a-z0-9]+ +${gnu_type} ")
if(NOT rows)
  message(FATAL_ERROR "cmake/targets.txt has no row for ${gnu_type}")
endif()
string(REGEX REPLACE " +" ";" row "${rows}")
list(GET row 8 widths)
if(NOT widths STREQUAL "-")
  string(REPLACE "," " " TEILERMENGE_EMULATED_VECTOR_WIDTHS "${widths}")
endif()
list(GET row 12 loop)
if(NOT loop STREQUAL "-")
  set(TEILERMENGE_SCAN_LOOP ${loop})
endif()
