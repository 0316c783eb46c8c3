#include "lineaAjustes.h"

#include <comun/modTorvask1.h>

#include <gtest/gtest.h>

namespace {

const QString kLanzador = QStringLiteral("/opt/vox9");

struct Caso {
    const char* linea;
    int32_t tipo;          // as parsed
    const char* provider;
    const char* sid;
    int nParametros;
    int32_t tipoDescarga;  // after the long form forces type 1
    const char* carpeta;
    const char* carpetaLocal;
    const char* fichero;
    const char* ini;       // rewritten line, with "<P>" for the stored password
};

}  // namespace

TEST(LineaAjustes, FormasDeLaLineaYSuReescritura)
{
    const Caso casos[] = {
        // Type 1 with empty provider and SID, five parameters.
        {"1,,|srv,db,u,clave,1433", 1, "", "", 5, 1, "", "/opt/vox9", "vox9.exe", "1,,|srv,db,u,<P>,1433"},
        // No bar: type 1, empty provider and SID.
        {"srv,db,u,clave,1433", 1, "", "", 5, 1, "", "/opt/vox9", "vox9.exe", "1,,|srv,db,u,<P>,1433"},
        // Type 0 is read as 1.
        {"0,,|srv,db,u,clave,1433", 1, "", "", 5, 1, "", "/opt/vox9", "vox9.exe", "1,,|srv,db,u,<P>,1433"},
        // MySQL stays MySQL with five parameters...
        {"2,,|srv,db,u,clave,3306", 2, "", "", 5, 2, "", "/opt/vox9", "vox9.exe", "2,,|srv,db,u,<P>,3306"},
        // ...and becomes SQL Server with six or more.
        {"2,,|srv,db,u,clave,3306,Sistema", 2, "", "", 6, 1, "Sistema", "/opt/vox9", "vox9.exe",
         "1,,|srv,db,u,<P>,3306,Sistema,/opt/vox9,vox9.exe"},
        // Oracle with provider and SID; the host form's trailing comma before the bar.
        {"3,OraOLEDB.Oracle,ORCL,|ora,db,u,clave,1521,,,app.exe", 3, "OraOLEDB.Oracle", "ORCL", 8, 1, "",
         "/opt/vox9", "app.exe", "1,OraOLEDB.Oracle,ORCL|ora,db,u,<P>,1521,,/opt/vox9,app.exe"},
        // An SQLite store stays SQLite in the long form (a file, no server).
        {"4,,,|/datos,almacen.db,u,clave,0,,,vox9.exe", 4, "", "", 8, 4, "", "/opt/vox9", "vox9.exe",
         "4,,|/datos,almacen.db,u,<P>,0,,/opt/vox9,vox9.exe"},
        // Action and seconds are never written back.
        {"1,,|srv,db,u,clave,1433,Sistema,C:\\App,vox9.exe,E,5", 1, "", "", 10, 1, "Sistema", "C:\\App",
         "vox9.exe", "1,,|srv,db,u,<P>,1433,Sistema,C:\\App,vox9.exe"},
    };
    const QString guardada = modTorvask1::cadenaAHex(modTorvask1::encriptaPassword(QStringLiteral("clave")));
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.linea);
        const LineaAjustes l = analizaLineaAjustes(QString::fromLatin1(c.linea));
        ASSERT_TRUE(l.valida()) << l.error.toStdString();
        EXPECT_EQ(l.tipoConexion, c.tipo);
        EXPECT_EQ(l.provider, QString::fromLatin1(c.provider));
        EXPECT_EQ(l.sid, QString::fromLatin1(c.sid));
        EXPECT_EQ(l.parametros.size(), c.nParametros);
        const Descarga d = resuelveDescarga(l, kLanzador);
        EXPECT_EQ(d.tipoConexion, c.tipoDescarga);
        EXPECT_EQ(d.carpeta, QString::fromLatin1(c.carpeta));
        EXPECT_EQ(d.carpetaLocal, QString::fromLatin1(c.carpetaLocal));
        EXPECT_EQ(d.fichero, QString::fromLatin1(c.fichero));
        EXPECT_EQ(lineaIniReescrita(l, d, guardada),
                  QString::fromLatin1(c.ini).replace(QStringLiteral("<P>"), guardada));
    }
}

TEST(LineaAjustes, LineasQueNoSirven)
{
    struct Malo {
        const char* linea;
        bool pocos;
        const char* error;  // part of the reason given
    };
    const Malo casos[] = {
        {"srv,db,u,clave", true, ""},
        {"1,,|srv,db,u", true, ""},
        {"", true, ""},
        {"x,,|srv,db,u,clave,1433", false, "el tipo de conexión «x» no es un número"},
        {"99999,,|srv,db,u,clave,1433", false, "el tipo de conexión «99999»"},
        {"1,,|srv,db,u,clave,puerto", false, "el puerto «puerto» no es un número"},
        {"1,,|srv,db,u,clave,1433,S,C:\\App,v.exe,E,cinco", false, "la espera en segundos «cinco»"},
    };
    for (const Malo& m : casos) {
        SCOPED_TRACE(m.linea);
        const LineaAjustes l = analizaLineaAjustes(QString::fromUtf8(m.linea));
        EXPECT_FALSE(l.valida());
        EXPECT_EQ(l.pocosParametros, m.pocos);
        if (!m.pocos) {
            EXPECT_TRUE(l.error.contains(QString::fromUtf8(m.error))) << l.error.toStdString();
        }
    }
    // An empty seconds field is no wait at all, not an error.
    EXPECT_TRUE(analizaLineaAjustes(QStringLiteral("srv,db,u,clave,1433,S,C:\\App,v.exe,E,")).valida());
}

TEST(LineaAjustes, LineaDelFormularioDeConexion)
{
    EXPECT_EQ(lineaIniDesdeHost(2, QString(), QString(), QStringLiteral("srv"), QStringLiteral("db"),
                                QStringLiteral("u"), QStringLiteral("ABCD"), QStringLiteral("3306"),
                                QStringLiteral("vox9.exe")),
              QStringLiteral("2,,,|srv,db,u,ABCD,3306,,,vox9.exe"));
    const QString sinAplicacion = lineaIniDesdeHost(1, QStringLiteral("sqloledb.1"), QString(), QStringLiteral("srv"),
                                                    QStringLiteral("db"), QStringLiteral("u"),
                                                    QStringLiteral("ABCD"), QStringLiteral("1433"), QString());
    EXPECT_EQ(sinAplicacion, QStringLiteral("1,sqloledb.1,,|srv,db,u,ABCD,1433"));
    // The application name makes the line long: the next read takes the long branch.
    const LineaAjustes l = analizaLineaAjustes(QStringLiteral("2,,,|srv,db,u,ABCD,3306,,,vox9.exe"));
    EXPECT_EQ(l.parametros.size(), 8);
    EXPECT_EQ(resuelveDescarga(l, kLanzador).tipoConexion, 1);
}

TEST(LineaAjustes, CadaNumeroSeLeeUnaVezYSeUsaComoSeLeyo)
{
    struct Caso {
        const char* puerto;
        int32_t valor;       // -1: refused
        const char* motivo;  // part of the reason when refused
    };
    const Caso casos[] = {
        {"3306", 3306, ""},
        {" 3306 ", 3306, ""},
        {"3306.0", 3306, ""},
        {"3306,0", 3306, ""},
        {"1e3", 1000, ""},
        {"&HCEA", 3306, ""},
        {"&hafc8", 45000, ""},
        {"45000", 45000, ""},
        {"65535", 65535, ""},
        {"0", 0, ""},  // no port: the file engines
        // A fraction is not rounded into another port.
        {"2.6", -1, "el puerto «2.6» no es un número entero de 0 a 65535"},
        {"1.433", -1, "el puerto «1.433» no es un número entero de 0 a 65535"},
        {"65536", -1, "el puerto «65536» no es un número entero de 0 a 65535"},
        {"-1", -1, "el puerto «-1» no es un número entero de 0 a 65535"},
        {"&HFFFFFFFF", -1, "no es un número entero de 0 a 65535"},
        {"nan", -1, "el puerto «nan» no es un número."},
        {"1e999", -1, "el puerto «1e999» no es un número."},
        {"", -1, "el puerto «» no es un número."},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.puerto);
        const LineaAjustes l = analizaLineaAjustes(QStringLiteral("2,,|srv,db,u,clave,") + QString::fromUtf8(c.puerto));
        if (c.valor < 0) {
            EXPECT_FALSE(l.valida());
            EXPECT_TRUE(l.error.contains(QString::fromUtf8(c.motivo))) << l.error.toStdString();
        } else {
            ASSERT_TRUE(l.valida()) << l.error.toStdString();
            EXPECT_EQ(l.puerto, c.valor);
        }
    }

    // The type rounds as the classic conversion does; the seconds keep their fraction.
    EXPECT_EQ(analizaLineaAjustes(QStringLiteral("2.6,,|s,d,u,p,1")).tipoConexion, 3);
    EXPECT_EQ(analizaLineaAjustes(QStringLiteral("2.5,,|s,d,u,p,1")).tipoConexion, 2);
    EXPECT_EQ(analizaLineaAjustes(QStringLiteral("&H2,,|s,d,u,p,1")).tipoConexion, 2);
    EXPECT_DOUBLE_EQ(analizaLineaAjustes(QStringLiteral("s,d,u,p,1,S,C:\\App,v.exe,E,2.5")).segundos, 2.5);
    EXPECT_DOUBLE_EQ(analizaLineaAjustes(QStringLiteral("s,d,u,p,1,S,C:\\App,v.exe,E,1e1")).segundos, 10);
    EXPECT_DOUBLE_EQ(analizaLineaAjustes(QStringLiteral("s,d,u,p,1,S,C:\\App,v.exe,E")).segundos, 0);
    EXPECT_TRUE(analizaLineaAjustes(QStringLiteral("s,d,u,p,1,S,C:\\App,v.exe,E,-3"))
                    .error.contains(QStringLiteral("la espera en segundos «-3» no es un número de 0 a 86400")));
}
