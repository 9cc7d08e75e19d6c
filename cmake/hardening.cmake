# The hardening that distributions build their programs with: a stack protector, checked
# buffer functions, stack clash probes, and control-flow protection (x86) or branch
# protection (ARM64) where the target has them; PIE, and on ELF targets a read-only relocation
# table resolved at start. They go before the builder's own CMAKE_CXX_FLAGS and linker flags (from
# CXXFLAGS and LDFLAGS), so that a packager's choice still wins.
include(CheckCXXCompilerFlag)
include(CheckPIESupported)

set(hardening_compile_flags "")
set(wanted_flags -fstack-protector-strong)
# Windows probes each page of a large stack frame itself; MinGW's GCC 12 also fails with an
# internal error on some frames when asked to.
if(NOT WIN32)
  list(APPEND wanted_flags -fstack-clash-protection)
endif()
# Each processor's own kind of control-flow protection; clang takes the other's flag with no
# more than a warning.
if(CMAKE_SYSTEM_PROCESSOR MATCHES "^(x86_64|AMD64|i686)$")
  list(APPEND wanted_flags -fcf-protection)
elseif(CMAKE_SYSTEM_PROCESSOR MATCHES "^(aarch64|arm64)$")
  list(APPEND wanted_flags -mbranch-protection=standard)
endif()
foreach(flag ${wanted_flags})
  string(MAKE_C_IDENTIFIER "TEILERMENGE_HAS${flag}" has_flag)
  check_cxx_compiler_flag(${flag} ${has_flag})
  if(${has_flag})
    list(APPEND hardening_compile_flags ${flag})
  endif()
endforeach()
# Checked functions need the optimiser; a debug build goes without them.
if(NOT CMAKE_BUILD_TYPE STREQUAL "Debug")
  list(APPEND hardening_compile_flags -D_FORTIFY_SOURCE=2)
endif()
list(JOIN hardening_compile_flags " " hardening_compile_flags)
string(PREPEND CMAKE_CXX_FLAGS "${hardening_compile_flags} ")

check_pie_supported(LANGUAGES CXX)
set(CMAKE_POSITION_INDEPENDENT_CODE ON)
if(NOT WIN32)
  string(PREPEND CMAKE_EXE_LINKER_FLAGS "-Wl,-z,relro -Wl,-z,now ")
endif()
