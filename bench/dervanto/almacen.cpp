// The file store's transfer speed and memory: upload and fetch of a 64 MiB
// file through cDervanto, against a minimal program that moves the same
// 10240-byte blocks between the file and the database with the engine's own
// C library, in the same run; and the peak memory of a 256 MiB fetch, in a
// process of its own. Fetches are also set against a minimal program that
// replaces its file as safely as the launcher does ("bajada+"), and each
// measure shows this process's processor time beside the wall clock.
//
//   bench_almacen [MiB [veces]]   SQLite, and MariaDB (native provider, then
//                                 ODBC) when VOX9_MARIADB_* are set; each
//                                 measure run `veces` times (5), interleaved
//   bench_almacen memoria <línea> <MiB>   (internal: one fetch, prints its peak RSS)
//
// Run by hand; never a timed test.

#include "cDervanto.h"

#include <plataforma/aplicacion.h>
#include <plataforma/eventos.h>
#include <plataforma/interaccion.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <sqlite3.h>
#ifdef CON_LIBMARIADB
#include <mysql.h>
#endif

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

namespace {

constexpr int kBloque = cDervanto::kTamañoBloque;

// This process's processor time (user + system), seconds: on a loaded
// machine it moves far less than the wall clock.
double cpu()
{
    rusage u {};
    getrusage(RUSAGE_SELF, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// Wall seconds of f; its processor seconds added to `cpuTotal`.
double segundos(const std::function<void()>& f, std::vector<double>* cpuTotal = nullptr)
{
    const double c0 = cpu();
    const auto t0 = std::chrono::steady_clock::now();
    f();
    const double t = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    if (cpuTotal)
        cpuTotal->push_back(cpu() - c0);
    return t;
}

QString env(const char* n)
{
    return QString::fromLocal8Bit(qgetenv(n));
}

void creaFichero(const QString& ruta, qint64 bytes)
{
    QFile f(ruta);
    f.open(QIODevice::WriteOnly);
    QRandomGenerator azar(42);
    QByteArray trozo(1 << 20, Qt::Uninitialized);
    for (qint64 hecho = 0; hecho < bytes; hecho += trozo.size()) {
        for (qsizetype i = 0; i < trozo.size(); i += 4)
            *reinterpret_cast<quint32*>(trozo.data() + i) = azar.generate();
        f.write(trozo.constData(), std::min<qint64>(trozo.size(), bytes - hecho));
    }
}

// The store on a connection, with one file uploaded as code 1 (for the
// minimal programs) by the same rows the class writes.
struct Almacen {
    aConexion c;
    cDervanto s;
    explicit Almacen(const QString& linea)
    {
        const QStringList p = linea.split(QLatin1Char('|'));
        const QStringList a = p[1].split(QLatin1Char(','));
        c.tipoConexion(p[0].toInt());
        c.servidor(a[0]);
        c.baseDatos(a[1]);
        c.login(a[2]);
        c.Password(a[3]);
        c.puerto(a[4].toInt());
        c.conecta(true);
        if (!c.conexionAbierta()) {
            std::fprintf(stderr, "no conecta: %s\n", qPrintable(c.mensajeErrorConexion()));
            std::exit(1);
        }
        s.conexion_ac(&c);
        s.creaTablas();
    }
    void vacia()
    {
        c.executeNR(QStringLiteral("DELETE FROM tDatosFichero"));
        c.executeNR(QStringLiteral("DELETE FROM tFicheros"));
    }
};

// The high-water mark of this process's own memory. (The resource usage's
// maximum would carry over what the parent had when it started us.)
long picoMiB()
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& l : f.readAll().split('\n'))
        if (l.startsWith("VmHWM:"))
            return l.mid(6).trimmed().split(' ').first().toLong() / 1024;
    return -1;
}

// Where the minimal programs write a fetched file: straight into it, or (as
// the launcher must, so that a crash never leaves a half-written program in
// place of the old one) into a temporary file that is flushed to the disk
// and then renamed over it.
class SalidaC {
public:
    SalidaC(const QString& destino, bool segura) : destino_(destino), segura_(segura)
    {
        fd_ = ::open(QFile::encodeName(segura ? destino + QStringLiteral(".tmp") : destino).constData(),
                     O_WRONLY | O_CREAT | O_TRUNC, 0644);
    }
    void escribe(const void* datos, size_t n)
    {
        if (::write(fd_, datos, n) != static_cast<ssize_t>(n))
            std::exit(6);
    }
    ~SalidaC()
    {
        if (segura_)
            ::fdatasync(fd_);
        ::close(fd_);
        if (segura_)
            ::rename(QFile::encodeName(destino_ + QStringLiteral(".tmp")).constData(), QFile::encodeName(destino_).constData());
    }

private:
    QString destino_;
    bool segura_;
    int fd_ = -1;
};

// --- SQLite's own library -------------------------------------------------

void subeSqlite(const QString& db, const QString& fichero, int codigo)
{
    sqlite3* h = nullptr;
    sqlite3_open(db.toUtf8().constData(), &h);
    sqlite3_exec(h, "BEGIN", nullptr, nullptr, nullptr);
    sqlite3_stmt* s = nullptr;
    sqlite3_prepare_v2(h, "INSERT INTO tDatosFichero (codFichero,nBloque,datos) VALUES (?,?,?)", -1, &s, nullptr);
    QFile f(fichero);
    f.open(QIODevice::ReadOnly);
    QByteArray b;
    for (int n = 1; !(b = f.read(kBloque)).isEmpty(); ++n) {
        sqlite3_bind_int(s, 1, codigo);
        sqlite3_bind_int(s, 2, n);
        sqlite3_bind_blob(s, 3, b.constData(), int(b.size()), SQLITE_TRANSIENT);
        sqlite3_step(s);
        sqlite3_reset(s);
    }
    sqlite3_finalize(s);
    sqlite3_exec(h, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(h);
}

void bajaSqlite(const QString& db, const QString& destino, int codigo, bool segura)
{
    sqlite3* h = nullptr;
    sqlite3_open_v2(db.toUtf8().constData(), &h, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt* s = nullptr;
    sqlite3_prepare_v2(h, "SELECT datos FROM tDatosFichero WHERE codFichero=? ORDER BY nBloque", -1, &s, nullptr);
    sqlite3_bind_int(s, 1, codigo);
    SalidaC f(destino, segura);
    while (sqlite3_step(s) == SQLITE_ROW)
        f.escribe(sqlite3_column_blob(s, 0), static_cast<size_t>(sqlite3_column_bytes(s, 0)));
    sqlite3_finalize(s);
    sqlite3_close(h);
}

#ifdef CON_LIBMARIADB
// --- libmariadb -----------------------------------------------------------

MYSQL* conectaMaria(const QString& base)
{
    MYSQL* m = mysql_init(nullptr);
    if (!mysql_real_connect(m, env("VOX9_MARIADB_SERVIDOR").toUtf8(), env("VOX9_MARIADB_USUARIO").toUtf8(),
                            env("VOX9_MARIADB_CLAVE").toUtf8(), base.toUtf8(), env("VOX9_MARIADB_PUERTO").toUInt(),
                            nullptr, 0)) {
        std::fprintf(stderr, "libmariadb no conecta: %s\n", mysql_error(m));
        std::exit(1);
    }
    return m;
}

void subeMaria(const QString& base, const QString& fichero, int codigo)
{
    MYSQL* m = conectaMaria(base);
    mysql_autocommit(m, 0);
    MYSQL_STMT* s = mysql_stmt_init(m);
    const char* sql = "INSERT INTO tDatosFichero (codFichero,nBloque,datos) VALUES (?,?,?)";
    mysql_stmt_prepare(s, sql, strlen(sql));
    QFile f(fichero);
    f.open(QIODevice::ReadOnly);
    QByteArray b;
    for (int n = 1; !(b = f.read(kBloque)).isEmpty(); ++n) {
        MYSQL_BIND p[3] {};
        unsigned long largo = static_cast<unsigned long>(b.size());
        p[0].buffer_type = MYSQL_TYPE_LONG;
        p[0].buffer = &codigo;
        p[1].buffer_type = MYSQL_TYPE_LONG;
        p[1].buffer = &n;
        p[2].buffer_type = MYSQL_TYPE_BLOB;
        p[2].buffer = b.data();
        p[2].buffer_length = largo;
        p[2].length = &largo;
        mysql_stmt_bind_param(s, p);
        mysql_stmt_execute(s);
    }
    mysql_stmt_close(s);
    mysql_commit(m);
    mysql_close(m);
}

void bajaMaria(const QString& base, const QString& destino, int codigo, bool segura)
{
    MYSQL* m = conectaMaria(base);
    const QByteArray sql = QStringLiteral("SELECT datos FROM tDatosFichero WHERE codFichero=%1 ORDER BY nBloque").arg(codigo).toUtf8();
    mysql_real_query(m, sql.constData(), sql.size());
    MYSQL_RES* r = mysql_use_result(m);
    SalidaC f(destino, segura);
    while (MYSQL_ROW fila = mysql_fetch_row(r))
        f.escribe(fila[0], mysql_fetch_lengths(r)[0]);
    mysql_free_result(r);
    mysql_close(m);
}
#endif

// Median and spread of a series of times.
struct Serie {
    std::vector<double> t;
    double mediana() const
    {
        std::vector<double> v = t;
        std::sort(v.begin(), v.end());
        return v.empty() ? 0 : v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
    }
    double minimo() const { return *std::min_element(t.begin(), t.end()); }
    double maximo() const { return *std::max_element(t.begin(), t.end()); }
};

void informa(const QString& nombre, const char* que, const Serie& clase, const Serie& lib, double mib, const char* objetivo,
             const Serie& cpuClase, const Serie& cpuLib)
{
    std::printf("%-14s %-7s cDervanto %6.3f s [%6.3f-%6.3f] (%6.1f MiB/s)   biblioteca C %6.3f s [%6.3f-%6.3f]   "
                "razón de medianas %.2f (objetivo %s)\n",
                qPrintable(nombre), que, clase.mediana(), clase.minimo(), clase.maximo(), mib / clase.mediana(),
                lib.mediana(), lib.minimo(), lib.maximo(), clase.mediana() / lib.mediana(), objetivo);
    std::printf("%-14s %-7s   CPU de este proceso: cDervanto %6.3f s [%6.3f-%6.3f]   biblioteca C %6.3f s [%6.3f-%6.3f]\n",
                qPrintable(nombre), que, cpuClase.mediana(), cpuClase.minimo(), cpuClase.maximo(), cpuLib.mediana(),
                cpuLib.minimo(), cpuLib.maximo());
}

// Upload and fetch through the class and through the C program, interleaved
// run by run (the machine's load touches both alike); medians and spreads.
void mide(const QString& nombre, const QString& linea, const QTemporaryDir& dir, qint64 bytes, int veces,
          const char* objetivoSubida, const char* objetivoBajada,
          const std::function<void(const QString&, int)>& subeC,
          const std::function<void(const QString&, int, bool)>& bajaC)
{
    Almacen a(linea);
    const QString origen = dir.filePath(QStringLiteral("origen.bin"));
    creaFichero(origen, bytes);
    const QString local = dir.filePath(QStringLiteral("local"));
    QDir().mkpath(local);
    plataforma::InteraccionGuionadaTemporal guion;

    Serie subeClase, bajaClase, subeLib, bajaLib;
    Serie cpuSubeClase, cpuBajaClase, cpuSubeLib, cpuBajaLib;
    Serie bajaSegura, cpuBajaSegura;
    // Which goes first changes run by run: the one just after an upload
    // meets the engine (and the disk) still writing it.
    for (int i = 0; i < veces; ++i) {
        a.vacia();
        const auto subeNuestra = [&] {
            subeClase.t.push_back(segundos([&] {
                if (!a.s.subeFichero(1, origen, QStringLiteral("f.bin"), false, false))
                    std::exit(2);
            }, &cpuSubeClase.t));
        };
        const auto subeSuya = [&] { subeLib.t.push_back(segundos([&] { subeC(origen, 999); }, &cpuSubeLib.t)); };
        if (i % 2 == 0) {
            subeNuestra();
            subeSuya();
        } else {
            subeSuya();
            subeNuestra();
        }
        const int codigo = a.s.codFicheroSubido();
        const std::function<void()> bajadas[] = {
            [&] {
                bajaClase.t.push_back(segundos([&] {
                    if (!a.s.descarga(QStringLiteral("f.bin"), QString(), local))
                        std::exit(3);
                }, &cpuBajaClase.t));
                if (QFile(local + QStringLiteral("/f.bin")).size() != bytes)
                    std::exit(4);
            },
            [&] {
                bajaLib.t.push_back(
                    segundos([&] { bajaC(dir.filePath(QStringLiteral("c.bin")), codigo, false); }, &cpuBajaLib.t));
            },
            [&] {
                bajaSegura.t.push_back(
                    segundos([&] { bajaC(dir.filePath(QStringLiteral("c.bin")), codigo, true); }, &cpuBajaSegura.t));
            },
        };
        // One fetch that is not timed lets the engine finish writing the
        // uploads first; then the three in an order that turns run by run.
        bajaC(dir.filePath(QStringLiteral("c.bin")), codigo, false);
        for (int k = 0; k < 3; ++k)
            bajadas[(i + k) % 3]();
    }
    const double mib = bytes / 1048576.0;
    informa(nombre, "subida", subeClase, subeLib, mib, objetivoSubida, cpuSubeClase, cpuSubeLib);
    informa(nombre, "bajada", bajaClase, bajaLib, mib, objetivoBajada, cpuBajaClase, cpuBajaLib);
    // The same fetch against a minimal program that also replaces the file
    // safely (temporary file, flush to disk, rename), as the launcher does.
    informa(nombre, "bajada+", bajaClase, bajaSegura, mib, objetivoBajada, cpuBajaClase, cpuBajaSegura);

    // Peak memory of a fetch four times as large, in a process of its own.
    a.vacia();
    const qint64 grande = bytes * 4;
    creaFichero(origen, grande);
    if (!a.s.subeFichero(1, origen, QStringLiteral("f.bin"), false, false))
        std::exit(5);
    QFile::remove(origen);
    std::printf("%-14s (memoria máxima del programa de medida tras subir %lld MiB: %ld MiB)\n", qPrintable(nombre),
                static_cast<long long>(grande >> 20), picoMiB());
    QProcess p;
    p.start(QCoreApplication::applicationFilePath(),
            {QStringLiteral("memoria"), linea, local});
    p.waitForFinished(-1);
    std::printf("%-14s bajada de %lld MiB: memoria máxima del proceso %s MiB (objetivo < 64)\n", qPrintable(nombre),
                static_cast<long long>(grande >> 20), p.readAllStandardOutput().trimmed().constData());
}

}  // namespace

int main(int argc, char** argv)
{
    auto app = plataforma::creaAplicacion(argc, argv, QStringLiteral("bench_almacen"), QStringLiteral("9.1.0"));
    const QStringList args = QCoreApplication::arguments().mid(1);
    if (args.size() == 3 && args[0] == QLatin1String("memoria")) {
        Almacen a(args[1]);
        if (!a.s.descarga(QStringLiteral("f.bin"), QString(), args[2]))
            return 1;
        std::printf("%ld\n", picoMiB());
        return 0;
    }
    const qint64 bytes = (args.isEmpty() ? 64 : args[0].toLongLong()) << 20;
    const int veces = args.size() > 1 ? std::max(1, args[1].toInt()) : 5;
    QTemporaryDir dir;
    const QString db = dir.filePath(QStringLiteral("almacen.db"));
    mide(QStringLiteral("SQLite"), QStringLiteral("4|") + dir.path() + QStringLiteral(",almacen.db,u,p,0"), dir, bytes,
         veces, "<= 1.3", "<= 1.3", [&](const QString& f, int c) { subeSqlite(db, f, c); },
         [&](const QString& d, int c, bool segura) { bajaSqlite(db, d, c, segura); });
#ifdef CON_LIBMARIADB
    if (!env("VOX9_MARIADB_SERVIDOR").isEmpty()) {
        const QString base = env("VOX9_MARIADB_BASE");
        const QString linea = QStringLiteral("2|%1,%2,%3,%4,%5")
                                  .arg(env("VOX9_MARIADB_SERVIDOR"), base, env("VOX9_MARIADB_USUARIO"),
                                       env("VOX9_MARIADB_CLAVE"), env("VOX9_MARIADB_PUERTO"));
        auto subeC = [&](const QString& f, int c) { subeMaria(base, f, c); };
        auto bajaC = [&](const QString& d, int c, bool segura) { bajaMaria(base, d, c, segura); };
        // The native provider (the default), then the ODBC driver, chosen as
        // an administrator would: by the override file (read on every open,
        // and by the measuring child, which inherits the variable).
        qunsetenv("VOX9_ADO_PROVEEDORES");
        mide(QStringLiteral("MariaDB nativo"), linea, dir, bytes, veces, "<= 1.3", "<= 1.2", subeC, bajaC);
        const QString mapa = dir.filePath(QStringLiteral("odbc.conf"));
        QFile f(mapa);
        f.open(QIODevice::WriteOnly);
        f.write("mySQL = mySQL\nMariaDB = MariaDB\n");
        f.close();
        qputenv("VOX9_ADO_PROVEEDORES", mapa.toLocal8Bit());
        mide(QStringLiteral("MariaDB ODBC"), linea, dir, bytes, veces, "<= 1.3", "<= 1.2", subeC, bajaC);
        qunsetenv("VOX9_ADO_PROVEEDORES");
    } else {
        std::printf("MariaDB: sin VOX9_MARIADB_* (scripts/servicios.sh entorno)\n");
    }
#endif
    return 0;
}
