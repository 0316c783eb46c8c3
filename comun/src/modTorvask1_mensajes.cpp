// modTorvask1: the message procedures. With real windows they show the
// program's own fMensaje and fMensajeSystem; without them (unattended, under
// tests) the texts go to the platform's interaction seam.
#include "comun/modTorvask1.h"

#include "comun/fMensaje.h"
#include "comun/fMensajeSystem.h"
#include "comun/twips.h"

#include <plataforma/aplicacion.h>
#include <plataforma/eventos.h>
#include <plataforma/interaccion.h>

#include <QApplication>
#include <QPointer>

namespace modTorvask1 {

namespace {

// Every lone CR becomes CR LF, as the text boxes want their line breaks. A
// CR LF already there stays as it is (not CR CR LF, an empty line more).
QString conCRLF(const QString& s)
{
    QString r;
    r.reserve(s.size() + 8);
    for (qsizetype i = 0; i < s.size(); ++i) {
        r += s.at(i);
        if (s.at(i) == QLatin1Char('\r') &&
            (i + 1 >= s.size() || s.at(i + 1) != QLatin1Char('\n')))
            r += QLatin1Char('\n');
    }
    return r;
}

// Position and sizes of the system-message panel while it slides open, in
// twips.
constexpr int posicionPanel = 150;
constexpr int altoPanelCerrado = 150;
constexpr int altoPanelAbierto = 2250;
constexpr int pasoPanel = 15;
constexpr int pausaPanelMs = 5;

}  // namespace

void mensajeAplicacion(const QString& texto, int16_t segundos)
{
    muestraMensaje(texto, plataforma::nombreProducto() + plataforma::textoVersion(),
                   QStringLiteral("E"), segundos);
}

void muestraMensaje(const QString& texto, const QString& titulo, const QString& tipo,
                    int16_t segundos)
{
    plataforma::Interaccion& interaccion = plataforma::interaccion();
    if (!interaccion.usaVentanas()) {
        // The same limit as the window's timer, so that a caller's fault
        // shows on a server too.
        if (segundos > 0)
            fMensaje::intervaloDe(segundos);
        plataforma::Icono icono = plataforma::Icono::Ninguno;
        if (tipo == QLatin1String("E"))
            icono = plataforma::Icono::Exclamacion;
        else if (tipo == QLatin1String("I"))
            icono = plataforma::Icono::Informacion;
        interaccion.mensaje(titulo, texto, icono, segundos > 0 ? segundos : 0);
        return;
    }

    fMensaje f(QApplication::activeWindow());
    f.setWindowTitle(titulo);
    f.ponTexto(conCRLF(texto));
    if (tipo == QLatin1String("E"))
        f.ponImagen(QStringLiteral("exclamacion"));
    else if (tipo == QLatin1String("I"))
        f.ponImagen(QStringLiteral("informacion"));
    if (segundos > 0)
        f.estableceTiempo(segundos);
    f.exec();
}

bool preguntaSiNo(const QString& texto)
{
    // The touch-screen variant (fMensaje.confirma) depends on a program
    // parameter this program never sets: the system box is always used.
    return plataforma::interaccion().pregunta(plataforma::nombreProducto(), texto);
}

void mensajeSistema(const QString& texto, QWidget* propietario, bool abandonar,
                    int32_t segundos)
{
    plataforma::Interaccion& interaccion = plataforma::interaccion();
    if (!interaccion.usaVentanas()) {
        interaccion.mensaje(QStringLiteral("Mensaje del Sistema"), texto,
                            plataforma::Icono::Informacion, segundos > 0 ? segundos : 0);
        // The message counts as accepted and closed at once.
        comun::avisaCierreMensajeSistema();
        if (abandonar)
            comun::finPrograma();
        return;
    }

    using comun::px;
    QPointer<fMensajeSystem> f = new fMensajeSystem(propietario);
    f->setAttribute(Qt::WA_DeleteOnClose);
    f->ponAbandonar(abandonar);
    f->ponMensaje(conCRLF(texto));
    f->ponTiempo(segundos);
    f->move(px(posicionPanel), px(posicionPanel));
    f->resize(f->width(), px(altoPanelCerrado));
    f->show();
    // Slides open; the panel may be accepted (and gone) before it is fully
    // open, as window messages run at every step.
    for (int alto = altoPanelCerrado; alto <= altoPanelAbierto; alto += pasoPanel) {
        if (!f || !f->isVisible())
            return;
        f->resize(f->width(), px(alto));
        plataforma::duerme(pausaPanelMs);
        plataforma::dejaCorrerMensajes();
    }
}

}  // namespace modTorvask1
