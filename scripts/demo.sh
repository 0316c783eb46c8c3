#!/usr/bin/env bash
# The main job: builds and runs the launcher demo.
set -euo pipefail
RAIZ=$(cd "$(dirname "$0")/.." && pwd)
BUILD=${VOX9_BUILD:-$RAIZ/build}
bash "$RAIZ/scripts/preparar.sh"
bash "$RAIZ/scripts/compila.sh" "$BUILD"
echo
echo "Construido en $BUILD:"
find "$BUILD" -maxdepth 3 -type f -executable \( -name 'dervanto*' -o -name 'vox9-*' -o -name 'lib*.so*' -o -name '*ejemplo*' -o -name 'regsvr32' \) \
  -not -path '*/CMakeFiles/*' | sort | sed "s|$BUILD/|  |"
if [ -x "$BUILD/launcher/dervanto" ]; then
  exec bash "$RAIZ/scripts/demo-dervanto.sh" "$BUILD"
fi
echo
echo "El lanzador dervanto aún no está en esta versión: solo se han construido las bibliotecas de arriba."
