# Installs vox9-muestra to bin/; find_package(vox9) gives it as vox9::vox9-muestra.
vox9_instala(vox9muestraTargets TARGETS vox9-muestra)
