# Installs libvox9ado and its headers; find_package(vox9) gives vox9::ado.
vox9_instala(vox9adoTargets
  TARGETS ado
  HEADERS ${CMAKE_CURRENT_SOURCE_DIR}/include/ado
  EXPORTS ado/ado_export.h)
