// dervanto against a MariaDB server that stops answering in the middle of a
// 128 MiB fetch (SIGSTOP: the sockets stay open and nothing comes back, as a
// dead network looks). The fetch must end like any failed fetch: exit code 1,
// the error on the terminal, the old local file untouched and nothing else
// left, within the client's read time-out and the window's pause.
//
// The server is the test's own (frozen here, never the shared one). The
// programs run as the user runs them; the test lowers the statement time-out
// they connect with to 3 s (VOX9_PRUEBA_TIEMPO_COMANDO), so the read
// time-out is 3 + 10 s instead of 60 + 10 s.

#include "servidorPropio.h"

#include <plataforma/eventos.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>

namespace {

constexpr int kTiempoComando = 3;
constexpr int kEsperaLectura = kTiempoComando + 10;  // the data layer's margin
constexpr int kPausaFallo = 5;                       // the window shows the error this long

QProcessEnvironment entornoPrueba()
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("VOX9_PRUEBA_TIEMPO_COMANDO"), QString::number(kTiempoComando));
    return env;
}

// Bytes of every value, in 1 MiB pieces.
bool escribeAleatorio(const QString& ruta, qint64 megas)
{
    QFile f(ruta);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    QByteArray trozo(1024 * 1024, Qt::Uninitialized);
    for (qint64 i = 0; i < megas; ++i) {
        QRandomGenerator::global()->fillRange(reinterpret_cast<quint32*>(trozo.data()), trozo.size() / 4);
        if (f.write(trozo) != trozo.size())
            return false;
    }
    return true;
}



}  // namespace

TEST(ServidorCongelado, DescargaTerminaConErrorYConservaElFichero)
{
    prueba::ServidorPropio srv;
    EXIGE_SERVIDOR_PROPIO(srv);
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString origen = dir.filePath(QStringLiteral("vox9.exe"));
    ASSERT_TRUE(escribeAleatorio(origen, 128));

    // The administrator puts the file into the store.
    const QString conexion = QStringLiteral("2,,|%1,%2,%3,%4,%5")
                                 .arg(srv.servidor(), srv.base(), srv.usuario(), srv.clave())
                                 .arg(srv.puerto());
    for (const QStringList& orden : {QStringList{QStringLiteral("crea-tablas")},
                                     QStringList{QStringLiteral("sube"), origen, QString()}}) {
        QProcess almacen;
        almacen.setProcessEnvironment(entornoPrueba());
        almacen.setProcessChannelMode(QProcess::MergedChannels);
        almacen.start(QStringLiteral(ALMACEN_EXE), QStringList{conexion} + orden);
        ASSERT_TRUE(almacen.waitForFinished(300000));
        ASSERT_EQ(almacen.exitCode(), 0) << almacen.readAll().toStdString();
    }

    // The workstation: its launcher and, beside it, the old file it keeps
    // (the five-parameter line of a MySQL store fetches vox9.exe there).
    const QString puesto = dir.filePath(QStringLiteral("puesto"));
    ASSERT_TRUE(QDir().mkpath(puesto));
    ASSERT_TRUE(QFile::copy(QStringLiteral(DERVANTO_EXE), puesto + QStringLiteral("/dervanto")));
    QFile::setPermissions(puesto + QStringLiteral("/dervanto"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const QByteArray viejo("la versión anterior, que debe quedar tal cual");
    {
        QFile f(puesto + QStringLiteral("/vox9.exe"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(viejo);
    }

    QProcess dervanto;
    dervanto.setProcessEnvironment(entornoPrueba());
    dervanto.setWorkingDirectory(puesto);
    dervanto.start(puesto + QStringLiteral("/dervanto"), {conexion});
    ASSERT_TRUE(dervanto.waitForStarted());

    // Frozen once the blocks are coming (the fetch takes seconds here; the
    // temporary file has no name to watch while it is written).
    QElapsedTimer reloj;
    reloj.start();
    QByteArray salida;
    while (!salida.contains("Obteniendo fichero: vox9.exe") && dervanto.state() == QProcess::Running &&
           reloj.elapsed() < 120000) {
        dervanto.waitForReadyRead(20);
        salida += dervanto.readAllStandardError();
    }
    dervanto.waitForFinished(300);
    ASSERT_EQ(dervanto.state(), QProcess::Running) << "la descarga terminó antes de congelar el servidor:\n"
                                                   << salida.toStdString();
    srv.congela();
    reloj.restart();

    const bool terminado = dervanto.waitForFinished((kEsperaLectura + kPausaFallo + 30) * 1000);
    const qint64 transcurrido = reloj.elapsed();
    srv.descongela();
    if (!terminado) {
        dervanto.kill();
        dervanto.waitForFinished();
        FAIL() << "dervanto no terminó con el servidor congelado";
    }
    const QString errores = QString::fromLocal8Bit(salida + dervanto.readAllStandardError());
    EXPECT_EQ(dervanto.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(dervanto.exitCode(), 1) << errores.toStdString();
    // The read time-out, the pause that shows the error, a few seconds.
    EXPECT_LT(transcurrido, (kEsperaLectura + kPausaFallo + 5) * 1000);
    EXPECT_TRUE(errores.contains(QStringLiteral("ERROR: Error bajando fichero:  Tiempo de espera agotado: "
                                                "el servidor no respondió en %1 s.")
                                     .arg(kEsperaLectura)))
        << errores.toStdString();
    QFile f(puesto + QStringLiteral("/vox9.exe"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), viejo);
    // Nothing else left behind.
    EXPECT_EQ(QDir(puesto).entryList(QDir::Files | QDir::Hidden, QDir::Name),
              QStringList({QStringLiteral("dervanto"), QStringLiteral("dervanto.ini"), QStringLiteral("vox9.exe")}));
}
