# The target's C and C++ libraries as Debian packages them, for a cross target whose toolchain
# file names its Debian architecture (see debian-cross.cmake): fetched once by apt, which must
# know the architecture (dpkg --add-architecture, then apt-get update, as scripts/install-tools
# does), and unpacked into the build: the files together into root/, where the emulator looks
# first, and each package whole, with its symbols file, into a folder of its own, which
# dpkg-shlibdeps reads for the Debian package's Depends (as target_library_packages).
set(target_library_packages "")
if(NOT DEFINED debian_architecture)
  return()
endif()
set(packages libc6 libstdc++6 libgcc-s1)
foreach(package ${packages})
  list(APPEND target_library_packages -S${target_libraries}/${package})
endforeach()
if(EXISTS ${target_libraries}/root)
  return()
endif()
# Afresh: what an interrupted configure left may be of another version, and dpkg-deb unpacks
# into no folder that is already there.
set(downloads ${target_libraries}/downloads)
file(REMOVE_RECURSE ${downloads} ${target_libraries}/root-unpacking)
foreach(package ${packages})
  file(REMOVE_RECURSE ${target_libraries}/${package})
endforeach()
file(MAKE_DIRECTORY ${downloads})
list(TRANSFORM packages APPEND :${debian_architecture} OUTPUT_VARIABLE wanted)
execute_process(COMMAND apt-get download ${wanted} WORKING_DIRECTORY ${downloads}
                RESULT_VARIABLE result OUTPUT_QUIET ERROR_VARIABLE complaints)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "apt could not fetch ${wanted} (the architecture added with"
                      " dpkg --add-architecture ${debian_architecture}, then apt-get update):\n"
                      "${complaints}")
endif()
foreach(package ${packages})
  file(GLOB archive ${downloads}/${package}_*_${debian_architecture}.deb)
  execute_process(COMMAND dpkg-deb -R ${archive} ${target_libraries}/${package}
                  COMMAND_ERROR_IS_FATAL ANY)
  execute_process(COMMAND dpkg-deb -x ${archive} ${target_libraries}/root-unpacking
                  COMMAND_ERROR_IS_FATAL ANY)
endforeach()
# Links that name a file by its absolute path (the loader's, on mips64el) name it inside root/
# instead, where the emulator finds it.
file(GLOB_RECURSE links LIST_DIRECTORIES true ${target_libraries}/root-unpacking/*)
foreach(link ${links})
  if(IS_SYMLINK ${link})
    file(READ_SYMLINK ${link} destination)
    if(IS_ABSOLUTE "${destination}")
      get_filename_component(folder ${link} DIRECTORY)
      file(RELATIVE_PATH destination ${folder} ${target_libraries}/root-unpacking${destination})
      file(REMOVE ${link})
      file(CREATE_LINK ${destination} ${link} SYMBOLIC)
    endif()
  endif()
endforeach()
# Whole or not at all, so that an interrupted configure fetches them again.
file(RENAME ${target_libraries}/root-unpacking ${target_libraries}/root)
