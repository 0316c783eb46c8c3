#pragma once
// Connection strings: what the caller wrote, turned into what a provider opens.
//
//   Provider=SQLite;Data Source=<file>[;Mode=Read]   the SQLite library, directly
//   Driver={...};... or DSN=...;...                  ODBC, passed through unchanged
//   Provider=MSDASQL;...                             ODBC, the Provider key dropped
//   Provider=<an OLE DB provider>;...                ODBC, through the provider map
//   Driver={mySQL|MariaDB|...MySQL...};...          the native MariaDB/MySQL provider
//                                                    (the override file can send it to ODBC)
//
// The provider map (provider name -> ODBC driver) has built-in defaults that an
// administrator can override in a small file; see README.md for where it is
// looked for and for the key table of each provider family.

#include <ado/ado_export.h>

#include <QString>

#include <utility>
#include <vector>

namespace ado {

struct CadenaTraducida {
    enum class Clase { Sqlite, Odbc, MariaDb };
    Clase clase = Clase::Odbc;
    QString cadenaOdbc;         // Odbc: the string given to the driver manager; MariaDb: its keys
    QString fichero;            // Sqlite: the database file
    bool soloLectura = false;   // Sqlite: "Mode=Read"
    QString fuenteDatos;        // the "Data Source" property as the caller gave it
    QString proveedor;          // the provider named by the caller; empty for an ODBC string
    QString controlador;        // the ODBC driver the provider mapped to
    int tiempoConexion = -1;    // "Connect Timeout" in seconds, -1 when not given
};

// Throws ado::Error (proveedorNoEncontrado, or argumentoNoValido for a string
// that cannot be read).
ADO_EXPORT CadenaTraducida traduceCadena(const QString& cadena);

// Splits "a=b; c = d ;..." into trimmed pairs, honouring {..}, ".." and '..'
// quoting of values. Keys keep their case; callers compare them without it.
ADO_EXPORT std::vector<std::pair<QString, QString>> partesCadena(const QString& cadena);

// The override file in effect (empty when none was found), for messages.
ADO_EXPORT QString ficheroProveedores();

// The string as a trace may show it: every password value (Password, PWD)
// written "***", whatever its quoting; a string that cannot be read is not
// shown at all.
QString cadenaSinClaves(const QString& cadena);

// A value inside braces as ODBC reads it ("{" + value + "}", every "}"
// written "}}"): nothing in the value can close the braces and add keys.
ADO_EXPORT QString entreLlaves(const QString& valor);

// A value placed in a connection string as its syntax allows: as it is when
// it holds nothing the syntax reads, otherwise in braces (see entreLlaves),
// so that a ";" or "=" inside a password cannot end it or add keys.
ADO_EXPORT QString valorCadena(const QString& valor);

}  // namespace ado
