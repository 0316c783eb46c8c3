// The settings of the connection class as they reach the connection string.

#include <conexion/aConexion.h>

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
        aConexion b;
        b.puerto(a.puerto());
        EXPECT_EQ(b.puertoTcp(), c.tcp);
    }
}
