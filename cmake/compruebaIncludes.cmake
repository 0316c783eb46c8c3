# The include graph follows the layers (run by ctest as capas.grafoIncludes):
#   - the engine classes (<motores/...>) are included only inside conexion/;
#   - operating-system headers (unistd.h, windows.h, dlfcn.h, sys/*.h, ...)
#     only inside plataforma/, which keeps the rest portable.
# Test suites, benchmarks and fuzzing harnesses may use the OS directly (a
# silent socket to stage a frozen server, the C library's memory counters);
# the rule is about the product's code.
#
#   cmake -DRAIZ=<source folder> -P compruebaIncludes.cmake
cmake_minimum_required(VERSION 3.25)
if(NOT RAIZ)
  message(FATAL_ERROR "falta -DRAIZ=<carpeta de fuentes>")
endif()

set(cabeceras_sistema
  "unistd\\.h" "windows\\.h" "dlfcn\\.h" "io\\.h" "fcntl\\.h" "malloc\\.h" "pwd\\.h"
  "grp\\.h" "termios\\.h" "poll\\.h" "dirent\\.h" "pthread\\.h" "spawn\\.h" "link\\.h"
  "netdb\\.h" "winsock2?\\.h" "ws2tcpip\\.h" "direct\\.h" "process\\.h" "shlobj\\.h"
  "tlhelp32\\.h" "psapi\\.h" "signal\\.h" "csignal" "sys/[A-Za-z0-9_]+\\.h" "arpa/[A-Za-z0-9_]+\\.h"
  "netinet/[A-Za-z0-9_]+\\.h" "mach/[A-Za-z0-9_]+\\.h")
list(JOIN cabeceras_sistema "|" patron_sistema)
set(patron_sistema "^[ \t]*#[ \t]*include[ \t]*[<\"](${patron_sistema})[>\"]")
set(patron_motores "^[ \t]*#[ \t]*include[ \t]*[<\"]motores/")

# Allowed where they are, with the reason.
#  - ODBC's own headers need windows.h before them on Windows: it belongs to
#    the ODBC provider as much as sql.h does.
set(permitidos "ado/odbc/odbc.cpp:windows.h")
# Entries for includes that are being moved behind plataforma/: an entry
# that no longer matches is reported, to be removed.
set(pendientes)

file(GLOB_RECURSE fuentes RELATIVE ${RAIZ} LIST_DIRECTORIES false
  ${RAIZ}/*.cpp ${RAIZ}/*.h ${RAIZ}/*.c ${RAIZ}/*.hpp)
set(faltas "")
set(usados "")
foreach(f IN LISTS fuentes)
  # Build folders, tests, benchmarks and the work folder of the demos.
  if(f MATCHES "(^|/)(build[^/]*|tests|bench|fuzz|trabajo|CMakeFiles)/" OR f MATCHES "^\\.")
    continue()
  endif()
  file(STRINGS ${RAIZ}/${f} lineas REGEX "^[ \t]*#[ \t]*include")
  foreach(l IN LISTS lineas)
    # (each MATCHES resets CMAKE_MATCH_<n>: the folder is tested first)
    set(cual "")
    if(NOT f MATCHES "^plataforma/" AND l MATCHES "${patron_sistema}")
      set(cual "${CMAKE_MATCH_1}")
    elseif(NOT f MATCHES "^conexion/" AND l MATCHES "${patron_motores}")
      string(REGEX REPLACE ".*[<\"](motores/[^>\"]+)[>\"].*" "\\1" cual "${l}")
    endif()
    if(cual STREQUAL "")
      continue()
    endif()
    if("${f}:${cual}" IN_LIST permitidos)
      continue()
    endif()
    if("${f}:${cual}" IN_LIST pendientes)
      list(APPEND usados "${f}:${cual}")
      continue()
    endif()
    list(APPEND faltas "  ${f}: #include ${cual}")
  endforeach()
endforeach()

foreach(p IN LISTS pendientes)
  if(NOT p IN_LIST usados)
    message(STATUS "ya no hace falta la excepción ${p}: quítese de compruebaIncludes.cmake")
  endif()
endforeach()
if(faltas)
  list(JOIN faltas "\n" texto)
  message(FATAL_ERROR "Includes fuera de su capa (motores/ solo en conexion/, "
    "cabeceras del sistema solo en plataforma/):\n${texto}")
endif()
list(LENGTH fuentes n)
message(STATUS "grafo de includes correcto (${n} ficheros mirados)")
