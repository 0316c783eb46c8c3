// Provider strings to ODBC strings: what the driver manager receives is the
// whole behaviour for the engines that cannot run here.
#include <ado/cadena.h>
#include <ado/error.h>

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

using ado::CadenaTraducida;
using ado::traduceCadena;

namespace {

struct Caso {
    const char* entrada;
    const char* odbc;         // expected ODBC string
    const char* fuenteDatos;  // expected "Data Source" property
};

class SinFicheroDeProveedores : public ::testing::Test {
protected:
    void SetUp() override
    {
        // An empty variable naming a missing file: no override applies.
        qputenv("VOX9_ADO_PROVEEDORES", dir.filePath(QStringLiteral("no-existe.conf")).toLocal8Bit());
    }
    void TearDown() override { qunsetenv("VOX9_ADO_PROVEEDORES"); }
    QTemporaryDir dir;
};

TEST_F(SinFicheroDeProveedores, ProveedoresSeTraducenAlControladorOdbc)
{
    const Caso casos[] = {
        // SQL Server as the connection class writes it: port after a comma, language, no encryption.
        {"Provider=sqloledb.1;Data Source=srv,1433;Current Language=spanish;Initial Catalog=db;User ID=u;Password=p",
         "Driver={FreeTDS};Server=srv;Port=1433;Language=spanish;Database=db;UID=u;PWD=p", "srv,1433"},
        // Instance without port: FreeTDS asks the browser service.
        {"Provider=SQLOLEDB.1;Network Library=DBMSSOCN;Data Source=srv\\SQLEXPRESS;Initial Catalog=db;User ID=u;Password=p;Encrypt=yes",
         "Driver={FreeTDS};Server=srv\\SQLEXPRESS;Database=db;UID=u;PWD=p;Encryption=require", "srv\\SQLEXPRESS"},
        // Instance and port: the port wins; unknown keys are dropped.
        {"Provider=sqloledb;Data Source=10.0.0.5\\INST,1500;Initial Catalog=g;User ID=sa;Password=a;Packet Size=4096;Workstation ID=PC1",
         "Driver={FreeTDS};Server=10.0.0.5;Port=1500;Database=g;UID=sa;PWD=a;WSID=PC1", "10.0.0.5\\INST,1500"},
        // "server" in place of "Data Source", as the bootstrap strings write it; a braced password.
        {"Provider=SQLOLEDB.1;uid=u;pwd={a;b=c};database=vox9;server=srv,1433;Current Language=Spanish",
         "Driver={FreeTDS};Server=srv;Port=1433;UID=u;PWD={a;b=c};Database=vox9;Language=Spanish", "srv,1433"},
        {"Provider=MSOLEDBSQL;Data Source=(local);Initial Catalog=x;User ID=u;Password={p;w}",
         "Driver={FreeTDS};Server=localhost;Database=x;UID=u;PWD={p;w}", "(local)"},
        // Oracle with a full TNS description and without one.
        {"Provider=OraOLEDB.Oracle;Data Source=(DESCRIPTION=(ADDRESS_LIST=(ADDRESS=(PROTOCOL=TCP)(HOST=ora)(PORT=1521)))"
         "(CONNECT_DATA=(SERVER=DEDICATED)(SERVICE_NAME=XE)));User Id=scott;Password=tiger;",
         "Driver={Oracle ODBC Driver};DBQ={(DESCRIPTION=(ADDRESS_LIST=(ADDRESS=(PROTOCOL=TCP)(HOST=ora)(PORT=1521)))"
         "(CONNECT_DATA=(SERVER=DEDICATED)(SERVICE_NAME=XE)))};UID=scott;PWD=tiger",
         "(DESCRIPTION=(ADDRESS_LIST=(ADDRESS=(PROTOCOL=TCP)(HOST=ora)(PORT=1521)))(CONNECT_DATA=(SERVER=DEDICATED)(SERVICE_NAME=XE)))"},
        {"Provider=OraOLEDB.Oracle;Data Source=ORCL;User Id=u;Password=p", "Driver={Oracle ODBC Driver};DBQ=ORCL;UID=u;PWD=p", "ORCL"},
        // Access: the leading blank of " Data Source" is not part of the key.
        {"Provider=Microsoft.Jet.OLEDB.4.0; Data Source=C:\\datos\\gestion.mdb;Persist Security Info=False",
         "Driver={MDBTools};DBQ=C:\\datos\\gestion.mdb", "C:\\datos\\gestion.mdb"},
        // ODBC strings pass through unchanged; MSDASQL only loses its Provider key.
        {"Driver={FreeTDS};Server=h;Port=1433;Database=d", "Driver={FreeTDS};Server=h;Port=1433;Database=d", "h"},
        {"Provider=MSDASQL;DSN=contab;UID=u", "DSN=contab;UID=u", ""},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.entrada);
        const CadenaTraducida t = traduceCadena(QString::fromUtf8(c.entrada));
        EXPECT_EQ(t.clase, CadenaTraducida::Clase::Odbc);
        EXPECT_EQ(t.cadenaOdbc, QString::fromUtf8(c.odbc));
        EXPECT_EQ(t.fuenteDatos, QString::fromUtf8(c.fuenteDatos));
    }
}

TEST_F(SinFicheroDeProveedores, SqliteYErroresDeCadena)
{
    const auto t = traduceCadena(QStringLiteral("Provider=SQLite;Data Source=/tmp/a b.db;Mode=Read"));
    EXPECT_EQ(t.clase, CadenaTraducida::Clase::Sqlite);
    EXPECT_EQ(t.fichero, QStringLiteral("/tmp/a b.db"));
    EXPECT_TRUE(t.soloLectura);
    EXPECT_EQ(traduceCadena(QStringLiteral("Provider=sqloledb;Data Source=s;Connect Timeout=7")).tiempoConexion, 7);

    struct Malo { const char* cadena; int32_t numero; };
    const Malo malos[] = {
        {"Provider=NoExiste.1;Data Source=x", ado::errores::proveedorNoEncontrado},
        {"Provider=SQLite", ado::errores::argumentoNoValido},
        {"", ado::errores::argumentoNoValido},
        {"Driver={sin cerrar;Server=x", ado::errores::argumentoNoValido},
        {"Provider=sqloledb;basura", ado::errores::argumentoNoValido},
    };
    for (const Malo& m : malos) {
        SCOPED_TRACE(m.cadena);
        try {
            traduceCadena(QString::fromUtf8(m.cadena));
            ADD_FAILURE() << "se esperaba un error";
        } catch (const ado::Error& e) {
            EXPECT_EQ(e.Number(), m.numero);
            EXPECT_FALSE(e.Description().isEmpty());
        }
    }
}

TEST(FicheroDeProveedores, SustituyeElControladorDeUnProveedor)
{
    QTemporaryDir dir;
    const QString ruta = dir.filePath(QStringLiteral("proveedores.conf"));
    QFile f(ruta);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("# mapa local\n[proveedores]\nsqloledb.1 = {ODBC Driver 18 for SQL Server}\n"
            "OraOLEDB.Oracle=Oracle 21 ODBC driver\nMiProveedor = MariaDB\n");
    f.close();
    qputenv("VOX9_ADO_PROVEEDORES", ruta.toLocal8Bit());
    EXPECT_EQ(ado::ficheroProveedores(), ruta);
    // A Microsoft driver takes the port after a comma, and Encrypt as is.
    EXPECT_EQ(traduceCadena(QStringLiteral("Provider=sqloledb.1;Data Source=srv\\I,1433;Initial Catalog=db;Encrypt=yes"))
                  .cadenaOdbc,
              QStringLiteral("Driver={ODBC Driver 18 for SQL Server};Server=srv\\I,1433;Database=db;Encrypt=yes"));
    EXPECT_EQ(traduceCadena(QStringLiteral("Provider=OraOLEDB.Oracle;Data Source=ORCL;User Id=u")).cadenaOdbc,
              QStringLiteral("Driver={Oracle 21 ODBC driver};DBQ=ORCL;UID=u"));
    // A provider only the file knows is passed as an ODBC string to its driver.
    EXPECT_EQ(traduceCadena(QStringLiteral("Provider=MiProveedor;Server=h;Database=d")).cadenaOdbc,
              QStringLiteral("Driver={MariaDB};Server=h;Database=d"));
    // Providers the file does not name keep their default.
    EXPECT_EQ(traduceCadena(QStringLiteral("Provider=sqloledb;Data Source=s")).controlador, QStringLiteral("FreeTDS"));
    qunsetenv("VOX9_ADO_PROVEEDORES");
}

// The file is outside input: a driver name holding "}" stays one value
// inside Driver={...} (written "}}", which the driver manager reads back)
// and cannot add keys of its own, nor replace the caller's.
TEST(FicheroDeProveedores, UnControladorConLlaveNoAñadeClaves)
{
    QTemporaryDir dir;
    const QString ruta = dir.filePath(QStringLiteral("proveedores.conf"));
    QFile f(ruta);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("sqloledb.1 = x};UID=sa;PWD=mala;{y\nMiProveedor = {a}}b}\n");
    f.close();
    qputenv("VOX9_ADO_PROVEEDORES", ruta.toLocal8Bit());
    const struct {
        const char* entrada;
        const char* controlador;
        QStringList credenciales;  // every UID and PWD the driver would read
    } casos[] = {
        {"Provider=sqloledb.1;Data Source=srv,1433;Initial Catalog=db;User ID=u;Password=p", "x};UID=sa;PWD=mala;{y",
         {QStringLiteral("UID=u"), QStringLiteral("PWD=p")}},
        {"Provider=MiProveedor;Server=h;UID=u", "a}b", {QStringLiteral("UID=u")}},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.entrada);
        const CadenaTraducida t = traduceCadena(QString::fromUtf8(c.entrada));
        EXPECT_EQ(t.controlador, QString::fromUtf8(c.controlador));
        QString driver;
        QStringList credenciales;
        for (const auto& [k, v] : ado::partesCadena(t.cadenaOdbc)) {
            if (k.compare(QLatin1String("Driver"), Qt::CaseInsensitive) == 0) driver = v;
            if (k.compare(QLatin1String("UID"), Qt::CaseInsensitive) == 0 || k.compare(QLatin1String("PWD"), Qt::CaseInsensitive) == 0)
                credenciales << k.toUpper() + '=' + v;
        }
        EXPECT_EQ(driver, QString::fromUtf8(c.controlador)) << t.cadenaOdbc.toStdString();
        EXPECT_EQ(credenciales, c.credenciales) << t.cadenaOdbc.toStdString();
    }
    EXPECT_TRUE(traduceCadena(QString::fromUtf8(casos[0].entrada)).cadenaOdbc.startsWith(
        QStringLiteral("Driver={x}};UID=sa;PWD=mala;{y};")));
    qunsetenv("VOX9_ADO_PROVEEDORES");
}

// The MySQL engine's strings open the native provider; the override file
// sends a driver name it lists to ODBC (with the driver it gives, the rest of
// the string unchanged and no key of the file's own), "nativo" keeps it native.
TEST(FicheroDeProveedores, CadenasDeMySqlVanAlProveedorNativoSalvoQueElFicheroDigaOtraCosa)
{
    using C = CadenaTraducida::Clase;
    QTemporaryDir dir;
    const QString ruta = dir.filePath(QStringLiteral("proveedores.conf"));
    const char* motor = "Driver={mySQL};Server=h;Port=3306;Option=149512;Stmt=;Database=d;Uid=u;Pwd=p;Option=3";
    const struct {
        const char* fichero;  // nullptr: no file
        const char* entrada;
        C clase;
        const char* cadena;       // what the provider gets
        const char* controlador;
    } casos[] = {
        {nullptr, motor, C::MariaDb, motor, "mySQL"},
        {nullptr, "Driver={MariaDB ODBC 3.1 Driver};Server=h", C::MariaDb, "Driver={MariaDB ODBC 3.1 Driver};Server=h",
         "MariaDB ODBC 3.1 Driver"},
        {nullptr, "DSN=mysql;UID=u", C::Odbc, "DSN=mysql;UID=u", ""},
        {"MYSQL = mySQL\n", motor, C::Odbc, motor, "mySQL"},
        {"mySQL = {MariaDB ODBC 3.1 Driver}\n", "Driver={mySQL};Server=h;Pwd={a;b}", C::Odbc,
         "Driver={MariaDB ODBC 3.1 Driver};Server=h;Pwd={a;b}", "MariaDB ODBC 3.1 Driver"},
        {"mySQL = x};UID=sa;{y\n", "Driver={mySQL};Server=h;UID=u", C::Odbc, "Driver={x}};UID=sa;{y};Server=h;UID=u",
         "x};UID=sa;{y"},
        {"mySQL = mySQL\nMariaDB = nativo\n", "Driver={MariaDB};Server=h", C::MariaDb, "Driver={MariaDB};Server=h",
         "MariaDB"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(std::string(c.fichero ? c.fichero : "(sin fichero)") + " " + c.entrada);
        QFile::remove(ruta);
        if (c.fichero) {
            QFile f(ruta);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(c.fichero);
        }
        qputenv("VOX9_ADO_PROVEEDORES", ruta.toLocal8Bit());
        const CadenaTraducida t = traduceCadena(QString::fromUtf8(c.entrada));
        EXPECT_EQ(int(t.clase), int(c.clase));
        EXPECT_EQ(t.cadenaOdbc, QString::fromUtf8(c.cadena));
        EXPECT_EQ(t.controlador, QString::fromUtf8(c.controlador));
    }
    qunsetenv("VOX9_ADO_PROVEEDORES");
}

}  // namespace

// What a trace may show of a connection string: never a password, however
// it is written or quoted.
TEST(CadenaSinClaves, NingunaPasswordLlegaALaTraza)
{
    const struct {
        const char* entrada;
        const char* esperada;
    } casos[] = {
        {"Provider=sqloledb.1;Data Source=srv,1433;User ID=u;Password=secreto",
         "Provider=sqloledb.1;Data Source=srv,1433;User ID=u;Password=***"},
        {"Driver={FreeTDS};Server=srv;UID=u;PWD={se;cr}}eto}", "Driver=FreeTDS;Server=srv;UID=u;PWD=***"},
        {"DRIVER={MariaDB};pwd = 'secreto';uid=u", "DRIVER=MariaDB;pwd=***;uid=u"},
        {"Provider=SQLite;Data Source=\"/tmp/a;b.db\"", "Provider=SQLite;Data Source={/tmp/a;b.db}"},
        // A string the layer cannot read is not shown at all.
        {"Driver={x;PWD=secreto", "<cadena de conexión no legible>"},
        {"PWD=secreto;resto", "<cadena de conexión no legible>"},
    };
    for (const auto& c : casos) {
        const QString r = ado::cadenaSinClaves(QString::fromUtf8(c.entrada));
        EXPECT_EQ(r, QString::fromUtf8(c.esperada)) << c.entrada;
        EXPECT_FALSE(r.contains(QStringLiteral("secreto")) || r.contains(QStringLiteral("se;cr"))) << c.entrada;
    }
}
