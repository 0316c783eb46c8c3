#pragma once
// A central directory database for the tests: the tables and columns the
// host form's lookup and solicitaConexion read, on SQLite or MariaDB.
//
// Clients: 7 "O'Brien" (key "k1") with the application "Vox 9" in a MySQL
// database and "Sin ejecutable" in an Oracle one; 8 "otro" (key "k2").

#include <conexion/aConexion.h>

inline void creaDirectorio(aConexion& c, bool servidorNulo = false)
{
    const char* sentencias[] = {
        "CREATE TABLE tClientesV9 (codCliente INT PRIMARY KEY, refCliente VARCHAR(50), claveInstalacion VARCHAR(50))",
        "CREATE TABLE tBasesDatos (codBaseDatos INT PRIMARY KEY, codCliente INT, tipoConexion INT, provider VARCHAR(50),"
        " sid VARCHAR(50), servidor VARCHAR(100), servidorLocal VARCHAR(100), baseDatos VARCHAR(64),"
        " login VARCHAR(50), Password VARCHAR(50), puerto VARCHAR(10), ipDinamica INT)",
        "CREATE TABLE tAplicacionBaseDatos (codBaseDatos INT, codAplicacion INT)",
        "CREATE TABLE tAplicaciones (codAplicacion INT PRIMARY KEY, aplicacion VARCHAR(50), ejecutable VARCHAR(50),"
        " productName VARCHAR(50), respaldo INT)",
        "CREATE TABLE tIPs (cliente VARCHAR(50), ip VARCHAR(50))",
        "INSERT INTO tClientesV9 VALUES (7, 'O''Brien', 'k1')",
        "INSERT INTO tClientesV9 VALUES (8, 'otro', 'k2')",
        "INSERT INTO tAplicaciones VALUES (3, 'Vox 9', 'vox9.exe', 'Vox9', 0)",
        "INSERT INTO tAplicaciones VALUES (4, 'Sin ejecutable', NULL, 'X', 0)",
        "INSERT INTO tAplicacionBaseDatos VALUES (21, 3)",
        "INSERT INTO tAplicacionBaseDatos VALUES (22, 4)",
        "INSERT INTO tBasesDatos VALUES (22, 7, 3, 'OraOLEDB.Oracle', 'ORCL', 'ora', NULL, 'o', 'u', NULL, NULL, 0)",
    };
    for (const char* s : sentencias)
        c.executeNR(QString::fromUtf8(s));
    c.executeNR(QStringLiteral("INSERT INTO tBasesDatos VALUES (21, 7, 2, NULL, NULL, %1, 'srv-local', 'gestion',"
                               " 'ana', 'p=1;x', '3307', 0)")
                    .arg(servidorNulo ? QStringLiteral("NULL") : QStringLiteral("'srv.remoto.es'")));
}
