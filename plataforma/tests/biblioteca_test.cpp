/*
 * Checks rutaBibliotecaDe, which maps an address to the path of the file loaded there. A function
 * of the library gives the SIN_ENTRADAS path and one of this test program gives the executable.
 * Null, a stack variable and a heap block give an empty string.
 */
#include <plataforma/biblioteca.h>
#include <plataforma/sistema.h>

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFileInfo>

#include <memory>

using namespace plataforma;

namespace {

int funcionDelPrograma()
{
    return 7;
}

QString canonica(const QString& ruta)
{
    return QFileInfo(ruta).canonicalFilePath();
}

}  // namespace

TEST(Biblioteca, RutaDelFicheroQueTieneUnSimbolo)
{
    // A function of the shared library, one of this program, and addresses
    // that belong to no file.
    const QString libreria = rutaBibliotecaDe(reinterpret_cast<const void*>(&variableEntorno));
    EXPECT_TRUE(QFileInfo(libreria).isAbsolute()) << libreria.toStdString();
    // Both sides go through canonica, so a link or another spelling of the same file still
    // compares equal.
    EXPECT_EQ(canonica(libreria), canonica(QStringLiteral(SIN_ENTRADAS)));
    EXPECT_EQ(canonica(rutaBibliotecaDe(reinterpret_cast<const void*>(&funcionDelPrograma))),
              canonica(QCoreApplication::applicationFilePath()));

    EXPECT_EQ(rutaBibliotecaDe(nullptr), QString());
    int enLaPila = 0;
    EXPECT_EQ(rutaBibliotecaDe(&enLaPila), QString());
    const auto enElMonticulo = std::make_unique<char[]>(1 << 20);
    EXPECT_EQ(rutaBibliotecaDe(enElMonticulo.get()), QString());
}
