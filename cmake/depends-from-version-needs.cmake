# Depends for a target that Debian has no library packages of (riscv64 in Debian 12), run by
# CPack for the Debian package: each library the program needs names the version nodes it needs
# (readelf -V), and each node was first in one upstream version of the library, the same on
# every architecture. The build machine's own symbols files of the same library packages say
# which, as their entries for the nodes themselves (" GLIBCXX_3.4.11@GLIBCXX_3.4.11 4.4"). Each
# package then depends on the latest of its nodes, as dpkg-shlibdeps would from the target's
# own symbols files. A library that no package here is known for stops the packaging.
execute_process(COMMAND readelf -V --wide "${program_file}" OUTPUT_VARIABLE needs
                COMMAND_ERROR_IS_FATAL ANY)
string(REGEX REPLACE ".*Version needs section" "" needs "${needs}")
string(REPLACE "\n" ";" lines "${needs}")
execute_process(COMMAND dpkg --print-architecture OUTPUT_VARIABLE build_architecture
                OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
set(packages "")
foreach(line ${lines})
  if(line MATCHES "File: ([^ ]+)")
    set(library "${CMAKE_MATCH_1}")
    if(library MATCHES "^(libc\\.so\\.6|libm\\.so\\.6|ld-linux-.*)$")
      set(package libc6)
    elseif(library STREQUAL "libstdc++.so.6")
      set(package libstdc++6)
    elseif(library STREQUAL "libgcc_s.so.1")
      set(package libgcc-s1)
    else()
      message(FATAL_ERROR "No Debian package is known for ${library}.")
    endif()
    list(FIND packages ${package} known)
    if(known LESS 0)
      list(APPEND packages ${package})
      execute_process(COMMAND dpkg-query --control-path ${package}:${build_architecture} symbols
                      OUTPUT_VARIABLE symbols_file OUTPUT_STRIP_TRAILING_WHITESPACE
                      COMMAND_ERROR_IS_FATAL ANY)
      file(READ "${symbols_file}" symbols_of_${package})
      set(version_of_${package} 0)
    endif()
  elseif(line MATCHES "Name: ([^ ]+)")
    string(REPLACE "." "\\." node "${CMAKE_MATCH_1}")
    if(NOT symbols_of_${package} MATCHES "\n ${node}@${node} ([^ \n]+)")
      message(FATAL_ERROR "${package}'s symbols file does not know ${CMAKE_MATCH_1}.")
    endif()
    if(CMAKE_MATCH_1 VERSION_GREATER version_of_${package})
      set(version_of_${package} "${CMAKE_MATCH_1}")
    endif()
  endif()
endforeach()
list(SORT packages)
set(depends "")
foreach(package ${packages})
  list(APPEND depends "${package} (>= ${version_of_${package}})")
endforeach()
list(JOIN depends ", " CPACK_DEBIAN_PACKAGE_DEPENDS)
