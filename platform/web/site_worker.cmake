# Writes the site's service worker (platform/web/sw.js) into SITE_DIR: the list of the
# site's files FILES (names relative to SITE_DIR) and a version made of their contents.
#     cmake -DTEMPLATE=... -DSITE_DIR=... -DFILES=a,b -P site_worker.cmake
string(REPLACE "," ";" FILES "${FILES}")
set(hashes "")
set(quoted "\"./\"")
foreach(name ${FILES})
  file(SHA256 ${SITE_DIR}/${name} hash)
  string(APPEND hashes "${name} ${hash}\n")
  string(APPEND quoted ", \"${name}\"")
endforeach()
string(SHA256 version "${hashes}")
string(SUBSTRING ${version} 0 16 SITE_VERSION)
set(SITE_FILES "${quoted}")
configure_file(${TEMPLATE} ${SITE_DIR}/sw.js @ONLY)
