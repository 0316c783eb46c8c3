/*
 * Shows a modal message window: a drawn picture, a read-only text box and, at the bottom, either
 * "Aceptar", the "Si"/"No" pair or a row of option buttons built from a '|'-separated list.
 * confirma and eligeOpcion set the picture, title, text and buttons, then block in exec() and
 * return what the pressed button stored in si_ or opcion_. Every other way out, the timer armed by
 * estableceTiempo included, rejects and leaves those values cleared. Sizes are designed in twips,
 * and colocaControles re-lays the controls on each resize.
 */
#include "comun/fMensaje.h"

#include "comun/twips.h"

#include <plataforma/aplicacion.h>
#include <plataforma/error.h>

#include <QGuiApplication>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QShowEvent>
#include <QTimer>

#include <algorithm>

using comun::px;

namespace {

// Design sizes, in twips.
constexpr int anchoVentana = 6600;
constexpr int altoVentana = 2550;
constexpr int margen = 180;
constexpr int ladoImagen = 480;
constexpr int izquierdaTexto = 840;  // right of the picture; also where the options start
constexpr int anchoBoton = 1350;
constexpr int altoBoton = 420;
constexpr int separacionBotones = 120;
constexpr int separacionOpciones = 90;

// The picture of one key, drawn so that it looks the same on every platform
// and style: a yellow warning triangle, or a blue disc with "i" or "?".
QPixmap dibujaImagen(const QString& clave)
{
    // The pixmap holds device pixels, lado times the screen ratio, and is then told that ratio, so
    // the picture stays 32 logical pixels across yet sharp on high-density screens.
    const qreal escala = qGuiApp ? qGuiApp->devicePixelRatio() : 1.0;
    const int lado = px(ladoImagen);
    QPixmap p(QSize(lado, lado) * escala);
    p.setDevicePixelRatio(escala);
    p.fill(Qt::transparent);

    QPainter g(&p);
    g.setRenderHint(QPainter::Antialiasing);
    QFont letra = g.font();
    letra.setBold(true);
    letra.setPixelSize(lado * 5 / 8);
    g.setFont(letra);

    // Only "exclamacion" gets the triangle; any other key, "informacion" included, gets the disc,
    // with "?" only for "interrogacion".
    if (clave == QLatin1String("exclamacion")) {
        QPainterPath triangulo;
        triangulo.moveTo(lado / 2.0, 1.5);
        triangulo.lineTo(lado - 1.5, lado - 2.5);
        triangulo.lineTo(1.5, lado - 2.5);
        triangulo.closeSubpath();
        g.setPen(QPen(QColor(0x80, 0x60, 0x00), 1.5));
        g.setBrush(QColor(0xFF, 0xCC, 0x00));
        g.drawPath(triangulo);
        g.setPen(Qt::black);
        g.drawText(QRectF(0, lado * 0.22, lado, lado * 0.75), Qt::AlignCenter,
                   QStringLiteral("!"));
    } else {
        g.setPen(QPen(QColor(0x10, 0x40, 0x90), 1.5));
        g.setBrush(QColor(0x20, 0x60, 0xC0));
        g.drawEllipse(QRectF(1.5, 1.5, lado - 3, lado - 3));
        g.setPen(Qt::white);
        const QString signo =
            clave == QLatin1String("interrogacion") ? QStringLiteral("?") : QStringLiteral("i");
        g.drawText(QRectF(0, 0, lado, lado), Qt::AlignCenter, signo);
    }
    return p;
}

// Line breaks as the text box shows them.
QString textoVisible(QString s)
{
    // "\r\n" is replaced before a lone '\r', so a Windows line end becomes one line break, not
    // two.
    s.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    s.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return s;
}

}  // namespace

fMensaje::fMensaje(QWidget* padre) : QDialog(padre)
{
    setObjectName(QStringLiteral("fMensaje"));
    setWindowTitle(QStringLiteral("Mensaje Vox 9"));
    setModal(true);
    resize(px(anchoVentana), px(altoVentana));

    imagen = new QLabel(this);
    imagen->setObjectName(QStringLiteral("imagen"));
    imagen->setAlignment(Qt::AlignCenter);

    mensaje = new QPlainTextEdit(this);
    mensaje->setObjectName(QStringLiteral("mensaje"));
    mensaje->setReadOnly(true);
    mensaje->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);  // lines wrap
    mensaje->setFocusPolicy(Qt::NoFocus);  // the buttons keep the keyboard

    bAceptar = new QPushButton(QStringLiteral("Aceptar"), this);
    bAceptar->setObjectName(QStringLiteral("bAceptar"));
    bAceptar->setDefault(true);
    bSi = new QPushButton(QStringLiteral("Si"), this);
    bSi->setObjectName(QStringLiteral("bSi"));
    bSi->hide();
    bNo = new QPushButton(QStringLiteral("No"), this);
    bNo->setObjectName(QStringLiteral("bNo"));
    bNo->hide();

    // Slot 0 of bOpcion is a hidden placeholder that quitaOpciones never deletes; the buttons
    // built by eligeOpcion follow it, so their "indice" starts at 1.
    auto* opcion0 = new QPushButton(this);
    opcion0->setObjectName(QStringLiteral("bOpcion"));
    opcion0->setProperty("indice", 0);
    opcion0->hide();
    bOpcion.push_back(opcion0);

    tim = new QTimer(this);
    tim->setObjectName(QStringLiteral("tim"));
    tim->setSingleShot(true);

    // "Aceptar", "No" and the timer close the window leaving si false.
    connect(bAceptar, &QPushButton::clicked, this, &QDialog::reject);
    connect(bNo, &QPushButton::clicked, this, &QDialog::reject);
    connect(tim, &QTimer::timeout, this, &QDialog::reject);
    connect(bSi, &QPushButton::clicked, this, [this] { pulsaSi(); });

    ponImagen(QStringLiteral("informacion"));
    colocaControles();
}

void fMensaje::estableceTiempo(int16_t segundos)
{
    // Zero seconds stops a running timer instead of starting one that fires at once.
    const int32_t intervalo = intervaloDe(segundos);
    if (intervalo == 0) {
        tim->stop();
        return;
    }
    tim->start(intervalo);
}

int32_t fMensaje::intervaloDe(int16_t segundos)
{
    // The interval was a 16-bit count of milliseconds: 32 s is the most.
    const int32_t intervalo = int32_t{segundos} * 1000;
    // Worked: 32 s gives 32000 ms and is kept; 33 s gives 33000 and throws desbordamiento; -33 s
    // gives -33000 and also throws desbordamiento, because that test comes first, while -1 s gives
    // -1000 and throws argumentoNoValido.
    if (intervalo > INT16_MAX || intervalo < INT16_MIN)
        throw plataforma::Error(plataforma::errores::desbordamiento, QStringLiteral("fMensaje"),
                                QStringLiteral("Desbordamiento"));
    if (intervalo < 0)
        throw plataforma::Error(plataforma::errores::argumentoNoValido,
                                QStringLiteral("fMensaje"),
                                QStringLiteral("Llamada a procedimiento o argumento no válidos"));
    return intervalo;
}

bool fMensaje::confirma(const QString& texto)
{
    // Cleared before the window opens, so a "Si" from an earlier question cannot be returned for
    // this one.
    si_ = false;
    ponImagen(QStringLiteral("interrogacion"));
    setWindowTitle(tituloConfirmacion());
    // Option buttons from an earlier eligeOpcion are deleted so that only "Si" and "No" show in
    // the button row.
    quitaOpciones();
    bAceptar->hide();
    bSi->show();
    bNo->show();
    ponTexto(texto);
    exec();
    return si_;
}

QString fMensaje::eligeOpcion(const QString& texto, const QString& opciones)
{
    // Cleared first so that closing the window without pressing an option returns an empty string.
    opcion_.clear();
    ponImagen(QStringLiteral("interrogacion"));
    setWindowTitle(tituloConfirmacion());
    ponTexto(texto);
    bSi->hide();
    bNo->hide();
    bAceptar->hide();
    quitaOpciones();

    const QString blancos(5, QLatin1Char(' '));
    int x = px(izquierdaTexto);
    // split keeps empty parts: "A||B" gives three buttons, the middle one blank, and an empty list
    // gives one blank button.
    const QStringList lista = opciones.split(QLatin1Char('|'));
    for (const QString& o : lista) {
        auto* b = new QPushButton(o, this);
        b->setObjectName(QStringLiteral("bOpcion"));
        b->setProperty("indice", static_cast<int>(bOpcion.size()));
        b->setProperty("tag", o);
        // Each button is as wide as its text padded with five blanks on each side; the buttons run
        // left to right from 56 pixels, the text's left edge, with 6 pixels between them.
        const int ancho = b->fontMetrics().horizontalAdvance(blancos + o + blancos);
        b->setGeometry(x, 0, ancho, px(altoBoton));
        x += ancho + px(separacionOpciones);
        connect(b, &QPushButton::clicked, this, [this, b] { pulsaOpcion(b); });
        b->show();
        bOpcion.push_back(b);
    }
    // Many or long options widen the window rather than fall off its edge.
    const int anchoNecesario = x - px(separacionOpciones) + px(margen);
    if (anchoNecesario > width())
        resize(anchoNecesario, height());
    // Called directly: when the width is kept no resize happens, and the new buttons would stay at
    // the top.
    colocaControles();

    exec();
    return opcion_;
}

void fMensaje::ponTexto(const QString& texto)
{
    // The raw text is kept apart from the shown one because lineas() counts breaks in the raw
    // form.
    texto_ = texto;
    mensaje->setPlainText(textoVisible(texto));
}

// "\r\n" counts once and a lone '\r' or '\n' once each: "a\r\nb\nc" gives 2 breaks and 3 lines,
// and an empty text 1 line.
int fMensaje::lineas() const
{
    int saltos = 0;
    for (qsizetype i = 0; i < texto_.size(); ++i) {
        const QChar c = texto_.at(i);
        if (c == QLatin1Char('\r')) {
            ++saltos;
            if (i + 1 < texto_.size() && texto_.at(i + 1) == QLatin1Char('\n'))
                ++i;
        } else if (c == QLatin1Char('\n')) {
            ++saltos;
        }
    }
    return saltos + 1;
}

void fMensaje::ponImagen(const QString& clave)
{
    const QPixmap p = imagenes(clave);
    // An unknown key leaves the current picture and claveImagen_ as they were.
    if (p.isNull())
        return;
    claveImagen_ = clave;
    imagen->setPixmap(p);
}

QPixmap fMensaje::imagenes(const QString& clave)
{
    // Drawn on demand: a pixmap kept in a static would outlive the
    // application object.
    if (clave != QLatin1String("exclamacion") && clave != QLatin1String("informacion") &&
        clave != QLatin1String("interrogacion"))
        return {};
    return dibujaImagen(clave);
}

QString fMensaje::tituloConfirmacion()
{
    const plataforma::Version v = plataforma::versionPrograma();
    return QStringLiteral("Confirmación. Vox9 v%1.%2.%3").arg(v.mayor).arg(v.menor).arg(v.revision);
}

void fMensaje::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    // A text of six or more lines gets a window twice as tall, raised by half
    // its former height so that it stays about where it was.
    if (ampliado_ || lineas() < 6)
        return;
    // ampliado_ keeps a later show from doubling the window again.
    ampliado_ = true;
    const QRect antes = geometry();
    // Worked: a window at top 300 and 170 pixels tall moves to top 215 and becomes 340 tall, so
    // its middle stays at 385.
    int arriba = antes.top() - antes.height() / 2;
    if (const QScreen* pantalla = screen()) {
        // Never raise the title bar above the top of the screen.
        const int alturaMarco = antes.top() - frameGeometry().top();
        arriba = std::max(arriba, pantalla->availableGeometry().top() + alturaMarco);
    }
    setGeometry(antes.left(), arriba, antes.width(), antes.height() * 2);
}

void fMensaje::resizeEvent(QResizeEvent* e)
{
    QDialog::resizeEvent(e);
    colocaControles();
}

void fMensaje::colocaControles()
{
    const int ancho = width();
    // At the default 170-pixel height the button row starts at 130 (170 - 12 - 28), and the text
    // box runs from 12 down to 118, keeping a 12-pixel margin above the buttons.
    const int filaBotones = height() - px(margen) - px(altoBoton);
    imagen->setGeometry(px(margen), px(margen), px(ladoImagen), px(ladoImagen));
    mensaje->setGeometry(px(izquierdaTexto), px(margen),
                         std::max(0, ancho - px(izquierdaTexto) - px(margen)),
                         std::max(0, filaBotones - 2 * px(margen)));
    bAceptar->setGeometry((ancho - px(anchoBoton)) / 2, filaBotones, px(anchoBoton),
                          px(altoBoton));
    // "Si" ends 4 pixels left of the middle and "No" starts 4 pixels right of it, the 8-pixel gap
    // split evenly.
    const int mitad = ancho / 2;
    const int medio = px(separacionBotones) / 2;
    bSi->setGeometry(mitad - medio - px(anchoBoton), filaBotones, px(anchoBoton), px(altoBoton));
    bNo->setGeometry(mitad + medio, filaBotones, px(anchoBoton), px(altoBoton));
    for (QPushButton* b : bOpcion)
        b->move(b->x(), filaBotones);
}

void fMensaje::quitaOpciones()
{
    while (bOpcion.size() > 1) {
        delete bOpcion.back();
        bOpcion.pop_back();
    }
}

void fMensaje::pulsaSi()
{
    si_ = true;
    accept();
}

void fMensaje::pulsaOpcion(QPushButton* boton)
{
    // The option's own text, kept in "tag" when the button was made, is what eligeOpcion returns.
    opcion_ = boton->property("tag").toString();
    accept();
}
