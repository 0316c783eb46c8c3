// bench_texto_fijo [lineas [veces]]: loads `lineas` (2000) fixed-width lines
// of three fields into an empty table with cargaTablaTextoFijo, on a SQLite
// file and (when VOX9_MARIADB_* is set) on the MariaDB test server, `veces`
// (5) times each; prints the median, the spread and the rows per second.
// The member commits its rows in groups; before it did, every line was an
// INSERT committed on its own (2000 lines on SQLite: 37 s).

#include <conexion/aConexion.h>
#include <plataforma/aplicacion.h>

#include <QElapsedTimer>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

QString datos(int lineas)
{
    QString d;
    for (int i = 0; i < lineas; ++i)
        d += QStringLiteral("%1%2%3\r\n")
                 .arg(i, 8, 10, QLatin1Char('0'))
                 .arg(QStringLiteral("Cliente %1").arg(i), -30)
                 .arg(QStringLiteral("Soria"), -20);
    return d;
}

void mide(const char* motor, aConexion& c, int lineas, int veces)
{
    const QString texto = datos(lineas);
    std::vector<double> t;
    for (int v = 0; v < veces; ++v) {
        c.executeNR(QStringLiteral("DELETE FROM tCarga"));
        QElapsedTimer reloj;
        reloj.start();
        const bool ok = c.cargaTablaTextoFijo(QStringLiteral("tCarga"), QStringLiteral("1-8:9-38:39-58"), texto, nullptr);
        if (!ok) {
            std::fprintf(stderr, "%s: la carga falló\n", motor);
            return;
        }
        t.push_back(reloj.nsecsElapsed() / 1e6);
    }
    std::sort(t.begin(), t.end());
    const double mediana = t[t.size() / 2];
    std::printf("%-8s %6d líneas: mediana %8.1f ms (mín %.1f, máx %.1f), %.0f filas/s\n", motor, lineas, mediana,
                t.front(), t.back(), lineas / (mediana / 1000.0));
}

void preparaTabla(aConexion& c)
{
    c.executeNR(QStringLiteral("DROP TABLE IF EXISTS tCarga"));
    c.executeNR(QStringLiteral("CREATE TABLE tCarga (cod int, nombre varchar(30), ciudad varchar(20))"));
}

}  // namespace

int main(int argc, char** argv)
{
    auto app = plataforma::creaAplicacion(argc, argv, QStringLiteral("bench_texto_fijo"), QStringLiteral("9.1.0"));
    const int lineas = argc > 1 ? std::atoi(argv[1]) : 2000;
    const int veces = argc > 2 ? std::atoi(argv[2]) : 5;

    QTemporaryDir dir;
    aConexion s;
    s.tipoConexion(4);
    s.directorioBD(dir.path());
    s.baseDatos(QStringLiteral("carga.db"));
    s.conecta(true);
    if (!s.conexionAbierta())
        return 1;
    preparaTabla(s);
    mide("SQLite", s, lineas, veces);

    if (!qEnvironmentVariableIsEmpty("VOX9_MARIADB_SERVIDOR")) {
        aConexion m;
        m.tipoConexion(2);
        m.servidor(qEnvironmentVariable("VOX9_MARIADB_SERVIDOR"));
        m.puerto(qEnvironmentVariableIntValue("VOX9_MARIADB_PUERTO"));
        m.baseDatos(qEnvironmentVariable("VOX9_MARIADB_BASE"));
        m.login(qEnvironmentVariable("VOX9_MARIADB_USUARIO"));
        m.Password(qEnvironmentVariable("VOX9_MARIADB_CLAVE"));
        m.conecta(true);
        if (m.conexionAbierta()) {
            preparaTabla(m);
            mide("MariaDB", m, lineas, veces);
            m.executeNR(QStringLiteral("DROP TABLE tCarga"));
        }
    }
    return 0;
}
