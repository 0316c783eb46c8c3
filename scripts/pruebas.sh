#!/usr/bin/env bash
# The test command: set-up, build, test services, ctest, stop the services.
# Exits with ctest's code. Extra arguments go to ctest (e.g. -R Variant).
set -uo pipefail
RAIZ=$(cd "$(dirname "$0")/.." && pwd)
BUILD=${VOX9_BUILD:-$RAIZ/build}

bash "$RAIZ/scripts/preparar.sh" || exit 1
bash "$RAIZ/scripts/compila.sh" "$BUILD" || exit 1

# Stop only what this run started: services a developer left running stay up.
if ! iniciados=$(bash "$RAIZ/scripts/servicios.sh" arranca); then
  bash "$RAIZ/scripts/servicios.sh" para $iniciados
  exit 1
fi
trap 'bash "$RAIZ/scripts/servicios.sh" para $iniciados' EXIT
eval "$(bash "$RAIZ/scripts/servicios.sh" entorno)"

export QT_QPA_PLATFORM=offscreen
cd "$BUILD" && ctest --output-on-failure --timeout 600 -j2 "$@"
codigo=$?
exit $codigo
