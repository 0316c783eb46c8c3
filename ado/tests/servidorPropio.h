#pragma once
// A MariaDB server of the test's own, for tests that freeze the server
// (SIGSTOP, as a dead network looks) or change its global settings: the
// server the other suites share must never see either. It gets its own data
// folder and a free port, is started with scripts/servicios.sh (the same
// database, user and password as the shared one) and is stopped, thawed
// first, when the object goes.
//
// Without mariadbd the tests that need it are skipped; with VOX9_SERVICIOS=1
// a server that does not start is a failure (EXIGE_SERVIDOR_PROPIO).

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QString>
#include <QTemporaryDir>

#ifndef _WIN32
#include <arpa/inet.h>
#include <csignal>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#endif

namespace prueba {

class ServidorPropio {
public:
    ServidorPropio()
    {
#ifdef _WIN32
        motivo_ = QStringLiteral("el servidor propio de las pruebas necesita POSIX");
#else
        if (QStandardPaths::findExecutable(QStringLiteral("mariadbd")).isEmpty()
            && !QFile::exists(QStringLiteral("/usr/sbin/mariadbd"))) {
            motivo_ = QStringLiteral("no está mariadbd");
            return;
        }
        if (!dir_.isValid()) {
            motivo_ = QStringLiteral("no se pudo crear la carpeta del servidor");
            return;
        }
        // The port may be taken between the look and the start: another one then.
        for (int intento = 0; intento < 3 && !arrancado_; ++intento) {
            puerto_ = puertoLibre();
            QString salida;
            // "mariadb" on its own line: this run started it (a server that
            // already answered on the port would have been reused).
            arrancado_ = servicios(QStringLiteral("arranca"), &salida) &&
                         salida.split(QLatin1Char('\n')).contains(QStringLiteral("mariadb"));
            // Two tests that picked the same port at the same moment: the
            // second server could not listen and died, and the port answered
            // with the first one's. Only a server of our own that is alive
            // counts, or freezing it would freeze nothing.
            if (arrancado_ && !vivo()) {
                salida += QStringLiteral("\n(el servidor de esta prueba no sigue vivo: el puerto era de otro)");
                arrancado_ = false;
            }
            if (!arrancado_) {
                motivo_ = QStringLiteral("MariaDB propio no arrancó: ") + salida;
                servicios(QStringLiteral("para"));
            }
        }
#endif
    }
    ~ServidorPropio()
    {
        if (!arrancado_) return;
        descongela();
        servicios(QStringLiteral("para"));
    }
    ServidorPropio(const ServidorPropio&) = delete;
    ServidorPropio& operator=(const ServidorPropio&) = delete;

    bool arrancado() const { return arrancado_; }
    const QString& motivo() const { return motivo_; }
    int puerto() const { return puerto_; }
    QString servidor() const { return QStringLiteral("127.0.0.1"); }
    QString base() const { return QStringLiteral("vox9prueba"); }
    QString usuario() const { return QStringLiteral("vox9"); }
    QString clave() const { return QStringLiteral("vox9clave"); }
    QString cadenaOdbc() const
    {
        return QStringLiteral("Driver={MariaDB};Server=%1;Port=%2;Database=%3;Uid=%4;Pwd=%5;Option=3")
            .arg(servidor())
            .arg(puerto_)
            .arg(base(), usuario(), clave());
    }

    // The server stops answering (its sockets stay open), and answers again.
    void congela() { señal(true); }
    void descongela() { señal(false); }

private:
#ifndef _WIN32
    // A port below 32768 (the classic settings carry it in 16 bits) that
    // nothing listens on now.
    static int puertoLibre()
    {
        for (int intento = 0; intento < 50; ++intento) {
            const int p = 20000 + int(QRandomGenerator::global()->bounded(12000));
            const int s = ::socket(AF_INET, SOCK_STREAM, 0);
            sockaddr_in a{};
            a.sin_family = AF_INET;
            a.sin_port = htons(uint16_t(p));
            a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            const bool libre = ::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
            ::close(s);
            if (libre) return p;
        }
        return 0;
    }
#endif

    // The server this object started is running (its pid file names a live process).
    bool vivo()
    {
#ifndef _WIN32
        QFile f(dir_.filePath(QStringLiteral("mariadb.pid")));
        if (!f.open(QIODevice::ReadOnly)) return false;
        const qint64 pid = f.readAll().trimmed().toLongLong();
        return pid > 0 && ::kill(pid_t(pid), 0) == 0;
#else
        return true;
#endif
    }

    // Frozen means silent: a new connection to the port gets no greeting (a
    // live server sends one at once). Waited for, so that no statement is
    // timed before the server has really stopped.
    bool callado() const
    {
#ifndef _WIN32
        const int s = ::socket(AF_INET, SOCK_STREAM, 0);
        if (s < 0) return false;
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(uint16_t(puerto_));
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bool silencio = false;
        if (::connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0) {
            pollfd p{s, POLLIN, 0};
            silencio = ::poll(&p, 1, 300) == 0;
        }
        ::close(s);
        return silencio;
#else
        return true;
#endif
    }

    void señal(bool parar)
    {
#ifndef _WIN32
        QFile f(dir_.filePath(QStringLiteral("mariadb.pid")));
        if (arrancado_ && f.open(QIODevice::ReadOnly)) {
            const qint64 pid = f.readAll().trimmed().toLongLong();
            if (pid > 0 && ::kill(pid_t(pid), parar ? SIGSTOP : SIGCONT) == 0 && parar) {
                for (int intento = 0; intento < 20 && !callado(); ++intento)
                    ::usleep(100000);
            }
        }
#else
        (void)parar;
#endif
    }

    bool servicios(const QString& orden, QString* salida = nullptr)
    {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("VOX9_SERVICIOS_DIR"), dir_.path());
        env.insert(QStringLiteral("VOX9_MARIADB_PUERTO"), QString::number(puerto_));
        p.setProcessEnvironment(env);
        p.setProcessChannelMode(QProcess::MergedChannels);
        p.start(QStringLiteral("bash"), {QStringLiteral(VOX9_RAIZ_FUENTES "/scripts/servicios.sh"), orden,
                                         QStringLiteral("mariadb")});
        const bool bien = p.waitForFinished(180000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
        if (salida) *salida = QString::fromLocal8Bit(p.readAll());
        return bien;
    }

    QTemporaryDir dir_;
    int puerto_ = 0;
    bool arrancado_ = false;
    QString motivo_;
};

}  // namespace prueba

#define EXIGE_SERVIDOR_PROPIO(srv)                                                 \
    do {                                                                           \
        if (!(srv).arrancado()) {                                                  \
            if (qgetenv("VOX9_SERVICIOS") == "1")                                  \
                FAIL() << (srv).motivo().toStdString();                            \
            GTEST_SKIP() << (srv).motivo().toStdString();                          \
        }                                                                          \
    } while (0)
