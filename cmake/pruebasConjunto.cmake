# Checks of the whole build, registered with ctest:
#   capas.grafoIncludes       engines only inside conexion/, OS headers only
#                             inside plataforma/
#   capas.<lib>SinWidgets     the data layer and the platform's core never
#                             load Qt Widgets
#   instalacion.arbolInstalado the installed tree runs on its own (see
#                             scripts/prueba-instalacion.sh)
add_test(NAME capas.grafoIncludes
  COMMAND ${CMAKE_COMMAND} -DRAIZ=${PROJECT_SOURCE_DIR} -P ${PROJECT_SOURCE_DIR}/cmake/compruebaIncludes.cmake)

find_program(VOX9_LDD ldd)
if(VOX9_LDD)
  foreach(biblioteca ado plataforma)
    add_test(NAME capas.${biblioteca}SinWidgets
      COMMAND ${CMAKE_COMMAND} -DBIBLIOTECA=$<TARGET_FILE:${biblioteca}> -DPROHIBIDA=libQt6Widgets
              -P ${PROJECT_SOURCE_DIR}/cmake/compruebaDependencias.cmake)
  endforeach()
endif()

find_program(VOX9_BASH bash)
if(VOX9_BASH AND UNIX)
  add_test(NAME instalacion.arbolInstalado
    COMMAND ${VOX9_BASH} ${PROJECT_SOURCE_DIR}/scripts/prueba-instalacion.sh ${PROJECT_BINARY_DIR})
  set_tests_properties(instalacion.arbolInstalado PROPERTIES TIMEOUT 300)
endif()

# Only the public API is exported (hidden visibility and export macros): a
# table of what each library must export and of its inside that must not
# show (anonymous namespaces, detalle::, the engines, the report's internals).
set(_vox9_interno "{anonimo}" "detalle::" "interno::")
find_program(VOX9_NM nm)
if(VOX9_NM)
  function(_vox9_prueba_api biblioteca debe prohibido salvo)
    add_test(NAME capas.api_${biblioteca}
      COMMAND ${CMAKE_COMMAND} -DBIBLIOTECA=$<TARGET_FILE:${biblioteca}>
              "-DDEBE=${debe}" "-DPROHIBIDO=${prohibido}" "-DSALVO=${salvo}"
              -P ${PROJECT_SOURCE_DIR}/cmake/compruebaApi.cmake)
  endfunction()
  _vox9_prueba_api(plataforma "plataforma::Variant::aTexto\\(\\);plataforma::interaccion\\(\\)"
    "${_vox9_interno};InteraccionQt;creaAplicacion;filtraAvisosSinPantalla" "")
  _vox9_prueba_api(plataforma_ventanas "plataforma::creaAplicacion;plataforma::cargaTraduccionesQt;plataforma::abreConProgramaAsociado;vtable for plataforma::InteraccionQt"
    "${_vox9_interno};iconoQt" "")
  _vox9_prueba_api(ado "ado::Connection::Open;ado::Recordset::MoveNext;ado::traduceCadena"
    "${_vox9_interno};::Filtro::;::Nucleo::;::Trabajador::;::Enlace::;::Cursor::" "")
  _vox9_prueba_api(controles "controles::Rejilla::AddItem;controles::ListaLigada::setRowSource;vtable for controles::DataCombo;controles::ModeloRecordset::valor"
    "${_vox9_interno}" "")
  _vox9_prueba_api(comun "modTorvask1::codigoControl;fMensaje::"
    "${_vox9_interno}" "")
  # The engines stay inside: callers ask aConexion (nombreMotor, for one).
  _vox9_prueba_api(conexion "aConexion::;cListaParametros::instancia"
    "${_vox9_interno};^motores::" "")
  _vox9_prueba_api(rolvex "rolvex::dIdoriv::;DllRegisterServer"
    "${_vox9_interno};::ParrafoFormado::;::MedidaTexto::;::Superficie::;::FuenteMedida::" "")
endif()
