# What a built library exports (nm -D --defined-only) is its public API:
# the names that must be there are, and none of its inside shows.
#
#   cmake -DBIBLIOTECA=<file> -DDEBE=<regex;...> -DPROHIBIDO=<regex;...>
#         [-DSALVO=<regex;...>] -P compruebaApi.cmake
# DEBE: each must match some exported symbol (nm's line); PROHIBIDO: none may
# match the qualified name of an exported symbol (anonymous namespaces read
# "{anonimo}") unless nm's line also matches one of SALVO.
cmake_minimum_required(VERSION 3.25)
find_program(NM nm REQUIRED)
execute_process(COMMAND ${NM} -D --defined-only -C ${BIBLIOTECA}
  OUTPUT_VARIABLE salida ERROR_VARIABLE errores RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "nm ${BIBLIOTECA} falló (${rc}): ${errores}")
endif()
string(REPLACE ";" "," salida "${salida}")
string(REPLACE "\n" ";" simbolos "${salida}")
set(faltas "")
foreach(d IN LISTS DEBE)
  set(esta FALSE)
  foreach(s IN LISTS simbolos)
    if(s MATCHES "${d}")
      set(esta TRUE)
      break()
    endif()
  endforeach()
  if(NOT esta)
    list(APPEND faltas "  no se exporta: ${d}")
  endif()
endforeach()
foreach(s IN LISTS simbolos)
  # Instantiations of the standard library's templates over our types are
  # emitted where they are used, with the visibility the standard headers
  # give them: they are not the library's own inside.
  string(REGEX REPLACE "^ *[0-9a-fA-F]* *[A-Za-z] " "" nombre "${s}")
  string(REGEX REPLACE "^(typeinfo name for|typeinfo for|vtable for|VTT for|guard variable for) " "" nombre "${nombre}")
  if(nombre MATCHES "^(std|__gnu_cxx)::")
    continue()
  endif()
  # What is judged is the symbol's own qualified name, not the types in its
  # signature.
  string(REPLACE "(anonymous namespace)" "{anonimo}" cabeza "${nombre}")
  string(REGEX REPLACE "\\(.*" "" cabeza "${cabeza}")
  foreach(p IN LISTS PROHIBIDO)
    if(cabeza MATCHES "${p}")
      set(salvo FALSE)
      foreach(x IN LISTS SALVO)
        if(s MATCHES "${x}")
          set(salvo TRUE)
        endif()
      endforeach()
      if(NOT salvo)
        list(APPEND faltas "  se exporta lo interno: ${s}")
      endif()
    endif()
  endforeach()
endforeach()
if(faltas)
  list(JOIN faltas "\n" texto)
  message(FATAL_ERROR "API exportada de ${BIBLIOTECA}:\n${texto}")
endif()
list(LENGTH simbolos n)
message(STATUS "${BIBLIOTECA}: ${n} símbolos, solo la API pública")
