/*
 * Runs REGSVR32_EXE as a child process against the COMPONENTE_PRUEBA library and checks its exit
 * codes and stderr. The component appends each request to the file named in VOX9_COMPONENTE_MARCA,
 * so that file shows which entry points ran and in what order. QT_QPA_PLATFORM=offscreen lets the
 * tool run without a display.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

namespace {

struct Resultado {
    int codigo;
    QString errores;
};

Resultado regsvr32(const QStringList& args, const QProcessEnvironment& env)
{
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(REGSVR32_EXE), args);
    // A child still running after 30 seconds is reported as code -1 with a fixed text, so the test
    // fails on the code instead of hanging.
    if (!p.waitForFinished(30000))
        return {-1, QStringLiteral("no terminó")};
    return {p.exitCode(), QString::fromLocal8Bit(p.readAllStandardError())};
}

}  // namespace

TEST(Regsvr32, RegistraYDesregistraUnComponente)
{
    QTemporaryDir dir;
    const QString marca = dir.filePath(QStringLiteral("marca"));
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("VOX9_COMPONENTE_MARCA"), marca);
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    const QString lib = QStringLiteral(COMPONENTE_PRUEBA);

    // /s is silent, so the success line naming DllRegisterServer must not appear; the next call,
    // without /s, must print it.
    Resultado r = regsvr32({QStringLiteral("/s"), lib}, env);
    EXPECT_EQ(r.codigo, 0);
    EXPECT_FALSE(r.errores.contains(QStringLiteral("DllRegisterServer"))) << "silent: " << r.errores.toStdString();
    r = regsvr32({lib}, env);
    EXPECT_EQ(r.codigo, 0);
    EXPECT_TRUE(r.errores.contains(QStringLiteral("DllRegisterServer en ") + lib + QStringLiteral(" se realizó correctamente.")))
        << r.errores.toStdString();
    r = regsvr32({QStringLiteral("/u"), QStringLiteral("/s"), lib}, env);
    EXPECT_EQ(r.codigo, 0);
    QFile f(marca);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // Two registrations and one unregistration, appended in the order the three runs made them.
    EXPECT_EQ(f.readAll(), QByteArray("registrado\nregistrado\ndesregistrado\n"));
}

TEST(Regsvr32, FallosConSuCodigoDeSalida)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    // The exit codes are 1 for bad arguments (none at all, or an unknown switch), 3 when the
    // module cannot be loaded, 4 when it lacks the entry points, and 5 when the entry point
    // returns a failure.
    EXPECT_EQ(regsvr32({}, env).codigo, 1);
    EXPECT_EQ(regsvr32({QStringLiteral("/x"), QStringLiteral(COMPONENTE_PRUEBA)}, env).codigo, 1);
    const Resultado falta = regsvr32({QStringLiteral("/no/existe/ctl.ocx")}, env);
    EXPECT_EQ(falta.codigo, 3);
    EXPECT_TRUE(falta.errores.contains(QStringLiteral("No se pudo cargar el módulo \"/no/existe/ctl.ocx\"")));
    // A library without the entry points.
    EXPECT_EQ(regsvr32({QStringLiteral("/s"), QStringLiteral(SIN_ENTRADAS)}, env).codigo, 4);
    // The entry point reports a failure.
    env.insert(QStringLiteral("VOX9_COMPONENTE_FALLA"), QStringLiteral("1"));
    const Resultado fallo = regsvr32({QStringLiteral(COMPONENTE_PRUEBA)}, env);
    EXPECT_EQ(fallo.codigo, 5);
    EXPECT_TRUE(fallo.errores.contains(QStringLiteral("0x80004005"))) << fallo.errores.toStdString();
}
