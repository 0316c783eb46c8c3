#!/usr/bin/env bash
# The launcher demo: an administrator puts a small application into an
# embedded SQLite store, and a workstation's dervanto fetches it.
#
#   trabajo/demo/almacen/almacen.db   the store (the "customer's database")
#   trabajo/demo/puesto/              the workstation: dervanto, dervanto.ini, vox9.exe
set -euo pipefail
RAIZ=$(cd "$(dirname "$0")/.." && pwd)
BUILD=${1:-${VOX9_BUILD:-$RAIZ/build}}
DEMO=$RAIZ/trabajo/demo
rm -rf "$DEMO"
mkdir -p "$DEMO/almacen" "$DEMO/puesto" "$DEMO/aplicacion"

# The sample application: a small program and a data file.
cat >"$DEMO/aplicacion/vox9.exe" <<'EOA'
#!/bin/sh
echo "Vox 9 (aplicación de ejemplo) en marcha."
EOA
chmod +x "$DEMO/aplicacion/vox9.exe"
for i in $(seq 1 2000); do echo "Cliente $i;Calle Mayor $i;Madrid"; done >"$DEMO/aplicacion/clientes.csv"

LINEA="4,,|$DEMO/almacen,almacen.db,admin,secreto,0"
ALMACEN="$BUILD/launcher/dervanto-almacen"
echo "== El administrador prepara el almacén en $DEMO/almacen/almacen.db"
"$ALMACEN" "$LINEA" crea-tablas
"$ALMACEN" "$LINEA" sube "$DEMO/aplicacion/vox9.exe" ""
"$ALMACEN" "$LINEA" sube "$DEMO/aplicacion/clientes.csv" "Datos" --comprimido
"$ALMACEN" "$LINEA" lista ""
"$ALMACEN" "$LINEA" lista "Datos"

echo
echo "== El puesto de trabajo ejecuta dervanto (tipo 4, SQLite, cinco parámetros)"
cp "$BUILD/launcher/dervanto" "$BUILD/launcher/regsvr32" "$DEMO/puesto/"
codigo=0
"$DEMO/puesto/dervanto" "$LINEA" || codigo=$?
echo
if [ "$codigo" -eq 0 ] && cmp -s "$DEMO/aplicacion/vox9.exe" "$DEMO/puesto/vox9.exe"; then
  echo "dervanto terminó bien: $DEMO/puesto/vox9.exe está al día ($(stat -c %s "$DEMO/puesto/vox9.exe") bytes)."
  echo "dervanto.ini quedó así (contraseña cifrada):"
  sed 's/^/  /' "$DEMO/puesto/dervanto.ini"
  echo "La aplicación descargada dice:"
  sh "$DEMO/puesto/vox9.exe" | sed 's/^/  /'
else
  echo "dervanto no pudo traer el fichero (código de salida $codigo)." >&2
  exit 1
fi
