#!/usr/bin/env bash
# Installs what the build, the tests and the programs need, only when it is missing,
# and registers the ODBC drivers. Safe to run again: a second run changes nothing.
set -euo pipefail

PAQUETES=(
  build-essential cmake ninja-build ccache pkg-config file dpkg-dev
  qt6-base-dev libgl-dev qt6-qpa-plugins qt6-translations-l10n
  unixodbc unixodbc-dev odbc-mariadb tdsodbc
  libsqlite3-dev sqlite3 libzstd-dev zstd libmariadb-dev
  libgtest-dev libgmock-dev googletest libbenchmark-dev
  mariadb-server mariadb-client
  cups cups-client cups-bsd printer-driver-cups-pdf poppler-utils
  fonts-liberation fontconfig
)

faltan=()
for p in "${PAQUETES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    faltan+=("$p")
  fi
done

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi

if [ ${#faltan[@]} -gt 0 ]; then
  echo "preparar: instalando ${faltan[*]}"
  export DEBIAN_FRONTEND=noninteractive
  # Package scripts cannot start services here (no init system); the test
  # scripts start what they need themselves.
  if [ ! -e /usr/sbin/policy-rc.d ]; then
    printf '#!/bin/sh\nexit 101\n' | $SUDO tee /usr/sbin/policy-rc.d >/dev/null
    $SUDO chmod +x /usr/sbin/policy-rc.d
  fi
  $SUDO apt-get update -qq
  $SUDO apt-get install -y -qq --no-install-recommends "${faltan[@]}" >/dev/null
fi

# ODBC drivers: MariaDB under its own name and under the name the MySQL
# connection string asks for; FreeTDS for SQL Server.
ODBC_DIR=/usr/lib/x86_64-linux-gnu/odbc
[ -d "$ODBC_DIR" ] || ODBC_DIR=$(dirname "$(find /usr/lib -name libmaodbc.so 2>/dev/null | head -n1)")
registra_driver() {
  local nombre=$1 lib=$2 descripcion=$3
  if ! odbcinst -q -d -n "$nombre" >/dev/null 2>&1; then
    local f
    f=$(mktemp)
    printf '[%s]\nDescription=%s\nDriver=%s\nSetup=%s\nUsageCount=1\n' \
      "$nombre" "$descripcion" "$ODBC_DIR/$lib" "$ODBC_DIR/$lib" >"$f"
    $SUDO odbcinst -i -d -f "$f" >/dev/null
    rm -f "$f"
  fi
}
registra_driver MariaDB libmaodbc.so "MariaDB Connector/ODBC"
registra_driver mySQL libmaodbc.so "MariaDB Connector/ODBC (MySQL)"
registra_driver FreeTDS libtdsodbc.so "FreeTDS (SQL Server)"
echo "preparar: listo"
