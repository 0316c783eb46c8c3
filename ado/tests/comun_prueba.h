#pragma once
// Shared by the live suites: where the test databases are and how to wait
// for asynchronous work the way callers do (polling State, letting events run).

#include <ado/connection.h>
#include <ado/recordset.h>
#include <plataforma/eventos.h>

#include <gtest/gtest.h>

#include <QString>
#include <QStringList>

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

// The two providers a MySQL engine string can open: the native one (the
// default) or the ODBC driver, chosen as an administrator would, by the
// override file. The ODBC runs of the MariaDB suites set the same file in
// VOX9_ADO_PROVEEDORES for the whole process.
enum class Proveedor { Nativo, Odbc };
inline const char* nombre(Proveedor p) { return p == Proveedor::Nativo ? "nativo" : "odbc"; }
inline QString ficheroOdbcMariaDb()
{
    return QStringLiteral(VOX9_RAIZ_FUENTES "/ado/tests/odbc-mariadb.conf");
}
// Opens `con` on `cadena` through provider `p`, whatever the process has set.
inline void abreCon(ado::Connection& con, const QString& cadena, Proveedor p, int opciones = -1)
{
    const QByteArray antes = qgetenv("VOX9_ADO_PROVEEDORES");
    const bool habia = qEnvironmentVariableIsSet("VOX9_ADO_PROVEEDORES");
    if (p == Proveedor::Odbc) qputenv("VOX9_ADO_PROVEEDORES", ficheroOdbcMariaDb().toLocal8Bit());
    else qunsetenv("VOX9_ADO_PROVEEDORES");
    auto repon = [&] {
        if (habia) qputenv("VOX9_ADO_PROVEEDORES", antes);
        else qunsetenv("VOX9_ADO_PROVEEDORES");
    };
    try {
        con.Open(cadena, {}, {}, opciones);
    } catch (...) {
        repon();
        throw;
    }
    repon();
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

// The statements a connection keeps prepared for Update (the same INSERT or
// UPDATE text run row after row) must follow the table they write to: after a
// failure, after the table is dropped and made again with its columns in
// another order (by another connection, so this one is not told), and after a
// reconnection. `abre` opens a connection to the database under test.
inline void compruebaSentenciasGuardadas(const std::function<void(ado::Connection&)>& abre)
{
    using ado::Recordset;
    using plataforma::Variant;
    ado::Connection con, otra;
    abre(con);
    abre(otra);
    auto ddl = [&](const QString& sql) { otra.Execute(sql, nullptr, ado::adExecuteNoRecords); };
    ddl(QStringLiteral("DROP TABLE IF EXISTS tPreparadas"));
    ddl(QStringLiteral("CREATE TABLE tPreparadas (a INT NOT NULL PRIMARY KEY, b VARCHAR(20), d LONGBLOB)"));
    auto inserta = [&](int a) {
        Recordset rs;
        rs.Open(QStringLiteral("SELECT a,b,d FROM tPreparadas WHERE a=-1"), con, ado::adOpenForwardOnly,
                ado::adLockOptimistic);
        rs.AddNew();
        rs.Fields().Item(QStringLiteral("a")).setValue(Variant(int32_t(a)));
        rs.Fields().Item(QStringLiteral("b")).setValue(Variant(QStringLiteral("fila %1").arg(a)));
        rs.Fields().Item(QStringLiteral("d")).setValue(Variant(bloque(a, 1000 + a)));
        rs.Update();
    };
    auto cambia = [&](int a, const QString& b) {
        Recordset rs;
        rs.Open(QStringLiteral("SELECT a,b FROM tPreparadas WHERE a=%1").arg(a), con, ado::adOpenForwardOnly,
                ado::adLockOptimistic);
        ASSERT_FALSE(rs.Eof());
        rs.Fields().Item(QStringLiteral("b")).setValue(Variant(b));
        rs.Update();
    };
    // Every row as the table holds it: "a|b|first byte of d|size of d".
    auto filas = [&] {
        QStringList r;
        auto rs = con.Execute(QStringLiteral("SELECT a,b,d FROM tPreparadas ORDER BY a"));
        for (; !rs->Eof(); rs->MoveNext()) {
            const QByteArray d = rs->Fields().Item(2).Value().aBytes();
            const int a = rs->Fields().Item(0).Value().aEntero32();
            EXPECT_EQ(d, bloque(a, 1000 + a)) << a;
            r << QStringLiteral("%1|%2|%3").arg(a).arg(rs->Fields().Item(1).Value().aTextoONulo()).arg(d.size());
        }
        return r.join(' ');
    };

    inserta(1);
    inserta(2);
    EXPECT_THROW(inserta(2), ado::Error);  // duplicate key: the kept statement is dropped...
    inserta(3);                             // ...and prepared again
    cambia(1, QStringLiteral("uno"));
    cambia(3, QStringLiteral("tres"));
    EXPECT_EQ(filas(), QStringLiteral("1|uno|1001 2|fila 2|1002 3|tres|1003"));

    ddl(QStringLiteral("DROP TABLE tPreparadas"));
    ddl(QStringLiteral("CREATE TABLE tPreparadas (z INT, d LONGBLOB, b VARCHAR(20), a INT NOT NULL PRIMARY KEY)"));
    inserta(4);
    inserta(5);
    cambia(5, QStringLiteral("cinco"));
    EXPECT_EQ(filas(), QStringLiteral("4|fila 4|1004 5|cinco|1005"));
    auto z = con.Execute(QStringLiteral("SELECT COUNT(*) FROM tPreparadas WHERE z IS NULL"));
    EXPECT_EQ(z->Fields().Item(0).Value().aEntero32(), 2);

    con.Close();
    abre(con);
    inserta(6);
    cambia(4, QStringLiteral("cuatro"));
    EXPECT_EQ(filas(), QStringLiteral("4|cuatro|1004 5|cinco|1005 6|fila 6|1006"));
    ddl(QStringLiteral("DROP TABLE tPreparadas"));
}

}  // namespace prueba
