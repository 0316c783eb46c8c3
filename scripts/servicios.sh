#!/usr/bin/env bash
# The test services: a MariaDB server on 127.0.0.1 (own port, throwaway data
# folder, own socket and pid file, a test database and user) and CUPS with a
# PDF queue as the default printer.
#
#   scripts/servicios.sh arranca [nombres] start those (default: both; what is
#                                         already running is reused); prints the
#                                         names of the ones it started ("mariadb",
#                                         "cups") on stdout
#   scripts/servicios.sh para [nombres]   stop those (default: both)
#   scripts/servicios.sh entorno          print the variables the tests read
#
# The tests find the server through VOX9_MARIADB_* (see `entorno`).
set -euo pipefail

DIR=${VOX9_SERVICIOS_DIR:-/tmp/vox9-servicios}
PUERTO=${VOX9_MARIADB_PUERTO:-13306}  # any TCP port 1-65535: the port travels whole
BASE=${VOX9_MARIADB_BASE:-vox9prueba}
USUARIO=${VOX9_MARIADB_USUARIO:-vox9}
CLAVE=${VOX9_MARIADB_CLAVE:-vox9clave}
SOCKET=$DIR/mariadb.sock

entorno() {
  cat <<EOV
export VOX9_SERVICIOS=1
export VOX9_MARIADB_SERVIDOR=127.0.0.1
export VOX9_MARIADB_PUERTO=$PUERTO
export VOX9_MARIADB_BASE=$BASE
export VOX9_MARIADB_USUARIO=$USUARIO
export VOX9_MARIADB_CLAVE=$CLAVE
export VOX9_MARIADB_SOCKET=$SOCKET
export VOX9_IMPRESORA_PDF=PDF
export VOX9_CARPETA_PDF=${HOME:-/root}/PDF
EOV
}

# Alive when anything answers on the port: a server another run started is
# reused, never started twice (ping succeeds even when access is denied).
mariadb_vivo() {
  mariadb-admin --no-defaults --protocol=tcp -h127.0.0.1 -P"$PUERTO" -u"$USUARIO" -p"$CLAVE" \
    --connect-timeout=2 ping >/dev/null 2>&1
}

mariadb_raiz() {
  mariadb --no-defaults --socket="$SOCKET" -uroot "$@"
}

arranca_mariadb() {
  if mariadb_vivo; then return 0; fi
  INICIADOS+=(mariadb)
  rm -rf "$DIR/mariadb-datos"
  mkdir -p "$DIR/mariadb-datos"
  mariadb-install-db --no-defaults --user="$(id -un)" --datadir="$DIR/mariadb-datos" \
    --auth-root-authentication-method=normal --skip-test-db >"$DIR/mariadb-install.log" 2>&1
  mariadbd --no-defaults --user="$(id -un)" --datadir="$DIR/mariadb-datos" \
    --bind-address=127.0.0.1 --port="$PUERTO" --socket="$SOCKET" \
    --pid-file="$DIR/mariadb.pid" --skip-name-resolve --skip-log-bin \
    --innodb-buffer-pool-size=128M --max-allowed-packet=64M \
    --log-error="$DIR/mariadb.err" >/dev/null 2>&1 &
  for _ in $(seq 1 60); do
    if mariadb_vivo; then break; fi
    sleep 0.5
  done
  if ! mariadb_vivo; then
    echo "servicios: MariaDB no arrancó; últimas líneas de $DIR/mariadb.err:" >&2
    tail -n 20 "$DIR/mariadb.err" >&2 || true
    return 1
  fi
  mariadb_raiz <<EOSQL
CREATE DATABASE IF NOT EXISTS \`$BASE\` CHARACTER SET utf8mb4 COLLATE utf8mb4_general_ci;
CREATE USER IF NOT EXISTS '$USUARIO'@'127.0.0.1' IDENTIFIED BY '$CLAVE';
CREATE USER IF NOT EXISTS '$USUARIO'@'localhost' IDENTIFIED BY '$CLAVE';
GRANT ALL PRIVILEGES ON *.* TO '$USUARIO'@'127.0.0.1' WITH GRANT OPTION;
GRANT ALL PRIVILEGES ON *.* TO '$USUARIO'@'localhost' WITH GRANT OPTION;
FLUSH PRIVILEGES;
EOSQL
}

para_mariadb() {
  if [ -f "$DIR/mariadb.pid" ]; then
    local pid
    pid=$(cat "$DIR/mariadb.pid")
    kill "$pid" 2>/dev/null || true
    for _ in $(seq 1 40); do kill -0 "$pid" 2>/dev/null || break; sleep 0.25; done
    kill -9 "$pid" 2>/dev/null || true
  fi
  rm -rf "$DIR/mariadb-datos" "$DIR/mariadb.pid"
}

cups_vivo() { lpstat -r 2>/dev/null | grep -q "is running"; }

arranca_cups() {
  if ! cups_vivo; then
    INICIADOS+=(cups)
    mkdir -p /run/cups /var/spool/cups-pdf/ANONYMOUS
    /usr/sbin/cupsd -f >/dev/null 2>&1 &
    echo $! >"$DIR/cupsd.pid"
    for _ in $(seq 1 40); do cups_vivo && break; sleep 0.25; done
    cups_vivo || { echo "servicios: CUPS no arrancó" >&2; return 1; }
  fi
  if ! lpstat -p PDF >/dev/null 2>&1; then
    local ppd
    ppd=$(ls /usr/share/ppd/cups-pdf/CUPS-PDF_opt.ppd /usr/share/ppd/cups-pdf/*.ppd 2>/dev/null | head -n1)
    lpadmin -p PDF -E -v cups-pdf:/ -P "$ppd" 2>/dev/null
  fi
  lpadmin -d PDF
  cupsenable PDF 2>/dev/null || true
  cupsaccept PDF 2>/dev/null || true
  mkdir -p "${HOME:-/root}/PDF"
}

para_cups() {
  if [ -f "$DIR/cupsd.pid" ]; then
    local pid
    pid=$(cat "$DIR/cupsd.pid")
    kill "$pid" 2>/dev/null || true
    for _ in $(seq 1 40); do kill -0 "$pid" 2>/dev/null || break; sleep 0.25; done
    kill -9 "$pid" 2>/dev/null || true
  fi
  rm -f "$DIR/cupsd.pid"
}

mkdir -p "$DIR"
INICIADOS=()
case "${1:-}" in
  arranca)
    shift
    nombres=("$@")
    [ ${#nombres[@]} -gt 0 ] || nombres=(mariadb cups)
    for n in "${nombres[@]}"; do
      case "$n" in
        mariadb) arranca_mariadb >&2; echo "servicios: MariaDB en 127.0.0.1:$PUERTO" >&2 ;;
        cups) arranca_cups >&2; echo "servicios: impresora PDF" >&2 ;;
      esac
    done
    echo "${INICIADOS[*]:-}" ;;
  para)
    shift
    nombres=("$@")
    [ ${#nombres[@]} -gt 0 ] || nombres=(cups mariadb)
    for n in "${nombres[@]}"; do
      case "$n" in
        cups) para_cups ;;
        mariadb) para_mariadb ;;
      esac
    done ;;
  entorno) entorno ;;
  *) echo "uso: $0 arranca|para|entorno" >&2; exit 2 ;;
esac
