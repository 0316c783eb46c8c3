/*
 * Shows a connecting dialog in which a line grows from the left towards a database picture. A 10
 * ms timer calls paso, which moves the line's end by one pixel, swaps in the lit cylinder when the
 * line reaches it, and then lets pending events run. estado and estableciendoConexion update the
 * two labels. conexionEstablecida stops the animation and leaves a green line drawn up to the
 * picture, and hiding the dialog also stops the timer.
 */
#include "conexion/fAccesoBaseDatos.h"

#include <plataforma/eventos.h>

#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QTimer>

namespace {

// The database picture: a cylinder, grey when idle, lit when the line reaches it.
QPixmap cilindro(bool activa)
{
    QPixmap p(40, 48);
    p.fill(Qt::transparent);
    QPainter g(&p);
    g.setRenderHint(QPainter::Antialiasing);
    const QColor cuerpo = activa ? QColor(0x30, 0xA0, 0x40) : QColor(0x90, 0x90, 0x98);
    g.setPen(QPen(cuerpo.darker(160), 1.5));
    g.setBrush(cuerpo);
    // The body and the bottom ellipse are drawn with an outline. The inner rectangle is then
    // refilled without a pen to hide the outline lines inside the body before the top ellipse goes
    // on.
    g.drawRect(QRectF(2, 8, 36, 32));
    g.drawEllipse(QRectF(2, 32, 36, 14));
    g.setPen(Qt::NoPen);
    g.drawRect(QRectF(2.75, 8, 34.5, 32));
    g.setPen(QPen(cuerpo.darker(160), 1.5));
    g.setBrush(cuerpo.lighter(130));
    g.drawEllipse(QRectF(2, 2, 36, 14));
    return p;
}

constexpr int kInicioLinea = 70;
constexpr int kPaso = 1;  // 15 twips per tick

}  // namespace

LineaConexion::LineaConexion(QWidget* padre) : QWidget(padre)
{
    // Lets mouse clicks pass through the line to the widgets underneath.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void LineaConexion::paintEvent(QPaintEvent*)
{
    QPainter g(this);
    g.setPen(QPen(color, 2));
    g.drawLine(x1, height() / 2, x2, height() / 2);
}

fAccesoBaseDatos::fAccesoBaseDatos(QWidget* padre) : QDialog(padre)
{
    setObjectName(QStringLiteral("fAccesoBaseDatos"));
    setWindowTitle(QStringLiteral("Acceso a la base de datos"));
    setFixedSize(360, 150);

    fondo = new QLabel(this);
    fondo->setObjectName(QStringLiteral("fondo"));
    fondo->setScaledContents(true);
    // A 4×64 gradient stretched by setScaledContents fills the dialog, and resizeEvent keeps it at
    // full size and below the other children.
    QPixmap imagenFondo(4, 64);
    {
        QPainter g(&imagenFondo);
        QLinearGradient degradado(0, 0, 0, 64);
        degradado.setColorAt(0, QColor(0xF4, 0xF6, 0xFA));
        degradado.setColorAt(1, QColor(0xC8, 0xD2, 0xE4));
        g.fillRect(imagenFondo.rect(), degradado);
    }
    fondo->setPixmap(imagenFondo);

    eEstado = new QLabel(QStringLiteral("Estableciendo conexión con la base de datos...."), this);
    eEstado->setObjectName(QStringLiteral("eEstado"));
    eEstado->setGeometry(12, 100, 336, 18);
    eUbicacionBD = new QLabel(this);
    eUbicacionBD->setObjectName(QStringLiteral("eUbicacionBD"));
    eUbicacionBD->setGeometry(12, 122, 336, 18);

    // iBD and iBDActiva stay hidden and only hold the two pictures that ibase copies.
    iBD = new QLabel(this);
    iBD->setObjectName(QStringLiteral("iBD"));
    iBD->setPixmap(cilindro(false));
    iBD->hide();
    iBDActiva = new QLabel(this);
    iBDActiva->setObjectName(QStringLiteral("iBDActiva"));
    iBDActiva->setPixmap(cilindro(true));
    iBDActiva->hide();
    ibase = new QLabel(this);
    ibase->setObjectName(QStringLiteral("ibase"));
    ibase->setGeometry(290, 30, 40, 48);
    ibase->setPixmap(iBD->pixmap());

    conexion = new LineaConexion(this);
    conexion->setObjectName(QStringLiteral("conexion"));
    // The line widget spans the dialog's width. x1 and x2 start equal, so the line begins with
    // zero length.
    conexion->setGeometry(0, 44, 360, 20);
    conexion->x1 = kInicioLinea;
    conexion->x2 = kInicioLinea;

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(10);
    connect(Timer1, &QTimer::timeout, this, [this] {
        paso();
        plataforma::dejaCorrerMensajes();
    });
    Timer1->start();
}

void fAccesoBaseDatos::resizeEvent(QResizeEvent* e)
{
    QDialog::resizeEvent(e);
    fondo->setGeometry(rect());
    fondo->lower();
}

void fAccesoBaseDatos::hideEvent(QHideEvent* e)
{
    Timer1->stop();
    QDialog::hideEvent(e);
}

void fAccesoBaseDatos::paso()
{
    // With x1=70 and ibase at x=290, extending takes 221 ticks until x2=291 lights the cylinder.
    // Retracting turns it grey again once x2 drops to 287, and at x2=70 the line starts extending
    // again.
    const int bordeBase = ibase->x();
    if (extendiendo_) {
        conexion->x2 += kPaso;
        if (conexion->x2 > bordeBase) {
            ibase->setPixmap(iBDActiva->pixmap());
            extendiendo_ = false;
        }
    } else {
        conexion->x2 -= kPaso;
        if (conexion->x2 < bordeBase - 2)
            ibase->setPixmap(iBD->pixmap());
        if (conexion->x2 <= conexion->x1) {
            conexion->x2 = conexion->x1;
            extendiendo_ = true;
        }
    }
    conexion->update();
}

void fAccesoBaseDatos::estableciendoConexion(const QString& bd)
{
    eUbicacionBD->setText(bd);
}

void fAccesoBaseDatos::estado(const QString& e)
{
    eEstado->setText(e);
    // Processes pending events so the new text is painted at once.
    plataforma::dejaCorrerMensajes();
}

void fAccesoBaseDatos::conexionEstablecida()
{
    eEstado->setText(QStringLiteral("Conexión establecida."));
    Timer1->stop();
    ibase->setPixmap(iBDActiva->pixmap());
    // Ends the line at the picture's left edge.
    conexion->x2 = ibase->x();
    conexion->color = QColor::fromRgb(0x00FF00);  // 65280
    conexion->update();
}
