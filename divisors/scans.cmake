# The scans built apart (BUILT_APART in divisors/scans.hpp): for each, the processors it serves
# (a pattern of CMAKE_SYSTEM_PROCESSOR), its unit, which names its file divisors/scan_<unit>.cpp,
# and the flags that file alone is compiled with.
set(scans_built_apart
  "^s390x$|vx|-march=z13"
  "^mips64|msa|-mmsa"
  "^riscv64$|v|-march=rv64gcv"
  "^loongarch64$|lasx|-mlasx")

# Adds to the search's library the files of the scans built apart for its processor.
function(add_scans_built_apart library)
  foreach(entry IN LISTS scans_built_apart)
    string(REPLACE "|" ";" entry "${entry}")
    list(GET entry 0 processors)
    list(GET entry 1 unit)
    list(GET entry 2 flags)
    if(CMAKE_SYSTEM_PROCESSOR MATCHES "${processors}")
      set(file ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/scan_${unit}.cpp)
      target_sources(${library} PRIVATE ${file})
      set_source_files_properties(${file} PROPERTIES COMPILE_OPTIONS "${flags}")
    endif()
  endforeach()
endfunction()
