# Makes the Arch Linux package of the source tarball with makepkg, as Arch builds it
# (packaging/PKGBUILD, with Arch's compile flags: cmake/arch-makepkg.conf), into OUT: the
# package, and the PKGBUILD as the release files carry it, with the tarball's checksum. makepkg
# refuses root: as root, it runs as the user nobody, in a scratch folder of its own, which goes
# whatever the outcome. The same tarball (the same bytes, which the same sources give) keeps the
# package made before.
# Usage: cmake -DTARBALL=... -DPKGBUILD=... -DCONF=... -DOUT=... -DEPOCH=... -P arch-package.cmake
# (EPOCH: the packages' time stamp, SOURCE_DATE_EPOCH)
if(NOT EXISTS "${TARBALL}")
  message(FATAL_ERROR "${TARBALL} is not there: the target package_source makes it")
endif()
file(SHA256 "${TARBALL}" checksum)
file(READ "${PKGBUILD}" recipe)
string(REPLACE "sha256sums=('SKIP')" "sha256sums=('${checksum}')" recipe "${recipe}")
if(NOT recipe MATCHES "sha256sums=\\('${checksum}'\\)")
  message(FATAL_ERROR "${PKGBUILD} has no sha256sums=('SKIP') for the tarball's checksum")
endif()
if(NOT recipe MATCHES "\npkgver=([^\n]+)\npkgrel=([^\n]+)\n")
  message(FATAL_ERROR "${PKGBUILD} has no pkgver and pkgrel")
endif()
set(package "${OUT}/teilermenge-${CMAKE_MATCH_1}-${CMAKE_MATCH_2}-x86_64.pkg.tar.zst")
if(EXISTS "${package}" AND EXISTS "${OUT}/PKGBUILD")
  file(READ "${OUT}/PKGBUILD" made_with)
  if(made_with STREQUAL recipe)
    return()
  endif()
endif()

file(REMOVE_RECURSE "${OUT}")
file(MAKE_DIRECTORY "${OUT}")
execute_process(COMMAND mktemp -d OUTPUT_VARIABLE work OUTPUT_STRIP_TRAILING_WHITESPACE
                COMMAND_ERROR_IS_FATAL ANY)
file(WRITE "${work}/PKGBUILD" "${recipe}")
file(COPY "${TARBALL}" DESTINATION "${work}")
file(COPY "${CONF}" DESTINATION "${work}")
get_filename_component(conf_name "${CONF}" NAME)
set(as_user "")
execute_process(COMMAND id -u OUTPUT_VARIABLE uid OUTPUT_STRIP_TRAILING_WHITESPACE)
if(uid STREQUAL "0")
  execute_process(COMMAND chown -R nobody "${work}" COMMAND_ERROR_IS_FATAL ANY)
  set(as_user runuser -u nobody --)
endif()
execute_process(
  COMMAND ${as_user} env HOME=${work} SOURCE_DATE_EPOCH=${EPOCH} makepkg
          --config ${work}/${conf_name} --nodeps --noprogressbar
  WORKING_DIRECTORY "${work}" OUTPUT_VARIABLE log ERROR_VARIABLE log RESULT_VARIABLE failed)
file(WRITE "${OUT}/makepkg.log" "${log}")
get_filename_component(package_name "${package}" NAME)
if(NOT failed)
  file(COPY "${work}/${package_name}" DESTINATION "${OUT}")
endif()
file(REMOVE_RECURSE "${work}")
if(failed)
  message(FATAL_ERROR "makepkg failed (${failed}):\n${log}")
endif()
file(WRITE "${OUT}/PKGBUILD" "${recipe}")
