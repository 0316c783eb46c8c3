/*
 * Shows a frameless panel with a dark red heading stamped with the time its text last changed, a
 * close cross, a wrapped read-only text and "Aceptar". The button, a left click on the cross and
 * the optional timer all lead to acepta, which slides the panel shut, closes it and, when
 * abandonar_ is set, ends the program through comun::finPrograma. Two replaceable hooks live in
 * function-local statics: one run on every close of a panel, the other run in place of
 * std::exit(0) at the program's end.
 */
#include "comun/fMensajeSystem.h"

#include "comun/twips.h"

#include <plataforma/eventos.h>

#include <QCloseEvent>
#include <QDateTime>
#include <QFrame>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTimer>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <utility>

using comun::px;

namespace {

// Design sizes, in twips.
constexpr int anchoPanel = 6000;
constexpr int altoPanel = 2250;
constexpr int altoCabecera = 300;
constexpr int ladoCerrar = 240;
constexpr int anchoBoton = 1200;
constexpr int altoBoton = 360;
// Accepting slides the panel closed down to this height, 15 twips a step.
constexpr int altoCerrado = 150;
constexpr int pasoDeslizamiento = 15;
constexpr int pausaDeslizamientoMs = 5;

std::function<void()>& alCerrarMensajeSistema()
{
    static std::function<void()> f;
    return f;
}

std::function<void()>& funcionFinPrograma()
{
    static std::function<void()> f;
    return f;
}

// A white cross for the close picture, over the heading's colour.
QPixmap dibujaCruz(int lado)
{
    QPixmap p(lado, lado);
    p.fill(Qt::transparent);
    QPainter g(&p);
    g.setRenderHint(QPainter::Antialiasing);
    g.setPen(QPen(Qt::white, 2.0, Qt::SolidLine, Qt::RoundCap));
    const qreal m = lado * 0.25;
    g.drawLine(QPointF(m, m), QPointF(lado - m, lado - m));
    g.drawLine(QPointF(lado - m, m), QPointF(m, lado - m));
    return p;
}

}  // namespace

fMensajeSystem::fMensajeSystem(QWidget* propietario)
    : QWidget(propietario, Qt::Window | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("fMensajeSystem"));
    setWindowTitle(QStringLiteral("Mensaje del Sistema"));
    resize(px(anchoPanel), px(altoPanel));

    marco = new QFrame(this);
    marco->setObjectName(QStringLiteral("marco"));
    marco->setFrameShape(QFrame::Box);
    // The border covers the whole panel, so it lets mouse clicks pass to the controls beneath it.
    marco->setAttribute(Qt::WA_TransparentForMouseEvents);

    eCaption = new QLabel(this);
    eCaption->setObjectName(QStringLiteral("eCaption"));
    eCaption->setStyleSheet(QStringLiteral(
        "background-color: #8c1f1f; color: white; font-weight: bold; padding-left: 2px;"));

    iCerrar = new QLabel(this);
    iCerrar->setObjectName(QStringLiteral("iCerrar"));
    iCerrar->setPixmap(dibujaCruz(px(ladoCerrar)));
    iCerrar->setCursor(Qt::PointingHandCursor);
    // Clicks on the cross are taken in eventFilter, as a label has no clicked signal.
    iCerrar->installEventFilter(this);

    tMensaje = new QPlainTextEdit(this);
    tMensaje->setObjectName(QStringLiteral("tMensaje"));
    tMensaje->setReadOnly(true);
    tMensaje->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);  // lines wrap
    // Each new text re-stamps the heading, so it shows when this text arrived.
    connect(tMensaje, &QPlainTextEdit::textChanged, this, [this] { estampaCabecera(); });

    bAceptar = new QPushButton(QStringLiteral("Aceptar"), this);
    bAceptar->setObjectName(QStringLiteral("bAceptar"));
    bAceptar->setDefault(true);
    connect(bAceptar, &QPushButton::clicked, this, [this] { acepta(); });

    timAceptaAutomaticamente = new QTimer(this);
    timAceptaAutomaticamente->setObjectName(QStringLiteral("timAceptaAutomaticamente"));
    timAceptaAutomaticamente->setSingleShot(true);
    connect(timAceptaAutomaticamente, &QTimer::timeout, this, [this] { acepta(); });

    estampaCabecera();
    colocaControles();
}

void fMensajeSystem::ponTiempo(int32_t segundos)
{
    tiempo_ = segundos;
    // Below one second the timer is left as it is, neither started nor stopped. Worked: 5 gives
    // 5000 ms; the 64-bit product and the clamp to INT_MAX keep a large count from wrapping to a
    // negative interval.
    if (segundos >= 1) {
        const int64_t ms = int64_t{segundos} * 1000;
        timAceptaAutomaticamente->start(static_cast<int>(std::min<int64_t>(ms, INT_MAX)));
    }
}

void fMensajeSystem::ponMensaje(const QString& texto)
{
    QString visible = texto;
    visible.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    visible.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    tMensaje->setPlainText(visible);
}

void fMensajeSystem::estampaCabecera()
{
    eCaption->setText(QStringLiteral(" Mensaje del Sistema: ") +
                      QDateTime::currentDateTime().toString(QStringLiteral("dd/MM/yyyy HH:mm:ss")));
}

void fMensajeSystem::acepta()
{
    // The guard stops a second acceptance, from the cross, the button or the timer, while messages
    // run inside the slide.
    if (aceptando_)
        return;
    aceptando_ = true;
    timAceptaAutomaticamente->stop();
    // Read before the slide, since the panel may be destroyed during it.
    const bool terminar = abandonar_;

    // Window messages run between steps, so the panel may be gone when they
    // return (its owner closed it); then only the program's end is left.
    QPointer<fMensajeSystem> yo(this);
    // Worked: a 150-pixel panel is 2250 twips and shrinks one pixel a step down to 150 twips (10
    // pixels), 141 steps of at least 5 ms each.
    for (int alto = comun::twips(height()); alto >= altoCerrado; alto -= pasoDeslizamiento) {
        resize(width(), px(alto));
        plataforma::duerme(pausaDeslizamientoMs);
        plataforma::dejaCorrerMensajes();
        if (!yo)
            break;
    }
    if (yo) {
        close();
        // close() may destroy the panel, so it is checked again before the flag is reset; once
        // reset, the same panel can be shown and accepted once more.
        if (yo)
            aceptando_ = false;
    }
    // The program ends even when the panel was destroyed during the slide.
    if (terminar)
        comun::finPrograma();
}

void fMensajeSystem::resizeEvent(QResizeEvent* e)
{
    QWidget::resizeEvent(e);
    colocaControles();
}

void fMensajeSystem::colocaControles()
{
    const int ancho = width();
    const int alto = height();
    marco->setGeometry(0, 0, ancho, alto);
    // The heading sits one pixel inside the border and is 20 pixels tall; the cross is 16 pixels
    // square, 3 pixels in from the right and centred on the heading.
    eCaption->setGeometry(px(15), px(15), std::max(0, ancho - px(30)), px(altoCabecera));
    iCerrar->setGeometry(ancho - px(15) - px(30) - px(ladoCerrar),
                         px(15) + (px(altoCabecera) - px(ladoCerrar)) / 2, px(ladoCerrar),
                         px(ladoCerrar));
    // Worked for the 150-pixel panel: the button's top is 122 (150 - 24 - 4) and the text runs
    // from 25 for 89 pixels, ending 8 pixels above it.
    const int arribaBoton = alto - px(altoBoton) - px(60);
    bAceptar->setGeometry((ancho - px(anchoBoton)) / 2, arribaBoton, px(anchoBoton),
                          px(altoBoton));
    const int arribaTexto = px(15) + px(altoCabecera) + px(60);
    tMensaje->setGeometry(px(60), arribaTexto, std::max(0, ancho - px(120)),
                          std::max(0, arribaBoton - px(120) - arribaTexto));
    // Stacking: the heading and its cross above the border line.
    eCaption->raise();
    iCerrar->raise();
}

void fMensajeSystem::closeEvent(QCloseEvent* e)
{
    // Notifies on every close, whether it comes from acepta or from elsewhere.
    QWidget::closeEvent(e);
    comun::avisaCierreMensajeSistema();
}

bool fMensajeSystem::eventFilter(QObject* objeto, QEvent* e)
{
    if (objeto == iCerrar && e->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent*>(e)->button() == Qt::LeftButton) {
        acepta();
        return true;
    }
    return QWidget::eventFilter(objeto, e);
}

namespace comun {

std::function<void()> estableceAlCerrarMensajeSistema(std::function<void()> alCerrar)
{
    // Returns the hook it replaces, so a caller can put the earlier one back.
    return std::exchange(alCerrarMensajeSistema(), std::move(alCerrar));
}

std::function<void()> estableceFinPrograma(std::function<void()> fin)
{
    return std::exchange(funcionFinPrograma(), std::move(fin));
}

void finPrograma()
{
    // A copy: the function may replace itself while it runs.
    if (const auto fin = funcionFinPrograma()) {
        fin();
        return;
    }
    std::exit(0);
}

void avisaCierreMensajeSistema()
{
    // Does nothing when no hook is set.
    if (const auto alCerrar = alCerrarMensajeSistema())
        alCerrar();
}

}  // namespace comun
