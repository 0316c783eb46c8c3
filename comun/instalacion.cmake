# Installs libvox9comun and its headers; find_package(vox9) gives vox9::comun.
vox9_instala(vox9comunTargets
  TARGETS comun
  HEADERS ${CMAKE_CURRENT_SOURCE_DIR}/include/comun
  EXPORTS comun/comun_export.h)
