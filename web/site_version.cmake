# The offline copy's version and file list, written by the build once every file of the site
# is in place: a new build with any file changed is a new version.
#   cmake -DSITE=DIR -DFILES=a:b:...  -DOUTPUT=site-version.js -P site_version.cmake
foreach(var SITE FILES OUTPUT)
    if(NOT DEFINED ${var})
        message(FATAL_ERROR "site_version.cmake needs -D${var}=...")
    endif()
endforeach()
string(REPLACE ":" ";" FILES "${FILES}")
list(SORT FILES)
set(digests "")
set(names "")
foreach(name ${FILES})
    file(SHA256 "${SITE}/${name}" digest)
    string(APPEND digests "${name} ${digest}\n")
    list(APPEND names "'${name}'")
endforeach()
string(SHA256 version "${digests}")
string(SUBSTRING "${version}" 0 16 version)
list(JOIN names ", " name_list)
# Written beside and moved, so that a reader never sees half a file.
file(WRITE "${SITE}/${OUTPUT}.new"
     "// Written by the build: the site's version and files, for the offline copy.\n"
     "self.siteVersion = '${version}';\n"
     "self.siteFiles = [${name_list}];\n")
file(RENAME "${SITE}/${OUTPUT}.new" "${SITE}/${OUTPUT}")
