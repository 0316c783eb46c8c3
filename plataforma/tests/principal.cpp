// Main of every test suite: Qt widgets need an application object; with no
// display the offscreen platform is chosen, so window tests run anywhere.
#include <plataforma/aplicacion.h>

#include <gtest/gtest.h>

#include <QApplication>

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    plataforma::eligePlataformaGrafica();
    QApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("vox9pruebas"));
    QCoreApplication::setApplicationVersion(QStringLiteral("9.1.0"));
    return RUN_ALL_TESTS();
}
