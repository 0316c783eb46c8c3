# Installs libvox9controles and its headers; find_package(vox9) gives vox9::controles.
vox9_instala(vox9controlesTargets
  TARGETS controles
  HEADERS ${CMAKE_CURRENT_SOURCE_DIR}/include/controles
  EXPORTS controles/controles_export.h)
