/*
 * Tests a list of named values that ignores case in names. It keeps one shared instance for the
 * process and stores names lowercased in insertion order, read back by 1-based position. Setting
 * an existing name again moves it to the end, and a missing name throws unless initialisation is
 * waived.
 */
#include <conexion/cListaParametros.h>

#include <plataforma/error.h>

#include <gtest/gtest.h>

using plataforma::Variant;

TEST(cListaParametros, UnaSolaListaParaTodoElProceso)
{
    EXPECT_EQ(&cListaParametros::instancia(), &cListaParametros::instancia());
}

TEST(cListaParametros, NombresSinDistinguirMayusculasYOrdenDeInsercion)
{
    cListaParametros l;
    l.valor(QStringLiteral("perfil"), Variant(QStringLiteral("ADMIN")));
    l.valor(QStringLiteral("formatoFecha"), Variant(QStringLiteral("dd-mm-yy")));
    l.valor(QStringLiteral("codAgente"), Variant(7));
    EXPECT_EQ(l.valor(QStringLiteral("Perfil")).aTexto(), QStringLiteral("ADMIN"));
    EXPECT_TRUE(l.existeValor(QStringLiteral("FORMATOFECHA")));
    ASSERT_EQ(l.nParametros(), 3);
    // Positions start at 1 and names come back lowercased, so "formatoFecha", the second name
    // inserted, is read back as "formatofecha" at position 2.
    EXPECT_EQ(l.parametro(2), QStringLiteral("formatofecha"));

    // Setting it again replaces the value and moves the name to the end.
    l.valor(QStringLiteral("PERFIL"), Variant(QStringLiteral("USUARIO")));
    EXPECT_EQ(l.nParametros(), 3);
    // After "perfil" is replaced, the order is formatofecha, codagente, perfil, so the other two
    // names each move up one place.
    EXPECT_EQ(l.parametro(1), QStringLiteral("formatofecha"));
    EXPECT_EQ(l.parametro(3), QStringLiteral("perfil"));
    EXPECT_EQ(l.valor(QStringLiteral("perfil")).aTexto(), QStringLiteral("USUARIO"));
    EXPECT_EQ(l.valor(QStringLiteral("codagente")).aEntero32(), 7);
}

TEST(cListaParametros, ParametroQueFalta)
{
    cListaParametros l;
    try {
        (void)l.valor(QStringLiteral("Perfil"));
        FAIL() << "debe fallar";
    } catch (const plataforma::Error& e) {
        // The error keeps the name exactly as the caller spelled it ("Perfil", not lowercased),
        // with number 10008 and an empty origin.
        EXPECT_EQ(e.numero(), 10008);
        EXPECT_EQ(e.descripcion(), QStringLiteral("No se encontró el parámetro: Perfil"));
        EXPECT_TRUE(e.origen().isEmpty());
    }
    // With the waiver set, a missing name gives an empty text value instead of throwing, and
    // reading it does not add the name to the list.
    l.noHaceFaltaIniciar(true);
    const Variant v = l.valor(QStringLiteral("perfil"));
    EXPECT_TRUE(v.esTexto());
    EXPECT_EQ(v.aTexto(), QString());
    EXPECT_FALSE(l.existeValor(QStringLiteral("perfil")));
}

TEST(cListaParametros, LimpiarLoOlvidaTodo)
{
    cListaParametros l;
    l.valor(QStringLiteral("a"), Variant(1));
    l.limpiar();
    EXPECT_EQ(l.nParametros(), 0);
    EXPECT_FALSE(l.existeValor(QStringLiteral("a")));
    // Both an index past the end and index 0 throw, which matches 1-based positions on an empty
    // list.
    EXPECT_THROW((void)l.parametro(1), plataforma::Error);
    EXPECT_THROW((void)l.parametro(0), plataforma::Error);
}
