// The settings of the connection class as they reach the connection string:
// the whole port, and the folder of an Access file.

#include <conexion/aConexion.h>
#include <plataforma/sistema.h>

#include <gtest/gtest.h>

TEST(AConexionAjustes, ElPuertoLlegaEnteroALaCadena)
{
    struct Caso {
        int32_t tipo;
        int32_t puerto;       // as given to the setter
        int16_t clasico;      // what puerto() reads back
        int32_t tcp;          // the port itself
        const char* pieza;    // as it appears in the connection string
    };
    // Ports above 32767 read back from puerto() as negative 16-bit numbers. For example, 45000 -
    // 65536 = -20536, and 65535 gives -1. The fourth case feeds that negative value back in and
    // still gets 45000. Types 1 and 3 write the port in their own forms.
    const Caso casos[] = {
        {2, 3306, 3306, 3306, ";Port=3306;"},
        {2, 45000, -20536, 45000, ";Port=45000;"},
        {2, 65535, -1, 65535, ";Port=65535;"},
        {2, int16_t(-20536), -20536, 45000, ";Port=45000;"},  // a classic caller's copy of puerto()
        {1, 50000, -15536, 50000, "Data Source=srv,50000;"},
        {3, 40000, -25536, 40000, "(PORT=40000)"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.puerto);
        aConexion a;
        a.tipoConexion(c.tipo);
        a.servidor(QStringLiteral("srv"));
        a.sid(QStringLiteral("XE"));
        a.puerto(c.puerto);
        EXPECT_EQ(a.puerto(), c.clasico);
        EXPECT_EQ(a.puertoTcp(), c.tcp);
        EXPECT_TRUE(a.construyeCadenaConexion().contains(QString::fromLatin1(c.pieza)))
            << a.construyeCadenaConexion().toStdString();
        // A second object fed only the 16-bit value from puerto() must reach the same TCP port.
        // This checks the round trip that a classic caller makes.
        aConexion b;
        b.puerto(a.puerto());
        EXPECT_EQ(b.puertoTcp(), c.tcp);
    }
}

TEST(AConexionAjustes, CarpetaDeAccessConBarraInvertida)
{
    struct Caso {
        const char* carpeta;
        const char* carpetaDespues;
    };
    // The trailing backslash is added once when it is missing and never doubled, including on a
    // network path.
    const Caso casos[] = {
        {"C:\\datos", "C:\\datos\\"},
        {"C:\\datos\\", "C:\\datos\\"},
        {"\\\\servidor\\datos", "\\\\servidor\\datos\\"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.carpeta);
        aConexion a;
        a.tipoConexion(0);
        a.directorioBD(QString::fromLatin1(c.carpeta));
        a.baseDatos(QStringLiteral("gestion.mdb"));
        EXPECT_EQ(a.construyeCadenaConexion(),
                  QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0; Data Source=") + QString::fromLatin1(c.carpetaDespues) +
                      QStringLiteral("gestion.mdb;Persist Security Info=False"));
        EXPECT_EQ(a.directorioBD(), QString::fromLatin1(c.carpetaDespues));
    }
    // No folder: the program's, with the same backslash.
    aConexion a;
    a.tipoConexion(0);
    a.baseDatos(QStringLiteral("gestion.mdb"));
    EXPECT_EQ(a.construyeCadenaConexion(), QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0; Data Source=") +
                                               plataforma::carpetaPrograma() +
                                               QStringLiteral("\\gestion.mdb;Persist Security Info=False"));
}

// One settings value in: the same string as the eight setters give, the
// classic provider rule of type 1, and what MySQL and Oracle adjust for good.
TEST(AConexionAjustes, UnValorDeAjustesComoLosOchoSetters)
{
    // Type 7 is outside the combo's 0–4 range. It is included to check that an unknown type also
    // gives the same result by both routes.
    for (int32_t tipo : {0, 1, 2, 3, 4, 7}) {
        SCOPED_TRACE(tipo);
        AjustesConexion a;
        a.tipoConexion = tipo;
        a.servidor = QStringLiteral("srv");
        a.baseDatos = QStringLiteral("gestion");
        a.login = QStringLiteral("u");
        a.password = QStringLiteral("p");
        a.puerto = 1433;
        // The SID is given only to type 3.
        a.sid = tipo == 3 ? QStringLiteral("XE") : QString();
        aConexion juntos;
        juntos.ajustes(a);
        aConexion unoAUno;
        unoAUno.tipoConexion(tipo);
        unoAUno.servidor(a.servidor);
        unoAUno.baseDatos(a.baseDatos);
        unoAUno.login(a.login);
        unoAUno.Password(a.password);
        unoAUno.puerto(a.puerto);
        unoAUno.sid(a.sid);
        EXPECT_EQ(juntos.construyeCadenaConexion(), unoAUno.construyeCadenaConexion());
        EXPECT_EQ(juntos.tipoConexion(), tipo);
        EXPECT_EQ(juntos.ajustes().puerto, unoAUno.puertoTcp());
        EXPECT_EQ(juntos.ajustes().provider, unoAUno.provider());
    }
    // Only the type is set here. Even so, an empty settings value of type 1 still gets a provider
    // filled in.
    AjustesConexion sqlServer;
    sqlServer.tipoConexion = 1;
    aConexion c;
    c.ajustes(sqlServer);
    EXPECT_EQ(c.provider(), QStringLiteral("sqloledb.1"));
}

TEST(AConexionAjustes, NombreDelMotor)
{
    // Type 9 has no name and gives an empty string, both from the static form and from an object.
    const std::pair<int32_t, const char*> casos[] = {
        {0, "MS Access"}, {1, "SQL Server"}, {2, "MySQL"}, {3, "ORACLE"}, {4, "SQLite"}, {9, ""}};
    for (const auto& [tipo, nombre] : casos) {
        EXPECT_EQ(aConexion::nombreMotor(tipo), QString::fromUtf8(nombre)) << tipo;
        aConexion c;
        c.tipoConexion(tipo);
        EXPECT_EQ(c.nombreMotor(), QString::fromUtf8(nombre)) << tipo;
    }
}
