#pragma once
// What the live tests of the connection class share: a SQLite file in a
// temporary folder, and the MariaDB test server described by the services'
// variables (scripts/servicios.sh entorno). Without those variables the
// MariaDB tests are skipped; with VOX9_SERVICIOS=1 an unreachable server is
// a failure.

#include <conexion/aConexion.h>

#include <gtest/gtest.h>

#include <QTemporaryDir>

inline QString variable(const char* nombre)
{
    return QString::fromLocal8Bit(qgetenv(nombre));
}

inline bool hayServicios()
{
    return variable("VOX9_SERVICIOS") == QLatin1String("1");
}

// Type 2 through the "mySQL" ODBC driver, five settings as the launcher gives them.
inline bool ajustaMariaDB(aConexion& c)
{
    if (variable("VOX9_MARIADB_SERVIDOR").isEmpty())
        return false;
    c.tipoConexion(2);
    c.servidor(variable("VOX9_MARIADB_SERVIDOR"));
    c.puerto(variable("VOX9_MARIADB_PUERTO").toInt());
    c.baseDatos(variable("VOX9_MARIADB_BASE"));
    c.login(variable("VOX9_MARIADB_USUARIO"));
    c.Password(variable("VOX9_MARIADB_CLAVE"));
    return true;
}

#define EXIGE_MARIADB(c)                                                                   \
    do {                                                                                   \
        if (!ajustaMariaDB(c)) {                                                           \
            if (hayServicios())                                                            \
                FAIL() << "faltan las variables VOX9_MARIADB_*";                           \
            GTEST_SKIP() << "sin servidor MariaDB de pruebas (scripts/servicios.sh entorno)"; \
        }                                                                                  \
    } while (0)

inline void ajustaSqlite(aConexion& c, const QTemporaryDir& dir, const QString& fichero = QStringLiteral("prueba.db"))
{
    c.tipoConexion(4);
    c.directorioBD(dir.path());
    c.baseDatos(fichero);
}

// A database of the test's own on the MariaDB server, created empty, so that
// tests running at the same time never share tables. The name comes from the
// running test.
inline QString baseDePrueba()
{
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    QString nombre = QStringLiteral("vox9_") + QString::fromLatin1(info->test_suite_name()) + QLatin1Char('_') +
                     QString::fromLatin1(info->name());
    nombre = nombre.toLower();
    for (QChar& ch : nombre)
        if (!ch.isLetterOrNumber())
            ch = QLatin1Char('_');
    return nombre.left(64);
}

inline bool ajustaMariaDBPropia(aConexion& c)
{
    aConexion raiz;
    if (!ajustaMariaDB(raiz))
        return false;
    raiz.conecta(true);
    if (!raiz.conexionAbierta())
        return false;
    const QString base = baseDePrueba();
    raiz.executeNR(QStringLiteral("DROP DATABASE IF EXISTS ") + base);
    raiz.executeNR(QStringLiteral("CREATE DATABASE ") + base);
    ajustaMariaDB(c);
    c.baseDatos(base);
    return true;
}

#define EXIGE_MARIADB_PROPIA(c)                                                            \
    do {                                                                                   \
        if (!ajustaMariaDBPropia(c)) {                                                     \
            if (hayServicios())                                                            \
                FAIL() << "el servidor MariaDB de pruebas no responde";                    \
            GTEST_SKIP() << "sin servidor MariaDB de pruebas (scripts/servicios.sh entorno)"; \
        }                                                                                  \
    } while (0)
