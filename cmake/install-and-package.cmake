# What an install puts where, and the packages CPack makes of it: a Debian package on Linux,
# a ZIP for Windows, a tarball elsewhere.
include(GNUInstallDirs)

# Folders get these modes whatever the builder's umask (a user's 002 on many systems would
# make them group-writable), in a plain install and in every package: the same sources make
# the same packages. Files have theirs from install() itself.
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS ${CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS})

install(TARGETS teilermenge RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
if(WIN32)
  install(FILES README.md LICENSE DESTINATION .)
  # The Windows installer, next to the program: `cmake --build <dir> --target msi`.
  find_program(WIXL_PROGRAM wixl)
  if(WIXL_PROGRAM AND CMAKE_SYSTEM_PROCESSOR MATCHES "^(x86_64|AMD64)$")
    set(TEILERMENGE_MSI ${PROJECT_BINARY_DIR}/teilermenge-${PROJECT_VERSION}-x64.msi)
    set(wxs ${PROJECT_SOURCE_DIR}/packaging/teilermenge.wxs)
    set(icon ${PROJECT_SOURCE_DIR}/packaging/teilermenge.ico)
    # wixl takes the files it packs by paths relative to where it runs, which is where the
    # program is built.
    file(RELATIVE_PATH icon_from_here ${PROJECT_BINARY_DIR} ${icon})
    file(RELATIVE_PATH license_from_here ${PROJECT_BINARY_DIR} ${PROJECT_SOURCE_DIR}/LICENSE)
    add_custom_command(OUTPUT ${TEILERMENGE_MSI}
      COMMAND ${WIXL_PROGRAM} --arch x64 -D Version=${PROJECT_VERSION}
              -D Exe=$<TARGET_FILE_NAME:teilermenge> -D Icon=${icon_from_here}
              -D License=${license_from_here} -o ${TEILERMENGE_MSI} ${wxs}
      WORKING_DIRECTORY ${PROJECT_BINARY_DIR}
      DEPENDS teilermenge ${wxs} ${icon} LICENSE VERBATIM)
    add_custom_target(msi DEPENDS ${TEILERMENGE_MSI})
  endif()
else()
  # The manual page as it is in a plain install, which a distribution's packaging compresses as
  # it compresses every manual page (Arch's makepkg, Fedora's brp-compress, Debian's
  # dh_compress); compressed without a time stamp in the project's own Debian package and RPM,
  # as Debian keeps manual pages and changelogs and as lintian and rpmlint want them.
  set(packaging_dir ${PROJECT_BINARY_DIR}/packaging)
  configure_file(doc/teilermenge.1.in ${packaging_dir}/teilermenge.1 @ONLY)
  # Rewritten only when it changes, so that nothing is made again for nothing.
  file(WRITE ${packaging_dir}/changelog.made "${TEILERMENGE_DEBIAN_CHANGELOG}\n")
  configure_file(${packaging_dir}/changelog.made ${packaging_dir}/changelog COPYONLY)
  foreach(name teilermenge.1 changelog)
    add_custom_command(OUTPUT ${packaging_dir}/${name}.gz
      COMMAND gzip -9nc ${packaging_dir}/${name} > ${packaging_dir}/${name}.gz
      DEPENDS ${packaging_dir}/${name} VERBATIM)
  endforeach()
  add_custom_target(compressed_docs ALL
    DEPENDS ${packaging_dir}/teilermenge.1.gz ${packaging_dir}/changelog.gz)
  install(FILES ${packaging_dir}/teilermenge.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1
          COMPONENT manual)
  install(FILES ${packaging_dir}/teilermenge.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1
          COMPONENT compressed_manual EXCLUDE_FROM_ALL)

  # For desktop menus and software centres: the entry that opens the program in a terminal,
  # its icon, and the metadata that describes it.
  set(app_id org.teilermenge.teilermenge)
  configure_file(packaging/${app_id}.metainfo.xml.in ${packaging_dir}/${app_id}.metainfo.xml
                 @ONLY)
  install(FILES packaging/${app_id}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
  install(FILES packaging/teilermenge.svg RENAME ${app_id}.svg
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
  install(FILES ${packaging_dir}/${app_id}.metainfo.xml
          DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

  # The machine-readable copyright file that Debian asks for, holding LICENSE's terms.
  file(READ LICENSE license_text)
  string(REGEX REPLACE "^MIT License\n\n" "" license_terms "${license_text}")
  string(REGEX REPLACE "\n$" "" license_terms "${license_terms}")
  string(REPLACE "\n\n" "\n.\n" license_terms "${license_terms}")
  string(REPLACE "\n" "\n " license_terms "${license_terms}")
  file(WRITE ${packaging_dir}/copyright
    "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/\n"
    "Upstream-Name: teilermenge\n\n"
    "Files: *\n"
    "Copyright: ${TEILERMENGE_COPYRIGHT}\n"
    "License: Expat\n"
    " ${license_terms}\n")
  # Debian's own files go into the Debian package only. The license goes where Arch Linux and
  # rpm keep licenses, apart from the documentation, once: in a plain install and the RPM; the
  # Debian package carries it as its copyright file instead.
  install(FILES ${packaging_dir}/copyright ${packaging_dir}/changelog.gz
          DESTINATION ${CMAKE_INSTALL_DOCDIR} COMPONENT debian EXCLUDE_FROM_ALL)
  install(FILES LICENSE DESTINATION ${CMAKE_INSTALL_DATADIR}/licenses/teilermenge COMPONENT license)
endif()

set(CPACK_PACKAGE_NAME teilermenge)
set(CPACK_PACKAGE_VENDOR "teilermenge")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "lists the divisor set of natural numbers, in German")
# Lines short enough for the package's extended description: English, then German.
set(english_description [[
teilermenge asks for one natural number after another, up to 4294967295,
and writes the divisor set (Teilermenge) of each: every divisor in
ascending order on one line, each the moment it is found. It talks German.]])
set(german_description [[
Das Programm gibt die Teilermenge jeder eingegebenen natuerlichen Zahl aus,
bis 0 eingegeben wird, und wartet zum Schluss auf einen Tastendruck.]])
set(CPACK_PACKAGE_DESCRIPTION "${english_description}\n${german_description}")
set(CPACK_PACKAGE_CONTACT "${TEILERMENGE_MAINTAINER}")
set(CPACK_STRIP_FILES ON)
set(CPACK_RESOURCE_FILE_README ${PROJECT_SOURCE_DIR}/README.md)
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
string(TOLOWER "${CMAKE_SYSTEM_PROCESSOR}" target_processor)
if(WIN32)
  set(CPACK_GENERATOR ZIP)
  set(CPACK_PACKAGE_FILE_NAME teilermenge-${PROJECT_VERSION}-windows-${target_processor})
elseif(CMAKE_SYSTEM_NAME STREQUAL "Linux")
  set(CPACK_GENERATOR DEB)
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_SECTION math)
  set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${TEILERMENGE_MAINTAINER}")
  # One package of everything but the license file and the plain manual page, with the
  # compressed page and Debian's own files.
  set(CPACK_INSTALL_CMAKE_PROJECTS
      "${PROJECT_BINARY_DIR};${PROJECT_NAME};Unspecified;/"
      "${PROJECT_BINARY_DIR};${PROJECT_NAME};compressed_manual;/"
      "${PROJECT_BINARY_DIR};${PROJECT_NAME};debian;/")
  # Architecture and Depends come from the target, by Debian's own tools: dpkg-architecture
  # names the Debian architecture of the compiler's GNU type, and dpkg-shlibdeps reads the
  # libraries the program needs against that architecture's packages (installed through
  # multiarch for a cross build). CPack's own call of dpkg-shlibdeps would ask the build
  # machine's architecture, so it runs at packaging time from a CPack options file instead.
  # Without them the package would silently lack its Depends, so a Debian package is refused.
  # Both are looked up in PATH, as a shell would.
  find_program(DPKG_ARCHITECTURE_PROGRAM dpkg-architecture NO_CMAKE_SYSTEM_PATH)
  if(DPKG_ARCHITECTURE_PROGRAM)
    execute_process(COMMAND ${CMAKE_CXX_COMPILER} -dumpmachine
                    OUTPUT_VARIABLE compiler_target OUTPUT_STRIP_TRAILING_WHITESPACE)
    execute_process(COMMAND ${DPKG_ARCHITECTURE_PROGRAM} -t ${compiler_target} -qDEB_HOST_ARCH
                    OUTPUT_VARIABLE CPACK_DEBIAN_PACKAGE_ARCHITECTURE ERROR_QUIET
                    OUTPUT_STRIP_TRAILING_WHITESPACE)
  endif()
  set(CPACK_POST_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/cmake/package-modes.cmake)
  set(CPACK_PRE_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/cmake/package-times.cmake)
  # Where Debian has no library packages of the target at all (riscv64 in Debian 12), the
  # Depends come from the program's version needs instead (cmake/depends-from-version-needs.cmake).
  set(depends_from_version_needs "")
  if(TEILERMENGE_DEPENDS_FROM_VERSION_NEEDS)
    set(depends_from_version_needs ${PROJECT_SOURCE_DIR}/cmake/depends-from-version-needs.cmake)
  endif()
  set(deb_options [[
if(CPACK_GENERATOR STREQUAL "DEB")
  find_program(dpkg_shlibdeps_found dpkg-shlibdeps NO_CMAKE_SYSTEM_PATH)
  foreach(tool dpkg-architecture dpkg-shlibdeps)
    string(REPLACE "-" "_" found "${tool}_found")
    if(NOT ${found})
      message(FATAL_ERROR "The Debian package needs ${tool}, which reads the package's"
                          " Architecture and Depends off the program (Debian: dpkg-dev).")
    endif()
  endforeach()
  if(depends_from_version_needs)
    set(program_file "$<TARGET_FILE:teilermenge>")
    include("${depends_from_version_needs}")
  else()
    set(shlibdeps_dir "${CPACK_TOPLEVEL_DIRECTORY}/shlibdeps")
    file(WRITE "${shlibdeps_dir}/debian/control" "")
    execute_process(
      COMMAND "${CMAKE_COMMAND}" -E env "DEB_HOST_ARCH=${CPACK_DEBIAN_PACKAGE_ARCHITECTURE}"
              "${dpkg_shlibdeps_found}" -O ${target_library_packages} "$<TARGET_FILE:teilermenge>"
      WORKING_DIRECTORY "${shlibdeps_dir}" RESULT_VARIABLE result
      OUTPUT_VARIABLE substvars ERROR_VARIABLE complaints)
    if(NOT result EQUAL 0 OR NOT substvars MATCHES "shlibs:Depends=([^
]+)")
      message(FATAL_ERROR "dpkg-shlibdeps found no Depends for ${CPACK_DEBIAN_PACKAGE_ARCHITECTURE}"
                          " (Debian: dpkg --add-architecture, then the target's libc6 and"
                          " libstdc++6):"
                          "
${complaints}")
    endif()
    set(CPACK_DEBIAN_PACKAGE_DEPENDS "${CMAKE_MATCH_1}")
  endif()
endif()
]])

  # The RPM for Fedora, openSUSE and RHEL (cpack -G RPM): the same files but Debian's own, the
  # license marked as one, and the library Requires that rpmbuild reads off the program.
  set(CPACK_RPM_FILE_NAME RPM-DEFAULT)
  set(CPACK_RPM_PACKAGE_RELEASE 1)
  set(CPACK_RPM_PACKAGE_LICENSE MIT)
  set(CPACK_RPM_PACKAGE_GROUP "Productivity/Scientific/Math")
  set(CPACK_RPM_PACKAGE_URL "${TEILERMENGE_HOMEPAGE}")
  set(CPACK_RPM_PACKAGE_SUMMARY "Lists the divisor set of natural numbers, in German")
  # English as rpm's default, and German tagged as German: CPack writes the description as it is
  # into what rpmbuild reads, so the German one follows in a section of its own.
  set(CPACK_RPM_PACKAGE_DESCRIPTION
      "${english_description}\n\n%description -l de\n${german_description}")
  set(CPACK_RPM_USER_FILELIST "%license /usr/share/licenses/teilermenge/LICENSE")
  # Folders that the system or the desktop's packages own.
  set(CPACK_RPM_EXCLUDE_FROM_AUTO_FILELIST_ADDITION
      /usr/share/applications /usr/share/icons /usr/share/icons/hicolor
      /usr/share/icons/hicolor/scalable /usr/share/icons/hicolor/scalable/apps /usr/share/licenses
      /usr/share/man /usr/share/man/man1 /usr/share/metainfo)
  # rpm's name for a cross target's processor, from its row in cmake/targets.txt; CPack's
  # default, the build machine's, is right only for a native build.
  if(DEFINED TEILERMENGE_RPM_ARCHITECTURE)
    set(CPACK_RPM_PACKAGE_ARCHITECTURE ${TEILERMENGE_RPM_ARCHITECTURE})
  elseif(CMAKE_CROSSCOMPILING)
    set(CPACK_RPM_PACKAGE_ARCHITECTURE unknown)
  endif()
  # Time stamps from SOURCE_DATE_EPOCH, and no build host named: reproducible. The program as
  # it was built and tested, stripped once as in the Debian package: none of rpm's own
  # scripts after the install, which strip again with the build machine's tools (and so only a
  # native program), and would compress the manual page that is compressed already.
  set(CPACK_RPM_SPEC_MORE_DEFINE [[
%define __os_install_post %{nil}
%define packager @TEILERMENGE_MAINTAINER@
%define _buildhost reproducible
%define _build_id_links none
%define use_source_date_epoch_as_buildtime 1
%define clamp_mtime_to_source_date_epoch 1]])
  string(CONFIGURE "${CPACK_RPM_SPEC_MORE_DEFINE}" CPACK_RPM_SPEC_MORE_DEFINE @ONLY)
  set(rpm_options [[
if(CPACK_GENERATOR STREQUAL "RPM")
  if(CPACK_RPM_PACKAGE_ARCHITECTURE STREQUAL "unknown")
    message(FATAL_ERROR "No rpm architecture is known for this target's processor.")
  endif()
  # Debian's rpmbuild keeps a database in the home folder: each packaging keeps its own in its
  # scratch folder, so that packagings side by side share nothing.
  set(ENV{HOME} "${CPACK_TOPLEVEL_DIRECTORY}")
  set(CPACK_INSTALL_CMAKE_PROJECTS "${CPACK_INSTALL_CMAKE_PROJECTS_RPM}")
endif()
]])
  set(CPACK_INSTALL_CMAKE_PROJECTS_RPM
      "${PROJECT_BINARY_DIR};${PROJECT_NAME};Unspecified;/"
      "${PROJECT_BINARY_DIR};${PROJECT_NAME};compressed_manual;/"
      "${PROJECT_BINARY_DIR};${PROJECT_NAME};license;/")
  string(CONCAT package_options
      "set(dpkg_architecture_found \"${DPKG_ARCHITECTURE_PROGRAM}\")\n"
      "set(target_library_packages \"${target_library_packages}\")\n"
      "set(depends_from_version_needs \"${depends_from_version_needs}\")\n"
      "${deb_options}${rpm_options}")
else()
  set(CPACK_GENERATOR TGZ)
endif()
# Time stamps in every package are the release's, unless the builder sets others, so that the
# same sources give the same packages; a ZIP keeps them in local time, here always UTC's.
string(PREPEND package_options "if(NOT DEFINED ENV{SOURCE_DATE_EPOCH})\n"
       "  set(ENV{SOURCE_DATE_EPOCH} ${TEILERMENGE_RELEASE_EPOCH})\nendif()\n"
       "set(ENV{TZ} UTC)\n")
# The source tarball, teilermenge-VERSION.tar.gz (`--target package_source`): CPack's own, made
# anew from the files that git tracks, the same whoever makes it (cmake/source-tarball.cmake).
set(CPACK_SOURCE_GENERATOR TGZ)
set(CPACK_SOURCE_PACKAGE_FILE_NAME ${PROJECT_NAME}-${PROJECT_VERSION})
set(CPACK_SOURCE_IGNORE_FILES "/\\\\.git/" "^${PROJECT_SOURCE_DIR}/build/"
    "^${PROJECT_SOURCE_DIR}/node_modules/" "^${PROJECT_BINARY_DIR}/")
set(CPACK_TEILERMENGE_SOURCE_TARBALL ${CPACK_SOURCE_PACKAGE_FILE_NAME}.tar.gz)
set(CPACK_TEILERMENGE_SOURCE_DIR ${PROJECT_SOURCE_DIR})
set(CPACK_TEILERMENGE_BINARY_DIR ${PROJECT_BINARY_DIR})
list(APPEND CPACK_POST_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/cmake/source-tarball.cmake)
set(CPACK_PROJECT_CONFIG_FILE ${PROJECT_BINARY_DIR}/cpack-options.cmake)
# The Arch Linux package of the source tarball, made by makepkg into arch/ with the PKGBUILD that
# the release files carry: `cmake --build <dir> --target arch_package` once package_source has
# made the tarball, on x86-64 Linux where makepkg is there.
find_program(MAKEPKG_PROGRAM makepkg)
if(MAKEPKG_PROGRAM AND CMAKE_SYSTEM_NAME STREQUAL "Linux" AND NOT CMAKE_CROSSCOMPILING
   AND CMAKE_SYSTEM_PROCESSOR STREQUAL "x86_64")
  add_custom_target(arch_package
    COMMAND ${CMAKE_COMMAND} -DTARBALL=${PROJECT_BINARY_DIR}/${CPACK_TEILERMENGE_SOURCE_TARBALL}
            -DPKGBUILD=${PROJECT_SOURCE_DIR}/packaging/PKGBUILD
            -DCONF=${PROJECT_SOURCE_DIR}/cmake/arch-makepkg.conf -DOUT=${PROJECT_BINARY_DIR}/arch
            -DEPOCH=${TEILERMENGE_RELEASE_EPOCH} -P ${PROJECT_SOURCE_DIR}/cmake/arch-package.cmake
    WORKING_DIRECTORY ${PROJECT_BINARY_DIR} VERBATIM)
endif()
file(GENERATE OUTPUT ${CPACK_PROJECT_CONFIG_FILE} CONTENT "${package_options}")
include(CPack)
