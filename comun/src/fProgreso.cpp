/*
 * Shows a borderless progress window and keeps its count. presentaBarra places it, free near the
 * screen's corner or as a child of the owner; iniciaContador shows it, resets the count and works
 * out the bar's step; each incrementaBarra widens the bar, re-estimates the time left and lets
 * messages run so the window repaints and Cancelar can be pressed. cancelado_ and terminado_ are
 * shared with closeEvent, which lets the window close only once one of them is set. The heading
 * strip doubles as a title bar for dragging.
 */
#include "comun/fProgreso.h"

#include "comun/twips.h"

#include <plataforma/eventos.h>

#include <QCloseEvent>
#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>
#include <QWindow>

#include <algorithm>
#include <cmath>

using comun::px;

namespace {

// Design sizes, in twips.
constexpr int anchoVentana = 4800;
constexpr int altoVentana = 1500;
constexpr int altoCaption = 300;
constexpr int margen = 120;
constexpr int altoTexto = 270;
constexpr int anchoCancelar = 1200;
constexpr int altoCancelar = 360;
// The bar sits one pixel inside its background on every side, so that a full
// bar is the background's width less 30 twips.
constexpr int holguraBarra = 15;

// Placement: off the screen's lower right corner, or the owner's.
constexpr int separacionPantallaX = 200;
constexpr int separacionPantallaY = 1200;
constexpr int separacionPadreX = 1200;
constexpr int separacionPadreY = 500;

// "Resta: ..." for `segundos` left; nothing while a few seconds remain.
QString textoTiempoRestante(int64_t segundos)
{
    int64_t horas = 0;
    int64_t minutos = 0;
    if (segundos >= 3600) {
        horas = segundos / 3600;
        segundos -= horas * 3600;
    }
    if (segundos > 59) {
        minutos = segundos / 60;
        segundos -= minutos * 60;
    }
    // Worked: 3725 s gives "Resta: 1 h. 2m." (the 5 seconds dropped), 125 s gives "Resta: 2 min.
    // ", 45 s gives "Resta: 45 s." and 5 s an empty text; seconds show only below a minute.
    if (horas >= 1)
        return QStringLiteral("Resta: %1 h. %2m.").arg(horas).arg(minutos);
    if (minutos >= 1)
        return QStringLiteral("Resta: %1 min. ").arg(minutos);
    if (segundos < 6)
        return {};
    return QStringLiteral("Resta: %1 s.").arg(segundos);
}

}  // namespace

fProgreso::fProgreso(QWidget* padre) : QWidget(padre, Qt::Window | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("fProgreso"));
    setWindowTitle(QStringLiteral("Progreso"));
    resize(px(anchoVentana), px(altoVentana));
    const int ancho = px(anchoVentana);

    // The border is created first so that it lies under every other control.
    borde = new QFrame(this);
    borde->setObjectName(QStringLiteral("borde"));
    borde->setFrameShape(QFrame::Box);
    borde->setGeometry(0, 0, ancho, px(altoVentana));
    borde->setAttribute(Qt::WA_TransparentForMouseEvents);

    eCaption = new QLabel(this);
    eCaption->setObjectName(QStringLiteral("eCaption"));
    eCaption->setGeometry(px(15), px(15), ancho - px(30), px(altoCaption));
    eCaption->setAutoFillBackground(true);
    eCaption->setStyleSheet(
        QStringLiteral("background-color: #1f4e8c; color: white; font-weight: bold; "
                       "padding-left: 4px;"));
    eCaption->setCursor(Qt::SizeAllCursor);
    eCaption->installEventFilter(this);

    eProgreso = new QLabel(QStringLiteral("Progreso"), this);
    eProgreso->setObjectName(QStringLiteral("eProgreso"));
    eProgreso->setGeometry(px(margen), px(405), ancho - 2 * px(margen), px(altoTexto));

    eBarraFondo = new QFrame(this);
    eBarraFondo->setObjectName(QStringLiteral("eBarraFondo"));
    eBarraFondo->setGeometry(px(margen), px(720), ancho - 2 * px(margen), px(altoTexto));
    eBarraFondo->setStyleSheet(
        QStringLiteral("QFrame#eBarraFondo { background-color: white; border: 1px solid gray; }"));

    eBarra = new QFrame(this);
    eBarra->setObjectName(QStringLiteral("eBarra"));
    eBarra->setGeometry(eBarraFondo->x() + px(holguraBarra), eBarraFondo->y() + px(holguraBarra),
                        0, eBarraFondo->height() - 2 * px(holguraBarra));
    eBarra->setStyleSheet(QStringLiteral("QFrame#eBarra { background-color: #2f7bd6; }"));

    eTiempoRestante = new QLabel(QStringLiteral("Tiempo Restante"), this);
    eTiempoRestante->setObjectName(QStringLiteral("eTiempoRestante"));
    eTiempoRestante->setGeometry(px(margen), px(1080),
                                 ancho - 3 * px(margen) - px(anchoCancelar), px(altoTexto));

    bCancelar = new QPushButton(QStringLiteral("Cancelar"), this);
    bCancelar->setObjectName(QStringLiteral("bCancelar"));
    bCancelar->setGeometry(ancho - px(margen) - px(anchoCancelar), px(1035), px(anchoCancelar),
                           px(altoCancelar));
    connect(bCancelar, &QPushButton::clicked, this, [this] { pulsaCancelar(); });
}

void fProgreso::activaBarra(const QString& titulo, int32_t maximo, QWidget* fPadre,
                            intptr_t ventanaPadre)
{
    presentaBarra(fPadre);
    if (ventanaPadre > 0) {
        // A native window of another toolkit or process. QWindow::fromWinId
        // answers null where the platform has no foreign windows.
        if (QWindow* ajena = QWindow::fromWinId(static_cast<WId>(ventanaPadre))) {
            // winId() creates the native window; without it windowHandle() could answer null and
            // nothing would be re-parented.
            winId();  // the native window must exist before it is re-parented
            if (QWindow* propia = windowHandle())
                propia->setParent(ajena);
        }
    }
    iniciaContador(titulo, maximo);
}

void fProgreso::presentaBarra(QWidget* fPadre)
{
    cancelado_ = false;
    terminado_ = false;
    padre_ = fPadre;
    if (!fPadre) {
        // Only a child is turned back into a window; setParent hides the widget, so it is not
        // called when nothing changes, and iniciaContador shows the window again.
        if (parentWidget())
            setParent(nullptr, Qt::Window | Qt::FramelessWindowHint);
        const QScreen* pantalla = screen() ? screen() : QGuiApplication::primaryScreen();
        // Worked: on a 1920 by 1080 screen the 320 by 100 window goes to 1587, 900, that is 13
        // pixels from the right and 80 above the bottom.
        const QRect r = pantalla ? pantalla->geometry() : QRect(0, 0, 1024, 768);
        move(r.left() + r.width() - width() - px(separacionPantallaX),
             r.top() + r.height() - height() - px(separacionPantallaY));
    } else {
        if (parentWidget() != fPadre || isWindow())
            setParent(fPadre, Qt::Widget);
        // As a child it sits 80 pixels left of the owner's right edge and 33 above its bottom,
        // pinned at 0 when the owner is too small.
        move(std::max(0, fPadre->width() - width() - px(separacionPadreX)),
             std::max(0, fPadre->height() - height() - px(separacionPadreY)));
    }
}

void fProgreso::iniciaContador(const QString& titulo, int32_t maximo)
{
    show();
    eCaption->setText(titulo + QLatin1Char(' '));
    // A new count starts from nothing, whatever an earlier one reached.
    maximo_ = maximo;
    cuenta_ = 0;
    terminado_ = false;
    posicion_ = 0;
    eBarra->resize(0, eBarra->height());
    // Worked: the background is 304 pixels, 4560 twips, less 30 for the inset, so 4530 twips of
    // bar; with maximo 100 each item is 45.3 twips. A maximo of 0 or less gives a step of 0, so
    // the bar never grows.
    paso_ = maximo > 0 ? static_cast<float>(comun::twips(eBarraFondo->width()) - 2 * holguraBarra) /
                             static_cast<float>(maximo)
                       : 0.0f;
    inicio_ = reloj ? reloj() : QDateTime::currentDateTime();
}

void fProgreso::incrementaBarra(const std::optional<QString>& progreso, float incremento)
{
    if (progreso)
        eProgreso->setText(*progreso);

    ++cuenta_;
    posicion_ += paso_ * incremento;
    // posicion_ is kept in twips as a float so fractions add up across items; only the drawn width
    // is rounded, e.g. 45.3 twips to 45 and then to 3 pixels.
    eBarra->resize(std::max(0, px(static_cast<int>(std::lround(posicion_)))), eBarra->height());

    // Whole seconds so far; scaled by the share done into the seconds left.
    const QDateTime ahora = reloj ? reloj() : QDateTime::currentDateTime();
    int64_t segundos = inicio_.isValid() ? inicio_.secsTo(ahora) : 0;
    if (paso_ != 0 && maximo_ != 0 && posicion_ != 0) {
        // hecho is the percentage done by bar position, so an incremento above 1 counts as several
        // items. Worked: 20 s spent with a quarter done gives hecho 25 and 20 × 100 / 25 − 20 = 60
        // s left, shown "Resta: 1 min. ". Without a step, maximo or position the elapsed time is
        // shown as it is.
        const double hecho = static_cast<double>(posicion_) / paso_ / maximo_ * 100.0;
        segundos = std::llrint(static_cast<double>(segundos) * 100.0 / hecho -
                               static_cast<double>(segundos));
    }
    eTiempoRestante->setText(textoTiempoRestante(segundos));

    // terminado_ follows the count of calls, not the bar; with maximo 0 the first call finishes.
    if (cuenta_ >= maximo_)
        terminado_ = true;
    plataforma::dejaCorrerMensajes();
}

void fProgreso::descarga()
{
    // Set first so that closeEvent accepts; cancelado() then stays true until presentaBarra clears
    // it.
    cancelado_ = true;
    close();
}

void fProgreso::closeEvent(QCloseEvent* e)
{
    if (cancelado_ || terminado_)
        e->accept();
    else
        e->ignore();
}

void fProgreso::pulsaCancelar()
{
    // Set before the owner is called, so the owner's cancelaProgreso already sees cancelado()
    // true.
    cancelado_ = true;
    QObject* padre = padre_.data();
    // indexOfMethod looks up the normalised signature among slots, signals and Q_INVOKABLE
    // methods; an owner without it, or one already destroyed (the QPointer then reads null), only
    // gets the flag.
    if (!padre || padre->metaObject()->indexOfMethod("cancelaProgreso()") < 0)
        return;
    try {
        QMetaObject::invokeMethod(padre, "cancelaProgreso", Qt::DirectConnection);
    } catch (...) {
        // The owner's trouble in cancelling is not the progress window's.
    }
}

bool fProgreso::eventFilter(QObject* objeto, QEvent* e)
{
    if (objeto != eCaption)
        return QWidget::eventFilter(objeto, e);

    switch (e->type()) {
    case QEvent::MouseButtonPress: {
        auto* m = static_cast<QMouseEvent*>(e);
        if (m->button() != Qt::LeftButton)
            break;
        // A press on the strip is a press on a title bar: the window system
        // moves the window. Where it cannot (a child window, some
        // platforms), the window follows the mouse by hand.
        if (isWindow() && windowHandle() && windowHandle()->startSystemMove())
            return true;
        arrastrando_ = true;
        // The grip is the mouse's offset from the window's position; moving the window to the
        // mouse less that offset keeps the grabbed point under the mouse, so a 10-pixel move of
        // the mouse moves the window 10 pixels.
        agarre_ = m->globalPosition().toPoint() - pos();
        return true;
    }
    case QEvent::MouseMove:
        if (arrastrando_) {
            move(static_cast<QMouseEvent*>(e)->globalPosition().toPoint() - agarre_);
            return true;
        }
        break;
    case QEvent::MouseButtonRelease:
        if (arrastrando_) {
            arrastrando_ = false;
            return true;
        }
        break;
    default:
        break;
    }
    return QWidget::eventFilter(objeto, e);
}
