# Run by CPack once it has installed what it packs into its staging folder, before it packs
# (CPACK_PRE_BUILD_SCRIPTS): for an RPM, every file and folder there gets the packages' time
# stamp, SOURCE_DATE_EPOCH. rpmbuild only brings down the time stamps that are newer than that:
# a build before the release's time (on its day, before noon) would keep its own, and two such
# builds would differ.
if(CPACK_GENERATOR STREQUAL "RPM")
  execute_process(
    COMMAND find "${CPACK_TEMPORARY_DIRECTORY}" -exec touch -h -d @$ENV{SOURCE_DATE_EPOCH} {} +
    COMMAND_ERROR_IS_FATAL ANY)
endif()
