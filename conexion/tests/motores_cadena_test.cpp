// Connection strings, settings adjusted by the engines, and their error facts.

#include <motores/motor.h>

#include <plataforma/sistema.h>

#include <QDir>

#include <gtest/gtest.h>

using motores::AjustesConexion;
using motores::motorPara;

namespace {

// Checks the connection string each engine writes from an AjustesConexion, and how cadenaConexion
// changes the settings it is given, chiefly the port and the provider. Each engine is chosen by
// its type number through motorPara. Each table case starts from the same base settings built by
// ajustes, lets a lambda alter them, then compares the string and the settings read back
// afterwards. Further tests cover the folder helper carpetaBaseDatos, the fixed facts each engine
// reports, and ubicacion. Unknown type numbers give empty or zero answers, and two of them are
// shown to return the very same engine object.
AjustesConexion ajustes()
{
    AjustesConexion a;
    a.servidor = QStringLiteral("srv");
    a.baseDatos = QStringLiteral("db");
    a.login = QStringLiteral("u");
    a.password = QStringLiteral("clave");
    // 1433 is the SQL Server default port (see DatosDeCadaMotor). The MySQL and Oracle cases show
    // cadenaConexion treating it as unset and writing back their own default (3306, 1521), while
    // another port such as 3307 or 1522 is kept.
    a.puerto = 1433;
    return a;
}

}  // namespace

TEST(motoresCadena, CadenaDeCadaTipo)
{
    // cadenaConexion may change the settings it is given, so puertoDespues and proveedorDespues
    // hold the values expected in them after the call. The provider is only checked for types 1
    // and 3.
    struct Caso {
        const char* nombre;
        int32_t tipo;
        void (*prepara)(AjustesConexion&);
        const char* cadena;
        int32_t puertoDespues;
        const char* proveedorDespues;
    };
    const Caso casos[] = {
        {"SQL Server por defecto", 1, [](AjustesConexion& a) { a.provider = "sqloledb.1"; },
         "Provider=sqloledb.1;Data Source=srv,1433;Current Language=spanish;Initial Catalog=db;User ID=u;"
         "Password=clave",
         1433, "sqloledb.1"},
        {"SQL Server remoto y cifrado", 1,
         [](AjustesConexion& a) {
             // servidorRemoto adds "Network Library=DBMSSOCN" straight after the provider, and
             // conexionEncriptada appends "Encrypt=yes" as the last key.
             a.provider = "SQLNCLI11";
             a.servidorRemoto = true;
             a.conexionEncriptada = true;
         },
         "Provider=SQLNCLI11;Network Library=DBMSSOCN;Data Source=srv,1433;Current Language=spanish;"
         "Initial Catalog=db;User ID=u;Password=clave;Encrypt=yes",
         1433, "SQLNCLI11"},
        {"SQL Server sin idioma, instancia y otro puerto", 1,
         [](AjustesConexion& a) {
             a.provider = "sqloledb.1";
             // With an empty language the Current Language key is left out altogether. The base
             // settings never set it yet give "spanish", so that is the default held by
             // AjustesConexion.
             a.lenguajeConexion.clear();
             a.servidor = "srv\\INST";
             a.puerto = 14330;
         },
         "Provider=sqloledb.1;Data Source=srv\\INST,14330;Initial Catalog=db;User ID=u;Password=clave", 14330,
         "sqloledb.1"},
        // A value holding what the syntax reads goes in braces, "}" doubled:
        // it can neither end early nor add keys.
        {"SQL Server: valores con ';', '=' y '}' entre llaves", 1,
         [](AjustesConexion& a) {
             a.provider = "sqloledb.1";
             // The login " u" also goes in braces, so blanks at the edges are kept rather than
             // lost. "a;b=c}" becomes "{a;b=c}}}": the inner brace is doubled, then the closing
             // brace follows.
             a.password = "a;b=c}";
             a.login = " u";
             a.lenguajeConexion = "us_english";
         },
         "Provider=sqloledb.1;Data Source=srv,1433;Current Language=us_english;Initial Catalog=db;User ID={ u};"
         "Password={a;b=c}}}",
         1433, "sqloledb.1"},
        {"MySQL: una clave que intenta añadir otra", 2,
         [](AjustesConexion& a) { a.password = "x;Uid=root"; a.baseDatos = "{db}"; },
         "Driver={mySQL};Server=srv;Port=3306;Option=149512;Stmt=;Database={{db}}};Uid=u;Pwd={x;Uid=root};Option=3",
         3306, ""},
        {"Oracle: clave con ';'", 3, [](AjustesConexion& a) { a.password = "p;q"; },
         "Provider=OraOLEDB.Oracle;Data Source=srv;User Id=u;Password={p;q}", 1521, "OraOLEDB.Oracle"},
        {"MySQL: 1433 pasa a 3306", 2, [](AjustesConexion&) {},
         "Driver={mySQL};Server=srv;Port=3306;Option=149512;Stmt=;Database=db;Uid=u;Pwd=clave;Option=3", 3306, ""},
        {"MySQL: otro puerto y driver", 2,
         [](AjustesConexion& a) {
             // The driver name replaces the default "mySQL" inside the braces of Driver. The port
             // 3307 is not 1433, so it survives.
             a.puerto = 3307;
             a.driver = "MariaDB";
         },
         "Driver={MariaDB};Server=srv;Port=3307;Option=149512;Stmt=;Database=db;Uid=u;Pwd=clave;Option=3", 3307, ""},
        {"MySQL: un driver con } no añade claves", 2,
         [](AjustesConexion& a) { a.driver = "x};Uid=root;Pwd=mala;{y"; },
         "Driver={x}};Uid=root;Pwd=mala;{y};Server=srv;Port=3306;Option=149512;Stmt=;Database=db;Uid=u;Pwd=clave;"
         "Option=3",
         3306, ""},
        {"Oracle sin sid: proveedor forzado, 1433 pasa a 1521", 3,
         [](AjustesConexion& a) { a.provider = "MSDAORA.1"; },
         "Provider=OraOLEDB.Oracle;Data Source=srv;User Id=u;Password=clave", 1521, "OraOLEDB.Oracle"},
        {"Oracle con sid", 3,
         [](AjustesConexion& a) {
             // With a sid, Data Source becomes a full descriptor holding host, port and service
             // name, and the string gains a trailing ';' that the sid-less Oracle form lacks.
             a.sid = "ORCL";
             a.puerto = 1522;
         },
         "Provider=OraOLEDB.Oracle;Data Source=(DESCRIPTION=(ADDRESS_LIST=(ADDRESS=(PROTOCOL=TCP)(HOST=srv)"
         "(PORT=1522)))(CONNECT_DATA=(SERVER=DEDICATED)(SERVICE_NAME=ORCL)));User Id=u;Password=clave;",
         1522, "OraOLEDB.Oracle"},
        {"Oracle con sid y 1433", 3, [](AjustesConexion& a) { a.sid = "XE"; },
         "Provider=OraOLEDB.Oracle;Data Source=(DESCRIPTION=(ADDRESS_LIST=(ADDRESS=(PROTOCOL=TCP)(HOST=srv)"
         "(PORT=1521)))(CONNECT_DATA=(SERVER=DEDICATED)(SERVICE_NAME=XE)));User Id=u;Password=clave;",
         1521, "OraOLEDB.Oracle"},
        {"Access", 0,
         [](AjustesConexion& a) {
             // Folder and file name are joined as they stand, so directorioBD must already end in
             // a backslash. The expected string keeps a space after the first ';', and the port is
             // left at 1433.
             a.directorioBD = "C:\\datos\\";
             a.baseDatos = "gestion.mdb";
         },
         "Provider=Microsoft.Jet.OLEDB.4.0; Data Source=C:\\datos\\gestion.mdb;Persist Security Info=False", 1433,
         ""},
        {"SQLite: ruta completa", 4, [](AjustesConexion& a) { a.baseDatos = "/var/lib/vox9/gestion.db"; },
         "Provider=SQLite;Data Source=/var/lib/vox9/gestion.db;Busy Timeout=30000", 1433, ""},
        {"SQLite: ruta de Windows", 4, [](AjustesConexion& a) { a.baseDatos = "D:\\bd\\gestion.db"; },
         "Provider=SQLite;Data Source=D:\\bd\\gestion.db;Busy Timeout=30000", 1433, ""},
        {"SQLite: nombre relativo en el servidor", 4,
         [](AjustesConexion& a) {
             // A relative SQLite name goes under servidor when that is set, ahead of directorioBD.
             // The separator is added between them: "/srv/datos" + "gestion.db" gives
             // "/srv/datos/gestion.db".
             a.servidor = "/srv/datos";
             a.directorioBD = "/opt/otra/";
             a.baseDatos = "gestion.db";
         },
         "Provider=SQLite;Data Source=/srv/datos/gestion.db;Busy Timeout=30000", 1433, ""},
        {"SQLite: nombre relativo en la carpeta de la base", 4,
         [](AjustesConexion& a) {
             // With servidor empty, directorioBD is used instead, and the relative name may hold
             // subfolders.
             a.servidor.clear();
             a.directorioBD = "/opt/datos/";
             a.baseDatos = "sub/gestion.db";
         },
         "Provider=SQLite;Data Source=/opt/datos/sub/gestion.db;Busy Timeout=30000", 1433, ""},
        {"SQLite: un ';' en la ruta va entre llaves", 4,
         [](AjustesConexion& a) { a.baseDatos = "/tmp/a;b.db"; },
         "Provider=SQLite;Data Source={/tmp/a;b.db};Busy Timeout=30000", 1433, ""},
        {"SQLite: base en memoria", 4, [](AjustesConexion& a) { a.baseDatos = ":memory:"; },
         "Provider=SQLite;Data Source=:memory:;Busy Timeout=30000", 1433, ""},
        {"Tipo desconocido: sin cadena", 7, [](AjustesConexion&) {}, "", 1433, ""},
    };
    // Fresh settings per case, so one case's changes, including the port rewrite, cannot leak into
    // the next.
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        AjustesConexion a = ajustes();
        c.prepara(a);
        EXPECT_EQ(motorPara(c.tipo).cadenaConexion(a), QString::fromUtf8(c.cadena));
        EXPECT_EQ(a.puerto, c.puertoDespues);
        // Only SQL Server (1) and Oracle (3) have a default provider in DatosDeCadaMotor, so only
        // their provider is compared.
        if (c.tipo == 3 || c.tipo == 1) {
            EXPECT_EQ(a.provider, QString::fromUtf8(c.proveedorDespues));
        }
    }
}

// A bare relative name with neither servidor nor directorioBD set resolves against the program's
// folder, joined with the platform separator.
TEST(motoresCadena, SqliteRelativoSinCarpetaVaALaDelPrograma)
{
    AjustesConexion a;
    a.baseDatos = QStringLiteral("gestion.db");
    EXPECT_EQ(motorPara(4).cadenaConexion(a),
              QStringLiteral("Provider=SQLite;Data Source=") + plataforma::carpetaPrograma() + QDir::separator() +
                  QStringLiteral("gestion.db;Busy Timeout=30000"));
}

TEST(motoresCadena, CarpetaDeLaBaseDeDatos)
{
    // The separator is added only when the text ends in neither slash nor backslash. A trailing
    // backslash is kept as is whatever the platform separator, and an empty folder means the
    // program's folder.
    EXPECT_EQ(motores::carpetaBaseDatos(QStringLiteral("C:\\datos")), QStringLiteral("C:\\datos") + QDir::separator());
    EXPECT_EQ(motores::carpetaBaseDatos(QStringLiteral("C:\\datos\\")), QStringLiteral("C:\\datos\\"));
    EXPECT_EQ(motores::carpetaBaseDatos(QStringLiteral("/opt/datos/")), QStringLiteral("/opt/datos/"));
    EXPECT_EQ(motores::carpetaBaseDatos(QString()), plataforma::carpetaPrograma() + QDir::separator());

    // Access: the folder given without its backslash, as conecta completes it.
    AjustesConexion a;
    a.directorioBD = motores::carpetaBaseDatos(QStringLiteral("C:\\datos\\"));
    a.baseDatos = QStringLiteral("gestion.mdb");
    // Searching with the leading space also pins the "; Data Source=" spacing of the Access
    // string.
    EXPECT_TRUE(motorPara(0).cadenaConexion(a).contains(QStringLiteral(" Data Source=C:\\datos\\gestion.mdb;")));
}

TEST(motoresCadena, DatosDeCadaMotor)
{
    // One row per engine of the facts it reports. The numeric error codes are compared exactly as
    // given.
    struct Caso {
        int32_t tipo;
        const char* nombre;
        const char* proveedor;
        int32_t puerto;
        int32_t indiceDuplicado;
        int32_t timeOut;
        bool fichero;
        const char* lenguaje;
    };
    // Types 5 and -1 are unknown and answer with empty text, zeros and false.
    const Caso casos[] = {
        {0, "MS Access", "", 0, -105121349, -2147217871, true, ""},
        {1, "SQL Server", "sqloledb.1", 1433, 2601, -2147217871, false, "SELECT @@language as lenguaje"},
        {2, "MySQL", "", 3306, -1, -2147217871, false, ""},
        {3, "ORACLE", "OraOLEDB.Oracle", 1521, 0, -2147217871, false, ""},
        {4, "SQLite", "", 0, 19, -2147217871, true, ""},
        {5, "", "", 0, 0, 0, false, ""},
        {-1, "", "", 0, 0, 0, false, ""},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.tipo);
        const motores::Motor& m = motorPara(c.tipo);
        EXPECT_EQ(m.nombre(), QString::fromUtf8(c.nombre));
        EXPECT_EQ(m.providerPorDefecto(), QString::fromUtf8(c.proveedor));
        EXPECT_EQ(m.puertoPorDefecto(), c.puerto);
        EXPECT_EQ(m.errorIndiceDuplicado(), c.indiceDuplicado);
        EXPECT_EQ(m.errorTimeOut(), c.timeOut);
        // Only SQL Server recognises this message; the check just below shows the match is
        // case-sensitive.
        EXPECT_EQ(m.esErrorProtocolo(QStringLiteral("Error en protocolo en secuencia TDS")), c.tipo == 1);
        EXPECT_EQ(m.esFichero(), c.fichero);
        EXPECT_EQ(m.compruebaEdicionTrasConectar(), c.tipo == 1);
        EXPECT_EQ(m.consultaLenguajeServidor(), QString::fromUtf8(c.lenguaje));
    }
    // The same Access duplicate-index code, read as 32 unsigned bits.
    EXPECT_EQ(uint32_t(motorPara(0).errorIndiceDuplicado()), 0xF9BBF9BBu);
    EXPECT_FALSE(motorPara(1).esErrorProtocolo(QStringLiteral("error en protocolo en secuencia tds")));
    // motorPara hands back a reference to one object per type. The unknown types 8 and -3 share a
    // single object.
    EXPECT_EQ(&motorPara(2), &motorPara(2));
    EXPECT_EQ(&motorPara(8), &motorPara(-3));
}

TEST(motoresCadena, Ubicacion)
{
    struct Caso {
        int32_t tipo;
        const char* fuente;
        const char* carpeta;
    };
    // For Access, ubicacion gives the text before the last backslash. SQLite accepts either
    // separator and gives empty when there is none. Every other type gives empty.
    const Caso casos[] = {
        {0, "C:\\datos\\gestion.mdb", "C:\\datos"},
        {0, "\\\\srv\\comun\\g.mdb", "\\\\srv\\comun"},
        {0, "gestion.mdb", "gestion.mdb"},  // no backslash: all of it
        {4, "/opt/datos/gestion.db", "/opt/datos"},
        {4, "D:\\bd\\gestion.db", "D:\\bd"},
        {4, "gestion.db", ""},
        {1, "srv,1433", ""},
        {2, "C:\\x\\y", ""},
        {3, "C:\\x\\y", ""},
        {9, "C:\\x\\y", ""},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.fuente);
        // The trace names the source, since type 0 appears three times in the table.
        EXPECT_EQ(motorPara(c.tipo).ubicacion(QString::fromUtf8(c.fuente)), QString::fromUtf8(c.carpeta));
    }
}
