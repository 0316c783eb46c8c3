#!/usr/bin/env bash
# Builds the libFuzzer harnesses (clang, address and undefined-behaviour
# sanitizers) and runs each for the given seconds; prints executions and
# findings per harness. Run by hand, never by CI.
#
#   fuzz/ejecuta.sh [segundos=60] [arnés...]      (arneses: linea_ajustes cadena ...)
#
# The build goes to build-fuzz/ beside fuzz/ (VOX9_FUZZ_BUILD to change it).
# The seeds in fuzz/corpus/<arnés> (and the words of fuzz/diccionarios/<arnés>.dict)
# are only read: what a run learns goes to
# build-fuzz/corpus/<arnés>, findings to build-fuzz/hallazgos/<arnés>/ (the
# input that failed and the run's log). Reproduce one with
#   build-fuzz/fuzz_<arnés> build-fuzz/hallazgos/<arnés>/crash-...
set -euo pipefail
AQUI=$(cd "$(dirname "$0")" && pwd)
SEGUNDOS=${1:-60}
[ $# -gt 0 ] && shift
BUILD=${VOX9_FUZZ_BUILD:-$AQUI/../build-fuzz}

if [ $# -gt 0 ]; then
  ARNESES=("$@")
else
  ARNESES=()
  for d in "$AQUI"/corpus/*/; do ARNESES+=("$(basename "$d")"); done
fi

# clang and its fuzzer runtime (Debian: clang, libclang-rt-14-dev).
runtime() { command -v clang++ >/dev/null && [ -f "$(clang++ -print-file-name=libclang_rt.fuzzer-x86_64.a)" ]; }
if ! runtime; then
  echo "Instalando clang y el runtime de libFuzzer..."
  SUDO=; [ "$(id -u)" -ne 0 ] && SUDO=sudo
  $SUDO apt-get install -y --no-install-recommends clang libclang-rt-14-dev
  runtime || { echo "No se encuentra el runtime de libFuzzer de clang." >&2; exit 1; }
fi

GEN=(); command -v ninja >/dev/null && GEN=(-G Ninja)
if [ ! -f "$BUILD/CMakeCache.txt" ]; then
  CC=clang CXX=clang++ cmake -S "$AQUI" -B "$BUILD" "${GEN[@]}" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
fi
cmake --build "$BUILD" -j2

export ASAN_OPTIONS=${ASAN_OPTIONS:-abort_on_error=1:detect_leaks=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
export QT_QPA_PLATFORM=offscreen LC_ALL=C.UTF-8

printf '\n%-16s %10s %8s %10s  %s\n' arnés ejecuciones segundos hallazgos registro
total=0
for a in "${ARNESES[@]}"; do
  bin="$BUILD/fuzz_$a"
  [ -x "$bin" ] || { echo "No existe el arnés $a" >&2; exit 1; }
  trabajo="$BUILD/corpus/$a"; hallazgos="$BUILD/hallazgos/$a"
  mkdir -p "$trabajo" "$hallazgos"
  registro="$hallazgos/ultima-ejecucion.log"
  inicio=$(date +%s)
  set +e
  dic=(); [ -f "$AQUI/diccionarios/$a.dict" ] && dic=(-dict="$AQUI/diccionarios/$a.dict")
  "$bin" -max_total_time="$SEGUNDOS" -timeout=20 -rss_limit_mb=2048 -max_len=8192 "${dic[@]}" \
    -print_final_stats=1 -artifact_prefix="$hallazgos/" "$trabajo" "$AQUI/corpus/$a" >"$registro" 2>&1
  rc=$?
  set -e
  fin=$(date +%s)
  ejec=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$registro" | grep -o '[0-9]*$' || true)
  [ -n "$ejec" ] || ejec=$(grep -o '^#[0-9]*' "$registro" | tail -1 | tr -d '#' || true)
  n=$(find "$hallazgos" -maxdepth 1 -type f \( -name 'crash-*' -o -name 'leak-*' -o -name 'timeout-*' -o -name 'oom-*' \) | wc -l)
  [ "$rc" -ne 0 ] && [ "$n" -eq 0 ] && n="?(rc=$rc)"
  printf '%-16s %10s %8s %10s  %s\n' "$a" "${ejec:-?}" "$((fin - inicio))" "$n" "$registro"
  [ "$n" = 0 ] || total=$((total + 1))
done
[ "$total" -eq 0 ] || { echo "Arneses con hallazgos: $total (ver los registros)"; exit 1; }
