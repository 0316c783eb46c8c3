#!/usr/bin/env bash
# The launcher demo: an administrator puts the sample application
# (vox9-muestra, stored as vox9.exe) into an embedded SQLite store, a
# workstation's dervanto fetches it, and with action "E" fetches it again and
# starts it; the application reads the dervanto.ini the launcher wrote,
# connects to the same database and fills its customers window off screen.
#
#   trabajo/demo/almacen/almacen.db   the store (the "customer's database"),
#                                     also holding the application's tables
#   trabajo/demo/puesto/              the workstation: dervanto, dervanto.ini,
#                                     vox9.exe, vox9-muestra.log
set -euo pipefail
# Qt wants a private runtime folder; a bare root shell (a container) has none.
if [ -z "${XDG_RUNTIME_DIR:-}" ]; then
  XDG_RUNTIME_DIR=$(mktemp -d)
  export XDG_RUNTIME_DIR
  trap 'rm -rf "$XDG_RUNTIME_DIR"' EXIT
fi
RAIZ=$(cd "$(dirname "$0")/.." && pwd)
BUILD=${1:-${VOX9_BUILD:-$RAIZ/build}}
DEMO=$RAIZ/trabajo/demo
rm -rf "$DEMO"
mkdir -p "$DEMO/almacen" "$DEMO/puesto" "$DEMO/aplicacion"

# The application: the sample program under the name the launcher fetches,
# and a data file.
cp "$BUILD/muestra/vox9-muestra" "$DEMO/aplicacion/vox9.exe"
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
if [ "$codigo" -ne 0 ] || ! cmp -s "$DEMO/aplicacion/vox9.exe" "$DEMO/puesto/vox9.exe"; then
  echo "dervanto no pudo traer el fichero (código de salida $codigo)." >&2
  exit 1
fi
echo "dervanto terminó bien: $DEMO/puesto/vox9.exe está al día ($(stat -c %s "$DEMO/puesto/vox9.exe") bytes)."
echo "dervanto.ini quedó así (contraseña cifrada):"
sed 's/^/  /' "$DEMO/puesto/dervanto.ini"

echo
echo "== La aplicación crea sus tablas de ejemplo en la misma base de datos (con el dervanto.ini del puesto)"
# A plain fetch does not mark the file as a program (action "E" does, when it
# starts it).
chmod +x "$DEMO/puesto/vox9.exe"
"$DEMO/puesto/vox9.exe" --prepara-datos | sed 's/^/  /'

echo
echo "== dervanto con la acción \"E\": trae la aplicación y la pone en marcha"
# Started by the launcher, the application has no arguments: the variable
# tells it to fill its windows off screen and end, so that the demo ends by
# itself also on a desktop. It writes its lines to vox9-muestra.log beside it.
export VOX9_MUESTRA_SIN_VENTANAS=1
REGISTRO="$DEMO/puesto/vox9-muestra.log"
rm -f "$REGISTRO"
codigo=0
"$DEMO/puesto/dervanto" "$LINEA,,$DEMO/puesto,vox9.exe,E,1" >/dev/null || codigo=$?
if [ "$codigo" -ne 0 ]; then
  echo "dervanto no trajo ni arrancó la aplicación (código de salida $codigo)." >&2
  exit 1
fi
echo "dervanto trajo vox9.exe y lo arrancó; se espera a que la aplicación termine..."
# The launcher does not wait for the program it starts: its log's last line
# says how it ended.
for _ in $(seq 1 120); do
  grep -q "terminó con el código" "$REGISTRO" 2>/dev/null && break
  sleep 0.5
done
if ! grep -q "terminó con el código" "$REGISTRO" 2>/dev/null; then
  echo "La aplicación no terminó en 60 segundos (véase $REGISTRO)." >&2
  exit 1
fi
echo "La aplicación arrancada por dervanto dice (vox9-muestra.log):"
sed 's/^/  /' "$REGISTRO"
if ! grep -q "terminó con el código 0\." "$REGISTRO"; then
  echo "La aplicación terminó con error." >&2
  exit 1
fi
