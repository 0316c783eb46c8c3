#pragma once
// Shared by the live suites: where the test databases are and how to wait
// for asynchronous work the way callers do (polling State, letting events run).

#include <ado/connection.h>
#include <ado/recordset.h>
#include <plataforma/eventos.h>

#include <gtest/gtest.h>

#include <QString>

#include <cstdlib>
#include <functional>

namespace prueba {

// The MariaDB test server's ODBC string, or empty (with the reason) when the
// environment does not name one.
inline QString cadenaMariaDb(QString* motivo = nullptr)
{
    auto env = [](const char* n) { return QString::fromLocal8Bit(qgetenv(n)); };
    if (env("VOX9_MARIADB_SERVIDOR").isEmpty()) {
        if (motivo) *motivo = QStringLiteral("VOX9_MARIADB_SERVIDOR no está definida (scripts/servicios.sh entorno)");
        return {};
    }
    return QStringLiteral("Driver={MariaDB};Server=%1;Port=%2;Database=%3;Uid=%4;Pwd=%5;Option=3")
        .arg(env("VOX9_MARIADB_SERVIDOR"), env("VOX9_MARIADB_PUERTO"), env("VOX9_MARIADB_BASE"),
             env("VOX9_MARIADB_USUARIO"), env("VOX9_MARIADB_CLAVE"));
}

inline bool serviciosObligatorios() { return qgetenv("VOX9_SERVICIOS") == "1"; }

// Polls `sigue` letting events run, for at most `ms`; false on time-out.
inline bool esperaMientras(const std::function<bool()>& sigue, int ms = 10000)
{
    const int64_t fin = plataforma::milisegundosMonotonicos() + ms;
    while (sigue()) {
        if (plataforma::milisegundosMonotonicos() > fin) return false;
        plataforma::dejaCorrerMensajes();
        plataforma::duerme(5);
    }
    plataforma::dejaCorrerMensajes();
    return true;
}

inline QByteArray bloque(int semilla, int n = 10240)
{
    QByteArray b(n, '\0');
    uint32_t x = uint32_t(semilla) * 2654435761u + 1;
    for (int i = 0; i < n; ++i) {
        x = x * 1103515245u + 12345u;
        b[i] = char(x >> 24);  // every byte value, zeros included
    }
    return b;
}

}  // namespace prueba
