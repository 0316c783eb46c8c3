// bench_ado_bloques [filas [veces]]: reads `filas` (6554 by default, 64 MiB)
// blocks of 10240 bytes through an ado server cursor and through the engine's
// own C library, from SQLite and (when VOX9_MARIADB_* is set) from MariaDB,
// there through the native provider and through the ODBC driver. Each reader
// runs `veces` times (5), interleaved with the others; prints the median, the
// spread and the peak resident memory each read added.
// Both readers do the same work per row: take the block and add its length
// and first byte into a checksum, so neither can skip the copy out.

#include <ado/connection.h>
#include <ado/recordset.h>

#include <sqlite3.h>
#ifdef CON_LIBMARIADB
#include <mysql.h>
#endif

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <fstream>
#include <string>

namespace {

long rssKiB(const char* clave)
{
    std::ifstream f("/proc/self/status");
    std::string l;
    while (std::getline(f, l))
        if (l.rfind(clave, 0) == 0) return std::stol(l.substr(std::string(clave).size()));
    return 0;
}

void reiniciaPico()
{
    std::ofstream f("/proc/self/clear_refs");
    f << "5";  // resets VmHWM to the current resident size
}

// One reader measured `veces` times, interleaved with the others run by
// run; time median and spread, and the highest peak memory it added.
struct Lector {
    const char* nombre;
    std::function<uint64_t()> lee;
    std::vector<double> t;
    long picoKiB = 0;
    uint64_t suma = 0;
    double mediana() const
    {
        std::vector<double> v = t;
        std::sort(v.begin(), v.end());
        return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
    }
};

void mideIntercalados(std::vector<Lector>& lectores, int veces)
{
    for (int i = 0; i < veces; ++i)
        for (Lector& l : lectores) {
            reiniciaPico();
            const long antes = rssKiB("VmRSS:");
            QElapsedTimer t;
            t.start();
            l.suma = l.lee();
            l.t.push_back(t.nsecsElapsed() / 1e9);
            l.picoKiB = std::max(l.picoKiB, rssKiB("VmHWM:") - antes);
        }
}

// The first reader is the C library; the rest are compared with it.
void informa(const char* motor, const std::vector<Lector>& ls)
{
    const Lector& c = ls.front();
    for (const Lector& l : ls) {
        const auto [mn, mx] = std::minmax_element(l.t.begin(), l.t.end());
        std::printf("%-8s %-14s %.3f s [%.3f-%.3f], +%ld KiB pico | razón de medianas %.2f | suma %s\n", motor,
                    l.nombre, l.mediana(), *mn, *mx, l.picoKiB, l.mediana() / c.mediana(),
                    l.suma == c.suma ? "igual" : "DISTINTA");
    }
}

uint64_t leeConAdo(ado::Connection& con, const QString& sql)
{
    con.setCursorLocation(ado::adUseServer);
    auto rs = con.Execute(sql);
    uint64_t suma = 0;
    auto datos = rs->Fields().Item(QStringLiteral("datos"));
    for (; !rs->Eof(); rs->MoveNext()) {
        const QByteArray b = datos.Value().aBytes();
        suma += uint64_t(b.size()) + uint8_t(b.isEmpty() ? 0 : b[0]);
    }
    return suma;
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int filas = argc > 1 ? std::atoi(argv[1]) : 6554;
    const int veces = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;
    const QByteArray bloque(10240, 'x');
    const QString sql = QStringLiteral("SELECT codFichero, nBloque, datos FROM tDatosFichero WHERE codFichero=1");

    // SQLite.
    QTemporaryDir dir;
    const QString fichero = dir.filePath(QStringLiteral("bloques.db"));
    {
        ado::Connection con;
        con.Open(QStringLiteral("Provider=SQLite;Data Source=") + fichero);
        con.Execute(QStringLiteral("CREATE TABLE tDatosFichero (codFichero INTEGER, nBloque INTEGER, datos BLOB,"
                                   " PRIMARY KEY (codFichero, nBloque))"));
        con.Execute(QStringLiteral("BEGIN"));
        ado::Recordset rs;
        rs.Open(QStringLiteral("SELECT * FROM tDatosFichero WHERE codFichero=-1"), con, ado::adOpenForwardOnly,
                ado::adLockOptimistic);
        for (int i = 1; i <= filas; ++i) {
            rs.AddNew();
            rs[QStringLiteral("codFichero")] = plataforma::Variant(int32_t(1));
            rs[QStringLiteral("nBloque")] = plataforma::Variant(int32_t(i));
            rs[QStringLiteral("datos")] = plataforma::Variant(bloque);
            rs.Update();
        }
        con.Execute(QStringLiteral("COMMIT"));
    }
    {
        ado::Connection con;
        con.Open(QStringLiteral("Provider=SQLite;Data Source=") + fichero);
        sqlite3* db = nullptr;
        sqlite3_open_v2(fichero.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr);
        const QByteArray sqlUtf8 = sql.toUtf8();
        std::vector<Lector> ls;
        ls.push_back({"biblioteca C", [&] {
                          sqlite3_stmt* s = nullptr;
                          sqlite3_prepare_v2(db, sqlUtf8.constData(), -1, &s, nullptr);
                          uint64_t suma = 0;
                          while (sqlite3_step(s) == SQLITE_ROW) {
                              const auto* p = static_cast<const unsigned char*>(sqlite3_column_blob(s, 2));
                              const int n = sqlite3_column_bytes(s, 2);
                              suma += uint64_t(n) + (n ? p[0] : 0);
                          }
                          sqlite3_finalize(s);
                          return suma;
                      }});
        ls.push_back({"ado", [&] { return leeConAdo(con, sql); }});
        mideIntercalados(ls, veces);
        sqlite3_close(db);
        informa("SQLite", ls);
    }

#ifdef CON_LIBMARIADB
    auto env = [](const char* n) { return QString::fromLocal8Bit(qgetenv(n)); };
    if (env("VOX9_MARIADB_SERVIDOR").isEmpty()) {
        std::printf("MariaDB  omitido: VOX9_MARIADB_* no definidas\n");
        return 0;
    }
    const QString cadena = QStringLiteral("Driver={MariaDB};Server=%1;Port=%2;Database=%3;Uid=%4;Pwd=%5")
                               .arg(env("VOX9_MARIADB_SERVIDOR"), env("VOX9_MARIADB_PUERTO"), env("VOX9_MARIADB_BASE"),
                                    env("VOX9_MARIADB_USUARIO"), env("VOX9_MARIADB_CLAVE"));
    // The native provider (the default) and the ODBC driver, chosen by the
    // override file as an administrator would.
    ado::Connection con, odbc;
    con.Open(cadena);
    const QString mapa = dir.filePath(QStringLiteral("odbc.conf"));
    {
        QFile f(mapa);
        f.open(QIODevice::WriteOnly);
        f.write("MariaDB = MariaDB\n");
    }
    qputenv("VOX9_ADO_PROVEEDORES", mapa.toLocal8Bit());
    odbc.Open(cadena);
    qunsetenv("VOX9_ADO_PROVEEDORES");
    con.Execute(QStringLiteral("DROP TABLE IF EXISTS tDatosFichero"));
    con.Execute(QStringLiteral("CREATE TABLE tDatosFichero (codFichero INT NOT NULL, nBloque INT NOT NULL,"
                               " datos LONGBLOB, PRIMARY KEY (codFichero, nBloque))"));
    {
        ado::Recordset rs;
        rs.Open(QStringLiteral("SELECT * FROM tDatosFichero WHERE codFichero=-1"), con, ado::adOpenForwardOnly,
                ado::adLockOptimistic);
        for (int i = 1; i <= filas; ++i) {
            rs.AddNew();
            rs[QStringLiteral("codFichero")] = plataforma::Variant(int32_t(1));
            rs[QStringLiteral("nBloque")] = plataforma::Variant(int32_t(i));
            rs[QStringLiteral("datos")] = plataforma::Variant(bloque);
            rs.Update();
        }
    }
    MYSQL* m = mysql_init(nullptr);
    if (!mysql_real_connect(m, env("VOX9_MARIADB_SERVIDOR").toUtf8(), env("VOX9_MARIADB_USUARIO").toUtf8(),
                            env("VOX9_MARIADB_CLAVE").toUtf8(), env("VOX9_MARIADB_BASE").toUtf8(),
                            env("VOX9_MARIADB_PUERTO").toUInt(), nullptr, 0)) {
        std::printf("MariaDB  libmariadb no conecta: %s\n", mysql_error(m));
        return 1;
    }
    const QByteArray sqlUtf8 = sql.toUtf8();
    std::vector<Lector> ls;
    ls.push_back({"biblioteca C", [&] {
                      mysql_real_query(m, sqlUtf8.constData(), sqlUtf8.size());
                      MYSQL_RES* r = mysql_use_result(m);  // streamed, row by row
                      uint64_t suma = 0;
                      while (MYSQL_ROW f = mysql_fetch_row(r)) {
                          const unsigned long* largos = mysql_fetch_lengths(r);
                          suma += uint64_t(largos[2]) + (largos[2] ? uint8_t(f[2][0]) : 0);
                      }
                      mysql_free_result(r);
                      return suma;
                  }});
    ls.push_back({"ado nativo", [&] { return leeConAdo(con, sql); }});
    ls.push_back({"ado ODBC", [&] { return leeConAdo(odbc, sql); }});
    mideIntercalados(ls, veces);
    mysql_close(m);
    con.Execute(QStringLiteral("DROP TABLE tDatosFichero"));
    informa("MariaDB", ls);
#endif
    return 0;
}
