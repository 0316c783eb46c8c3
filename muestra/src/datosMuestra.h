#pragma once
// The sample application's tables and rows, created through the connection
// class so that they suit whatever engine holds them:
//
//   tProvincias (codProvincia, Provincia)
//   tClientes   (codCliente, Nombre, Ciudad, Telefono, codProvincia, Credito,
//                Activo, Alta, Foto)        Foto: the customer's photo, PNG
//   tConexiones the connection registry the program signs itself into
//
// A table that exists is left as it is, rows and all: preparing the data
// twice, or on a database that already has them, changes nothing.

#include <conexion/aConexion.h>

#include <QByteArray>
#include <QString>
#include <QStringList>

// The fixed-width layout "Importar" reads: code, name, city, telephone and
// province, one customer a line.
inline const QString kDefinicionImportacion = QStringLiteral("1-6:7-46:47-76:77-91:92-93");

struct ResultadoPreparacion {
    QStringList creadas;   // tables created now
    int provincias = 0;    // rows added
    int clientes = 0;
};

// Raises plataforma::Error when the database refuses a statement.
ResultadoPreparacion preparaDatos(aConexion& c);

// A small photo for a customer (PNG): the initials on a coloured disc.
QByteArray fotoCliente(const QString& nombre);
