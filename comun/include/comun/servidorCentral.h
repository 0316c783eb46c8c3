#pragma once
// The address of the maker's central directory database, where a new
// workstation fetches its connection from a client reference and an
// installation key. An administrator changes it without rebuilding; the
// first source that gives a usable value wins:
//
//   1. the environment variable VOX9_SERVIDOR_CENTRAL;
//   2. the key servidorCentral= in vox9.conf beside the programs;
//   3. the same key in the system-wide vox9.conf (/etc/vox9/vox9.conf;
//      on Windows %ProgramData%\vox9\vox9.conf);
//   4. directorio.vox9.es.
//
// The value is "host" or "host,port" (the SQL Server form; without a port the
// directory is reached on 1433). It is trimmed; a value with control
// characters, blanks inside, or a character that would change the connection
// string (; = { } ' ") or a port that is not a whole number from 1 to 65535
// is refused with a warning in the debug output, and the next source is used.

#include <comun/comun_export.h>

#include <QString>
#include <QStringList>

inline const QString kServidorCentralPorDefecto = QStringLiteral("directorio.vox9.es");

COMUN_EXPORT QString servidorCentral();

// The same, reading the environment and then the given settings files in
// order (what servidorCentral() uses: ficherosConfiguracionVox9()).
COMUN_EXPORT QString servidorCentral(const QStringList& ficheros);
COMUN_EXPORT QStringList ficherosConfiguracionVox9();

// Why a value cannot be the directory's address, in Spanish; empty when it can.
COMUN_EXPORT QString motivoServidorCentralNoValido(const QString& valor);

// The host and the port of an address "host[,port]" already accepted.
struct DireccionServidor {
    QString anfitrion;
    int puerto = 1433;
};
COMUN_EXPORT DireccionServidor separaServidorCentral(const QString& valor);
