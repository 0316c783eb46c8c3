# Installs dervanto and dervanto-almacen to bin/ (regsvr32, which action "I"
# runs from beside dervanto, is installed there by the platform layer).
# find_package(vox9) gives them as vox9::dervanto and vox9::dervanto-almacen.
vox9_instala(vox9launcherTargets TARGETS dervanto dervanto-almacen)
