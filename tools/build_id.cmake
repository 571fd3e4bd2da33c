# Writes the header that names the game code a verdict came from: the version and a digest
# of every file that decides how a recording replays, and of the compiler that built them.
#   cmake -DLIST=FILE -DROOT=SRC -DOUT=HEADER -DVERSION=V -DCOMPILER=C -P tools/build_id.cmake
# LIST holds the files, one a line. The header is rewritten only when the id changes.
file(STRINGS ${LIST} files)
list(SORT files)
set(all "${COMPILER}\n")
foreach(f ${files})
  file(SHA256 ${f} digest)
  file(RELATIVE_PATH rel ${ROOT} ${f})
  string(APPEND all "${digest}  ${rel}\n")
endforeach()
string(SHA256 id "${all}")
string(SUBSTRING ${id} 0 16 id)
set(text "#define ORBILINE_BUILD_ID \"${VERSION}+${id}\"\n")
if(EXISTS ${OUT})
  file(READ ${OUT} old)
endif()
if(NOT "${old}" STREQUAL "${text}")
  file(WRITE ${OUT} "${text}")
endif()
