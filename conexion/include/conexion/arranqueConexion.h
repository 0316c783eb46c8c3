#pragma once
// The connection bootstrap files kept beside the programs, read by the
// aConexion members estableceConexion and solicitaConexion:
//
//   conex.cfg       one line: the folder of the Access database, ending "\"
//   bdstart.cfg     the list of SQL Server connections the user picks from
//   respaldobd.cfg  a backup database: servidor,baseDatos,login,clave,puerto
//
// All are Windows-1252 text. This header holds what is pure text work: the
// entries of bdstart.cfg and the connection strings built from them.

#include <conexion/conexion_export.h>

#include <QString>
#include <QStringList>

#include <cstdint>
#include <vector>

// One connection of bdstart.cfg.
struct EntradaConexion {
    QString nombre;         // the text after "!" (entry 0 has none)
    QString refCliente;     // not empty: the server is looked up in the central directory
    QString provider;
    QString servidor;       // "dinamico:CLIENTE": looked up in the central directory as well
    QString login;
    QString password;       // clear text ("password=", or "clave=" unscrambled)
    QString baseDatos;
    QString puerto;         // text, may be empty
    bool encriptado = false;
    bool servidorRemoto = false;  // kept, no effect on the connection
    int32_t packetSize = 0;       // kept, no effect on the connection
};

// The entries of bdstart.cfg's lines: element 0 is entry 0 (the lines before
// the first "!" line), then one per "!" line in file order. Keys are compared
// without regard to case; a value is the text after the first "=" to the end
// of the line, so a password may hold "=". A line with a recognised key and
// no "=" is ignored and described in `avisos` (also in the debug output).
CONEXION_EXPORT std::vector<EntradaConexion> leeBdstart(const QStringList& lineas, QStringList* avisos = nullptr);

// The connection string of an entry (its provider, or "SQLOLEDB.1"; its
// database, or "vox9"; the port after the server when there is one).
CONEXION_EXPORT QString cadenaEntradaConexion(const EntradaConexion& e);

// The central directory's built-in connection string; `servidor` is the
// directory's address as servidorCentral() gives it ("host" or "host,port",
// 1433 when no port is given), `puesto` this workstation's name.
CONEXION_EXPORT QString cadenaDirectorioCentral(const QString& servidor, const QString& puesto);

// respaldobd.cfg's first line: its fields over the entry's server, database,
// login, password (unscrambled) and port. False when the line has fewer than
// five fields (the entry is then left as it was).
CONEXION_EXPORT bool aplicaRespaldo(const QString& linea, EntradaConexion& e);
