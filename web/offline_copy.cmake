# The service worker of the site: the worker's own script with the site's version (from the
# contents of every file it keeps) and its file list written at its top. Any file changed is
# a changed worker, which the browser fetches past every cache when it checks for updates.
#   cmake -DSITE=DIR -DFILES=a:b:... -DWORKER=page/sw.js -P offline_copy.cmake
foreach(var SITE FILES WORKER)
    if(NOT DEFINED ${var})
        message(FATAL_ERROR "offline_copy.cmake needs -D${var}=...")
    endif()
endforeach()
string(REPLACE ":" ";" FILES "${FILES}")
list(SORT FILES)
set(digests "")
set(names "")
foreach(name ${FILES})
    file(SHA256 "${SITE}/${name}" digest)
    string(APPEND digests "${name} ${digest}\n")
    list(APPEND names "\"${name}\"")
endforeach()
file(READ "${WORKER}" worker)
string(SHA256 version "${digests}${worker}")
string(SUBSTRING "${version}" 0 16 version)
list(JOIN names ", " name_list)
# Written beside and moved, so that a server never sends half a file.
file(WRITE "${SITE}/sw.js.new"
     "// Written by the build: the site's version and the files its offline copy keeps.\n"
     "const siteVersion = '${version}';\n"
     "const siteFiles = [${name_list}];\n\n"
     "${worker}")
file(RENAME "${SITE}/sw.js.new" "${SITE}/sw.js")
