# The service worker of the site: the worker's own script with the site's version (from the
# contents of every file it keeps) and its file list written at its top. Any file changed is
# a changed worker, which the browser fetches past every cache when it checks for updates.
# UNLISTED files count for the version but are not kept (fetched only when needed).
#   cmake -DSITE=DIR -DFILES=a:b:... [-DUNLISTED=c:d:...] -DWORKER=page/sw.js -P offline_copy.cmake
foreach(var SITE FILES WORKER)
    if(NOT DEFINED ${var})
        message(FATAL_ERROR "offline_copy.cmake needs -D${var}=...")
    endif()
endforeach()
string(REPLACE ":" ";" FILES "${FILES}")
string(REPLACE ":" ";" UNLISTED "${UNLISTED}")
list(SORT FILES)
list(SORT UNLISTED)
set(digests "")
set(names "")
foreach(name ${FILES} ${UNLISTED})
    file(SHA256 "${SITE}/${name}" digest)
    string(APPEND digests "${name} ${digest}\n")
endforeach()
foreach(name ${FILES})
    list(APPEND names "\"${name}\"")
endforeach()
file(READ "${WORKER}" worker)
string(SHA256 version "${digests}${worker}")
string(SUBSTRING "${version}" 0 16 version)
list(JOIN names ", " name_list)
set(unlisted "")
foreach(name ${UNLISTED})
    list(APPEND unlisted "\"${name}\"")
endforeach()
list(JOIN unlisted ", " unlisted_list)
# Written beside and moved, so that a server never sends half a file.
file(WRITE "${SITE}/sw.js.new"
     "// Written by the build: the site's version and the files its offline copy keeps.\n"
     "const siteVersion = '${version}';\n"
     "const siteFiles = [${name_list}];\n"
     "// Counted in the version, not kept: fetched when they are needed.\n"
     "const siteUnlisted = [${unlisted_list}];\n\n"
     "${worker}")
file(RENAME "${SITE}/sw.js.new" "${SITE}/sw.js")
