# Copies the site into the folder that its ZIP holds, with modes of its own: read for all,
# written by the owner, whatever the builder's umask gave the files that the build made.
#   cmake -DSITE=<site> -DFOLDER=<folder> -P copy-site.cmake
set(folder_modes OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ
                 WORLD_EXECUTE)
file(REMOVE_RECURSE ${FOLDER})
file(MAKE_DIRECTORY ${FOLDER})
file(CHMOD ${FOLDER} PERMISSIONS ${folder_modes})
file(COPY ${SITE}/ DESTINATION ${FOLDER}
     FILE_PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ
     DIRECTORY_PERMISSIONS ${folder_modes})
