# Installs libvox9conexion and the headers of aConexion and cListaParametros
# (the engines are not part of the installed API); find_package(vox9) gives
# vox9::conexion.
vox9_instala(vox9conexionTargets
  TARGETS conexion
  HEADERS ${CMAKE_CURRENT_SOURCE_DIR}/include/conexion
  EXPORTS conexion/conexion_export.h)
