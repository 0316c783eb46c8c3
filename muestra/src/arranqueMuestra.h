#pragma once
// How the sample application reaches its database: the settings line of the
// dervanto.ini beside it, read as the launcher reads it (the password stored
// scrambled), the connection opened with it, and the connection's row in the
// registry (tConexiones).

#include <conexion/aConexion.h>
#include <conexion/ajustesConexion.h>

#include <QLoggingCategory>
#include <QString>

Q_DECLARE_LOGGING_CATEGORY(lcMuestra)

// dervanto.ini in the program's own folder.
QString ficheroIniMuestra();

// The connection settings the file holds; false with the Spanish reason in
// `error` when the file is missing, unreadable or holds no usable line.
bool leeAjustesMuestra(const QString& ficheroIni, AjustesConexion& ajustes, QString& error);

// Opens `c` with the settings; false with the Spanish reason in `error`.
bool conectaMuestra(aConexion& c, const AjustesConexion& ajustes, QString& error);

// Registers the connection in tConexiones as this program. A failure (no
// registry in that database, a database error) is traced and otherwise
// ignored: the application works without its row.
bool registraMuestra(aConexion& c);
