#!/usr/bin/env bash
# Installs the build into a temporary prefix and runs the installed programs
# there with a clean environment (no LD_LIBRARY_PATH, no display): the store
# tool fills a SQLite store, dervanto fetches from it, rolvex-ejemplo writes
# a PDF. Every project library the programs load must come from the prefix
# (not from the build tree, not from a copy installed on the system).
#
#   bash scripts/prueba-instalacion.sh <build folder>
set -euo pipefail
BUILD=$(cd "${1:?falta la carpeta de compilación}" && pwd)
TMP=$(mktemp -d "${TMPDIR:-/tmp}/vox9-instalacion.XXXXXX")
trap 'rm -rf "$TMP"' EXIT
P=$TMP/prefijo

falla() { echo "prueba-instalacion: $*" >&2; exit 1; }

cmake --install "$BUILD" --prefix "$P" >"$TMP/instalacion.log" 2>&1 ||
  { cat "$TMP/instalacion.log" >&2; falla "cmake --install falló"; }

limpio() {
  env -i PATH=/usr/bin:/bin HOME="$TMP" LANG=C.UTF-8 "$@"
}

for prog in dervanto dervanto-almacen regsvr32 rolvex-ejemplo vox9-conexiones vox9-muestra; do
  [ -x "$P/bin/$prog" ] || falla "no se instaló bin/$prog"
done
shopt -s nullglob
bibliotecas=("$P"/lib*/libvox9plataforma.so.* "$P"/lib*/libvox9plataforma_ventanas.so.* \
  "$P"/lib*/libvox9ado.so.* "$P"/lib*/libvox9controles.so.* "$P"/lib*/libvox9comun.so.* \
  "$P"/lib*/libvox9conexion.so.* "$P"/lib*/librolvex.so.*)
[ ${#bibliotecas[@]} -ge 7 ] || falla "faltan bibliotecas instaladas: ${bibliotecas[*]}"

# Every program and library resolves the project's libraries inside the
# prefix through its RUNPATH.
for f in "$P"/bin/* "${bibliotecas[@]}"; do
  [ -L "$f" ] && continue
  salida=$(limpio ldd "$f")
  if grep -q "not found" <<<"$salida"; then
    falla "$f no encuentra una biblioteca:"$'\n'"$salida"
  fi
  while read -r nombre _ ruta _; do
    case "$nombre" in
      libvox9*|librolvex*)
        case "$ruta" in
          "$P"/*) ;;
          *) falla "$f carga $nombre de $ruta, fuera del prefijo instalado" ;;
        esac ;;
    esac
  done <<<"$salida"
  if grep -q "$BUILD" < <(readelf -d "$f"); then
    falla "$f guarda una ruta de la carpeta de compilación"
  fi
done

# The main job from the installed tree.
mkdir -p "$TMP/almacen" "$TMP/aplicacion"
printf '#!/bin/sh\necho "Vox 9 instalado"\n' >"$TMP/aplicacion/vox9.exe"
for i in $(seq 1 500); do echo "Cliente $i;Calle Mayor $i;Madrid"; done >"$TMP/aplicacion/clientes.csv"
LINEA="4,,|$TMP/almacen,almacen.db,admin,secreto,0"
limpio "$P/bin/dervanto-almacen" "$LINEA" crea-tablas
limpio "$P/bin/dervanto-almacen" "$LINEA" sube "$TMP/aplicacion/vox9.exe" ""
limpio "$P/bin/dervanto-almacen" "$LINEA" sube "$TMP/aplicacion/clientes.csv" "Datos" --comprimido
lista=$(limpio "$P/bin/dervanto-almacen" "$LINEA" lista "")
grep -q "vox9.exe" <<<"$lista" || falla "la lista del almacén no muestra vox9.exe: $lista"

# The five-parameter line fetches beside the program, as on a workstation.
codigo=0
limpio "$P/bin/dervanto" "$LINEA" || codigo=$?
[ "$codigo" -eq 0 ] || falla "dervanto instalado terminó con $codigo"
cmp -s "$TMP/aplicacion/vox9.exe" "$P/bin/vox9.exe" || falla "dervanto no trajo vox9.exe"
[ -f "$P/bin/dervanto.ini" ] || falla "dervanto no guardó dervanto.ini junto al programa"

# The sample application runs from the prefix with the dervanto.ini the
# launcher left beside it: its tables into the store, then its window off screen.
limpio "$P/bin/vox9-muestra" --prepara-datos >"$TMP/muestra.log" 2>&1 ||
  { cat "$TMP/muestra.log" >&2; falla "vox9-muestra --prepara-datos instalado falló"; }
salida=$(limpio "$P/bin/vox9-muestra" --sin-ventanas 2>&1) ||
  falla "vox9-muestra instalado falló: $salida"
grep -q '^Ventana "Clientes' <<<"$salida" || falla "vox9-muestra instalado no llenó su ventana: $salida"

# The report library measures on the system's printer: like the report
# tests, this step needs the printing service (required when the test
# services are declared, skipped with a reason when there is no printing).
if [ -n "${VOX9_IMPRESORA_PDF:-}" ] || lpstat -r 2>/dev/null | grep -q "is running"; then
  limpio "$P/bin/rolvex-ejemplo" 30 --pdf "$TMP/ejemplo.pdf"
  [ -s "$TMP/ejemplo.pdf" ] && head -c 5 "$TMP/ejemplo.pdf" | grep -q '%PDF-' ||
    falla "rolvex-ejemplo instalado no escribió el PDF"
else
  echo "prueba-instalacion: sin servicio de impresión, no se prueba rolvex-ejemplo"
fi

# An application builds against the installed CMake packages (find_package
# vox9 and rolvex, the vox9:: targets and the generated export headers) and
# runs.
mkdir -p "$TMP/consumidor"
cat >"$TMP/consumidor/CMakeLists.txt" <<'EOC'
cmake_minimum_required(VERSION 3.25)
project(consumidor CXX)
set(CMAKE_CXX_STANDARD 20)
find_package(vox9 9.1 REQUIRED)
find_package(rolvex 9.1 REQUIRED)
add_executable(consumidor main.cpp)
target_link_libraries(consumidor PRIVATE vox9::conexion vox9::plataforma_ventanas vox9::rolvex)
EOC
cat >"$TMP/consumidor/main.cpp" <<'EOC'
#include <conexion/aConexion.h>
#include <plataforma/aplicacion.h>
#include <rolvex/rolvex.h>
#include <cstdio>
int main(int argc, char** argv)
{
    auto app = plataforma::creaAplicacion(argc, argv, QStringLiteral("consumidor"), QStringLiteral("1.0.0"));
    rolvex::dIdoriv informe;
    std::printf("%s\n", qPrintable(plataforma::Variant(int32_t(42)).aTexto()));
    return 0;
}
EOC
generador=()
command -v ninja >/dev/null && generador=(-G Ninja)
cmake -S "$TMP/consumidor" -B "$TMP/consumidor/b" "${generador[@]}" -DCMAKE_PREFIX_PATH="$P" \
  >"$TMP/consumidor.log" 2>&1 && cmake --build "$TMP/consumidor/b" >>"$TMP/consumidor.log" 2>&1 ||
  { cat "$TMP/consumidor.log" >&2; falla "no se pudo compilar contra los paquetes CMake instalados"; }
[ "$(limpio "$TMP/consumidor/b/consumidor")" = "42" ] || falla "el programa compilado contra la instalación no funcionó"

# pkg-config finds the installed library from wherever the prefix is.
if command -v pkg-config >/dev/null; then
  pc=("$P"/lib*/pkgconfig/rolvex.pc "$P"/lib/*/pkgconfig/rolvex.pc)
  [ ${#pc[@]} -ge 1 ] || falla "no se instaló rolvex.pc"
  dir=$(PKG_CONFIG_PATH=$(dirname "${pc[0]}") pkg-config --variable=libdir rolvex)
  [ -e "$dir/librolvex.so" ] || falla "rolvex.pc apunta a $dir, donde no está librolvex.so"
fi

echo "prueba-instalacion: correcto (prefijo $P)"
