# The scans built apart (BUILT_APART in divisors/scans.hpp): for each, the processors it serves
# (a pattern of CMAKE_SYSTEM_PROCESSOR), its width and unit, and the flags that its one file is
# compiled with. Each comes from divisors/scan_apart.cpp, compiled once per unit; the search
# checks as it is compiled that these are the units its list builds apart for the processor.
set(scans_built_apart
  "^s390x$|128|vx|-march=z13"
  "^mips64|128|msa|-mmsa"
  "^riscv64$|256|zvl256b|-march=rv64gcv_zvl256b"
  "^riscv64$|128|v|-march=rv64gcv"
  "^loongarch64$|256|lasx|-mlasx")

# Adds to the search's library the scans built apart for its processor, each a file of the build
# named scan_<unit>.cpp that includes divisors/scan_apart.cpp.
function(add_scans_built_apart library)
  set(units "")
  foreach(entry IN LISTS scans_built_apart)
    string(REPLACE "|" ";" entry "${entry}")
    list(GET entry 0 processors)
    list(GET entry 1 bits)
    list(GET entry 2 unit)
    list(GET entry 3 flags)
    if(CMAKE_SYSTEM_PROCESSOR MATCHES "${processors}")
      set(file ${CMAKE_BINARY_DIR}/divisors/scan_${unit}.cpp)
      file(CONFIGURE OUTPUT ${file} CONTENT "#include \"divisors/scan_apart.cpp\"\n")
      target_sources(${library} PRIVATE ${file})
      set_source_files_properties(${file} PROPERTIES COMPILE_OPTIONS "${flags}"
        COMPILE_DEFINITIONS "SCAN_BITS=${bits};SCAN_UNIT=${unit}")
      string(APPEND units " ${unit}")
    endif()
  endforeach()
  target_compile_definitions(${library} PRIVATE "TEILERMENGE_SCANS_BUILT_APART=\"${units} \"")
endfunction()
