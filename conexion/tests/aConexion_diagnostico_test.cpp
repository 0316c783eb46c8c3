// Diagnostics, live on SQLite and MariaDB: the debug log's lines (with a
// clock of the test's own, so that times are exact), scrambled lines, error
// and event rows, and the SQL journal's limit.

#include "pruebaConexion.h"

#include <comun/modTorvask1.h>
#include <plataforma/error.h>
#include <plataforma/interaccion.h>
#include <plataforma/texto1252.h>

#include <QFile>
#include <QLocale>

#include <deque>

using plataforma::Variant;

namespace {

// Each reading of the clock takes the next value; the last one stays.
class RelojGuionado {
public:
    RelojGuionado()
    {
        anterior_ = aConexion::estableceContadorMs([this] {
            if (valores_.size() > 1) {
                const int64_t v = valores_.front();
                valores_.pop_front();
                return v;
            }
            return valores_.empty() ? int64_t{0} : valores_.front();
        });
    }
    ~RelojGuionado() { aConexion::estableceContadorMs(std::move(anterior_)); }
    void pon(std::initializer_list<int64_t> v) { valores_.assign(v); }

private:
    std::deque<int64_t> valores_;
    std::function<int64_t()> anterior_;
};

// TEMP pointed at a folder of the test's own, and a Spanish workstation.
class EntornoLog {
public:
    EntornoLog() : temp_(qgetenv("TEMP")), habia_(qEnvironmentVariableIsSet("TEMP"))
    {
        qputenv("TEMP", dir.path().toLocal8Bit());
        QLocale::setDefault(QLocale(QLocale::Spanish, QLocale::Spain));
    }
    ~EntornoLog()
    {
        QLocale::setDefault(QLocale::c());
        if (habia_)
            qputenv("TEMP", temp_);
        else
            qunsetenv("TEMP");
    }
    QStringList lineas() const
    {
        QFile f(aConexion::ficheroLog());
        if (!f.open(QIODevice::ReadOnly))
            return {};
        QStringList l = plataforma::desdeWindows1252(f.readAll()).split(QStringLiteral("\r\n"));
        if (!l.isEmpty() && l.last().isEmpty())
            l.removeLast();
        return l;
    }
    QTemporaryDir dir;

private:
    QByteArray temp_;
    bool habia_;
};

void creaTablasDiagnostico(aConexion& c)
{
    for (const char* t : {"tDoce", "tErrores", "tSucesos", "tRegistroSQl"})
        c.eliminaTabla(QString::fromUtf8(t));
    c.executeNR(QStringLiteral(
        "CREATE TABLE tErrores (fecha datetime, codConexion int, error varchar(250), query text, historial text)"));
    c.executeNR(QStringLiteral(
        "CREATE TABLE tSucesos (codSuceso int primary key, fecha datetime, suceso varchar(250), codConexion int)"));
    c.executeNR(QStringLiteral("CREATE TABLE tRegistroSQl (codConexion int, query text)"));
    c.executeNR(QStringLiteral("CREATE TABLE tDoce (n int)"));
    for (int i = 1; i <= 12; ++i)
        c.executeNR(QStringLiteral("INSERT INTO tDoce VALUES (%1)").arg(i));
}

void compruebaLog(aConexion& c, bool encriptado)
{
    EntornoLog entorno;
    RelojGuionado reloj;
    creaTablasDiagnostico(c);
    // A stale file from an earlier run goes when the log is switched on.
    {
        QFile viejo(aConexion::ficheroLog());
        ASSERT_TRUE(viejo.open(QIODevice::WriteOnly));
        viejo.write("viejo\r\n");
    }
    c.encriptarDepuracion(encriptado);
    c.modoDepuracion(true);
    c.log(QStringLiteral("nunca"));  // the first log call with nothing measured yet: no TOTAL
    reloj.pon({1000, 1035});
    aConexion::Recordset r;
    ASSERT_TRUE(c.rs(r, QStringLiteral("SELECT n FROM tDoce")));
    reloj.pon({2000, 2000});
    c.executeNR(QStringLiteral("UPDATE tDoce SET n=n WHERE n=0"));
    reloj.pon({2500, 2505});
    ASSERT_TRUE(c.rs(r, QStringLiteral("SELECT n FROM tDoce WHERE n>100")));
    reloj.pon({30000});
    c.log(QStringLiteral("uno"));
    reloj.pon({60000});
    c.log(QStringLiteral("dos"));
    reloj.pon({105400});
    c.log(QStringLiteral("tres"));
    c.modoDepuracion(false);
    c.log(QStringLiteral("apagado"));
    c.executeNR(QStringLiteral("UPDATE tDoce SET n=n WHERE n=0"));

    QStringList esperadas = {
        QStringLiteral("nunca[ 0,00 ] - 0,00 s."),
        QString(),
        QStringLiteral("35-12 SELECT n FROM tDoce"),
        QStringLiteral("-0 UPDATE tDoce SET n=n WHERE n=0"),
        QStringLiteral("5- SELECT n FROM tDoce WHERE n>100"),
        QStringLiteral("uno[ 0,04 ] - 0,04 s. [TOTAL: 30,00s.]"),
        QString(),
        QStringLiteral("dos[ 0,00 ] - 0,04 s. [TOTAL: 60,00s.]"),
        QString(),
        QStringLiteral("tres[ 0,00 ] - 0,04 s. [TOTAL: 1 min.  45 s.]"),
        QString(),
    };
    QStringList leidas = entorno.lineas();
    if (encriptado)
        for (QString& l : leidas)
            if (!l.isEmpty()) {
                EXPECT_FALSE(l.contains(QStringLiteral("tDoce"))) << l.toStdString();
                l = modTorvask1::desencriptaPassword(l);
            }
    EXPECT_EQ(leidas, esperadas);
}

}  // namespace

TEST(Diagnostico, LineasDelLogSqlite)
{
    QTemporaryDir dir;
    aConexion c;
    ajustaSqlite(c, dir);
    c.conecta(true);
    ASSERT_TRUE(c.conexionAbierta());
    compruebaLog(c, false);
    compruebaLog(c, true);
}

TEST(Diagnostico, LineasDelLogMariaDB)
{
    aConexion c;
    EXIGE_MARIADB_PROPIA(c);
    c.conecta(true);
    ASSERT_TRUE(c.conexionAbierta());
    compruebaLog(c, false);
    compruebaLog(c, true);
}

// 75.4 seconds after the first log call: whole minutes and the rounded
// seconds left over; the first call of a new log has no TOTAL again.
TEST(Diagnostico, TiempoTranscurridoEnMinutos)
{
    EntornoLog entorno;
    RelojGuionado reloj;
    aConexion c;
    c.modoDepuracion(true);
    reloj.pon({10000});
    c.log(QStringLiteral("a"));
    reloj.pon({85400});
    c.log(QStringLiteral("b"));
    const QStringList l = entorno.lineas();
    ASSERT_EQ(l.size(), 4);
    EXPECT_EQ(l.at(2), QStringLiteral("b[ 0,00 ] - 0,00 s. [TOTAL: 1 min.  15 s.]"));
    c.modoDepuracion(true);
    c.log(QStringLiteral("c"));
    EXPECT_EQ(entorno.lineas(), (QStringList{QStringLiteral("c[ 0,00 ] - 0,00 s."), QString()}));
}

namespace {

struct FilaError {
    QString error;
    Variant query;
    Variant historial;
    int32_t codConexion;
};

std::vector<FilaError> filasError(aConexion& c)
{
    std::vector<FilaError> filas;
    aConexion::Recordset r = c.con().Execute(
        QStringLiteral("SELECT error,query,historial,codConexion,fecha FROM tErrores"), nullptr, -1);
    for (; !r->Eof(); r->MoveNext()) {
        EXPECT_FALSE(r->Fields().Item(QStringLiteral("fecha")).Value().esNull());
        filas.push_back({r->Fields().Item(0).Value().aTexto(), r->Fields().Item(1).Value(),
                         r->Fields().Item(2).Value(), r->Fields().Item(3).Value().aEntero32()});
    }
    return filas;
}

void compruebaFilas(aConexion& c)
{
    creaTablasDiagnostico(c);
    // No connection row yet: rows carry 0.
    ASSERT_EQ(c.codConexion(), 0);
    c.marcaError(QStringLiteral(" l'error ") + QString(300, QLatin1Char('x')), QString(), QString());
    c.marcaError(QStringLiteral("e2"), QStringLiteral("SELECT 'a'"), QStringLiteral("h'1"));
    c.desactivaDepurador(true);
    c.marcaError(QStringLiteral("no se escribe"), QString(), QString());
    c.desactivaDepurador(false);
    const auto filas = filasError(c);
    ASSERT_EQ(filas.size(), 2u);
    EXPECT_EQ(filas[0].error, (QStringLiteral("l'error ") + QString(300, QLatin1Char('x'))).left(249));
    EXPECT_TRUE(filas[0].query.esNull());
    EXPECT_TRUE(filas[0].historial.esNull());
    EXPECT_EQ(filas[0].codConexion, 0);
    EXPECT_EQ(filas[1].query.aTexto(), QStringLiteral("SELECT 'a'"));
    EXPECT_EQ(filas[1].historial.aTexto(), QStringLiteral("h'1"));

    // Event codes follow one another; texts keep their quotes.
    c.suceso(QStringLiteral("alta d'un cliente"));
    c.codConexion(7);
    c.suceso(QStringLiteral("baja"));
    c.codConexion(0);
    aConexion::Recordset r = c.con().Execute(
        QStringLiteral("SELECT codSuceso,suceso,codConexion,fecha FROM tSucesos ORDER BY codSuceso"), nullptr, -1);
    ASSERT_FALSE(r->Eof());
    EXPECT_EQ(r->Fields().Item(0).Value().aEntero32(), 1);
    EXPECT_EQ(r->Fields().Item(1).Value().aTexto(), QStringLiteral("alta d'un cliente"));
    EXPECT_EQ(r->Fields().Item(2).Value().aEntero32(), 0);
    EXPECT_FALSE(r->Fields().Item(3).Value().esNull());
    r->MoveNext();
    ASSERT_FALSE(r->Eof());
    EXPECT_EQ(r->Fields().Item(0).Value().aEntero32(), 2);
    EXPECT_EQ(r->Fields().Item(2).Value().aEntero32(), 7);

    // A missing table is raised to the caller.
    c.eliminaTabla(QStringLiteral("tSucesos"));
    EXPECT_THROW(c.suceso(QStringLiteral("x")), plataforma::Error);
}

}  // namespace

TEST(Diagnostico, FilasDeErrorYSucesoSqlite)
{
    QTemporaryDir dir;
    aConexion c;
    ajustaSqlite(c, dir);
    c.conecta(true);
    ASSERT_TRUE(c.conexionAbierta());
    compruebaFilas(c);
}

TEST(Diagnostico, FilasDeErrorYSucesoMariaDB)
{
    aConexion c;
    EXIGE_MARIADB_PROPIA(c);
    c.conecta(true);
    ASSERT_TRUE(c.conexionAbierta());
    compruebaFilas(c);
}

// Past the journal's limit the oldest statements go, the caller's statement
// still succeeds, and one error row (not one per statement) says so.
TEST(Diagnostico, RegistroSqlLleno)
{
    QTemporaryDir dir;
    aConexion c;
    ajustaSqlite(c, dir);
    c.conecta(true);
    ASSERT_TRUE(c.conexionAbierta());
    creaTablasDiagnostico(c);
    c.modoRegistroSql(true);
    for (int i = 0; i < aConexion::limiteRegistroSql + 5; ++i)
        c.con().Execute(QStringLiteral("SELECT n FROM tDoce WHERE n=%1").arg(i), nullptr, -1);
    EXPECT_EQ(c.nRegistroSql(), aConexion::limiteRegistroSql);
    const auto filas = filasError(c);
    ASSERT_EQ(filas.size(), 1u);
    EXPECT_TRUE(filas[0].error.startsWith(QStringLiteral("Registro SQL lleno"))) << filas[0].error.toStdString();
    // Switching the journal off keeps what it holds.
    c.modoRegistroSql(false);
    c.executeNR(QStringLiteral("UPDATE tDoce SET n=n"));
    EXPECT_EQ(c.nRegistroSql(), aConexion::limiteRegistroSql);
}

// A provider's message (none of the drivers here sends one for a plain
// statement, so the connection's event is raised as a driver would) is a
// line of its own: time since the statement started, its text, the message.
TEST(Diagnostico, MensajeDelProveedor)
{
    QTemporaryDir dir;
    aConexion c;
    ajustaSqlite(c, dir);
    c.conecta(true);
    ASSERT_TRUE(c.conexionAbierta());
    EntornoLog entorno;
    RelojGuionado reloj;
    c.modoDepuracion(true);
    reloj.pon({100, 107});
    c.executeNR(QStringLiteral("CREATE TABLE t (n int)"));
    reloj.pon({120});
    const ado::Error aviso(0, QStringLiteral("ODBC"), QStringLiteral("Aviso: división por cero"));
    emit c.con().infoMessage(&aviso, ado::adStatusOK);
    EXPECT_EQ(entorno.lineas(), (QStringList{QStringLiteral("7-0 CREATE TABLE t (n int)"),
                                            QStringLiteral("20 CREATE TABLE t (n int) ERROR: Aviso: división por cero")}));
    c.modoDepuracion(false);
    emit c.con().infoMessage(&aviso, ado::adStatusOK);
    EXPECT_EQ(entorno.lineas().size(), 2);
}
