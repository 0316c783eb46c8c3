// A small program on the platform, run by the tests with no display: its
// messages must reach stderr and its question must answer No by itself.
#include <plataforma/aplicacion.h>
#include <plataforma/interaccion.h>

#include <QGuiApplication>

#include <cstdio>

int main(int argc, char** argv)
{
    auto app = plataforma::creaAplicacion(argc, argv, QStringLiteral("sinpantalla"),
                                          QStringLiteral("1.2.3"));
    auto& ui = plataforma::interaccion();
    ui.mensaje(plataforma::nombreProducto() + plataforma::textoVersion(),
               QStringLiteral("Copia terminada\r\ncon éxito"), plataforma::Icono::Informacion);
    const bool si = ui.pregunta(QStringLiteral("Pregunta"), QStringLiteral("¿Seguir?"));
    std::printf("plataforma=%s ventanas=%d respuesta=%d\n",
                qPrintable(QGuiApplication::platformName()), ui.usaVentanas() ? 1 : 0, si ? 1 : 0);
    return 0;
}
