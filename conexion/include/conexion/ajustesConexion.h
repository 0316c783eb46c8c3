#pragma once
// The settings of a connection that choose its engine and make its
// connection string: one value that a caller fills (from a settings line, a
// form, a file) and hands to aConexion::ajustes, and that the engine reads
// when it writes the string.

#include <QString>

#include <cstdint>

struct AjustesConexion {
    int32_t tipoConexion = 0;         // 0 Access, 1 SQL Server, 2 MySQL, 3 Oracle, 4 SQLite
    QString provider;
    QString servidor;
    QString baseDatos;
    QString login;
    QString password;
    int32_t puerto = 0;               // the whole port, 0 to 65535
    QString sid;                      // Oracle service name
    QString driver;                   // MySQL ODBC driver; empty means "mySQL"
    QString directorioBD;             // already through carpetaBaseDatos
    QString lenguajeConexion = QStringLiteral("spanish");
    bool conexionEncriptada = false;  // SQL Server
    bool servidorRemoto = false;      // SQL Server
};
