# Installs dervanto, dervanto-almacen and vox9-conexiones to bin/ (regsvr32, which action "I"
# runs from beside dervanto, is installed there by the platform layer).
# find_package(vox9) gives them as vox9::dervanto, vox9::dervanto-almacen and vox9::vox9-conexiones.
vox9_instala(vox9launcherTargets TARGETS dervanto dervanto-almacen vox9-conexiones)
