# The row of cmake/targets.txt whose triplet is gnu_type, as the list row; and from it the
# search's vector widths on the emulated processor, which the tests check the search's choice
# against (TEILERMENGE_EMULATED_VECTOR_WIDTHS).
file(STRINGS ${CMAKE_CURRENT_LIST_DIR}/targets.txt rows REGEX "^[a-z0-9]+ +${gnu_type} ")
if(NOT rows)
  message(FATAL_ERROR "cmake/targets.txt has no row for ${gnu_type}")
endif()
string(REGEX REPLACE " +" ";" row "${rows}")
list(GET row 8 widths)
if(NOT widths STREQUAL "-")
  string(REPLACE "," " " TEILERMENGE_EMULATED_VECTOR_WIDTHS "${widths}")
endif()
