# A built library must not load a given library, directly or through another
# one (ctest capas.*SinWidgets: the data layer never loads Qt Widgets).
#
#   cmake -DBIBLIOTECA=<file> -DPROHIBIDA=<name part> -P compruebaDependencias.cmake
cmake_minimum_required(VERSION 3.25)
find_program(LDD ldd REQUIRED)
execute_process(COMMAND ${LDD} ${BIBLIOTECA} OUTPUT_VARIABLE salida ERROR_VARIABLE errores
  RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "ldd ${BIBLIOTECA} falló (${rc}): ${errores}")
endif()
if(salida MATCHES "not found")
  message(FATAL_ERROR "${BIBLIOTECA} no encuentra alguna biblioteca:\n${salida}")
endif()
# Something must have been listed, or the check would pass on anything.
if(NOT salida MATCHES "libQt6Core")
  message(FATAL_ERROR "ldd no muestra libQt6Core en ${BIBLIOTECA}:\n${salida}")
endif()
if(salida MATCHES "${PROHIBIDA}")
  message(FATAL_ERROR "${BIBLIOTECA} carga ${PROHIBIDA}:\n${salida}")
endif()
message(STATUS "${BIBLIOTECA} no carga ${PROHIBIDA}")
