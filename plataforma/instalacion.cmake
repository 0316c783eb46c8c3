# Installs the platform layer: both libraries with their headers and the
# regsvr32 tool, which goes to bin/ beside dervanto, where action "I" looks
# for it. find_package(vox9) gives vox9::plataforma and vox9::plataforma_ventanas.
vox9_instala(vox9plataformaTargets
  TARGETS plataforma plataforma_ventanas regsvr32
  HEADERS ${CMAKE_CURRENT_SOURCE_DIR}/include/plataforma
  EXPORTS plataforma/plataforma_export.h plataforma/plataforma_ventanas_export.h)
