/*
 * Shows the window, or on a machine without windows the terminal lines, for fetching one file from
 * the store. bajaFichero keeps the connection settings and starts a one-second timer; the timer's
 * handler connects, calls cDervanto::descarga and closes the window after a pause. While descarga
 * runs, the store object's signals come back on this thread into sat_estado, sat_progreso and
 * sat_ficheroBajado, which update the texts and the bar, rewrite a single progress line on a
 * terminal and expand a compressed file. expansionFallida_ and ficheroDescargado_ carry the
 * outcome from those handlers to the end, where, in independent mode, closing passes it to a
 * replaceable end-of-program callback.
 */
#include "fBajandoFichero.h"

#include <comun/twips.h>
#include <plataforma/aplicacion.h>
#include <plataforma/error.h>
#include <plataforma/eventos.h>
#include <plataforma/interaccion.h>
#include <plataforma/terminal.h>

#include <QApplication>
#include <QCloseEvent>
#include <QFile>
#include <QHBoxLayout>
#include <QLocale>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

// Holds the end-of-program callback as a function-local static, so estableceFinPrograma can
// replace it before any window ends. Unless it is replaced, it exits the process with status 0
// when the file arrived and 1 otherwise.
std::function<void(bool)>& finPrograma()
{
    static std::function<void(bool)> fin = [](bool descargado) { std::exit(descargado ? 0 : 1); };
    return fin;
}

// A drawn logo: a down arrow into a tray, the launcher's job in one picture.
QPixmap logo()
{
    QPixmap p(48, 48);
    p.fill(Qt::transparent);
    QPainter g(&p);
    g.setRenderHint(QPainter::Antialiasing);
    g.setBrush(QColor(0x1f, 0x5f, 0xa8));
    g.setPen(Qt::NoPen);
    g.drawRoundedRect(QRectF(2, 2, 44, 44), 8, 8);
    g.setBrush(Qt::white);
    QPainterPath flecha;
    flecha.moveTo(20, 9);
    flecha.lineTo(28, 9);
    flecha.lineTo(28, 22);
    flecha.lineTo(35, 22);
    flecha.lineTo(24, 33);
    flecha.lineTo(13, 22);
    flecha.lineTo(20, 22);
    flecha.closeSubpath();
    g.drawPath(flecha);
    g.drawRect(QRectF(11, 36, 26, 4));
    return p;
}

const QString kEstiloNormal = QStringLiteral("color: black;");
const QString kEstiloError = QStringLiteral("color: rgb(255, 0, 0);");  // the classic value 255

}  // namespace

// Splits the remaining milliseconds into days, hours, minutes and seconds, carrying a unit up only
// when it exceeds its limit. For example, 3,725,000 ms rounds to 3725 s, which gives 62 min 5 s,
// then 1 h 2 min, shown as " 1 H.  2 m.  5 s. ". Zero parts are left out, so 1000 ms or less gives
// an empty text.
QString textoTiempoQueda(int32_t restaMs)
{
    int64_t segundos = 0, minutos = 0, horas = 0, dias = 0;
    if (restaMs > 1000) {
        segundos = static_cast<int64_t>(std::nearbyint(restaMs / 1000.0));
        if (segundos > 60) {
            minutos = segundos / 60;
            segundos %= 60;
        }
        if (minutos > 60) {
            horas = minutos / 60;
            minutos %= 60;
        }
        if (horas > 24) {
            dias = horas / 24;
            horas %= 24;
        }
    }
    QString t;
    if (dias > 0)
        t = QString::number(dias) + QStringLiteral(" Días ");
    if (horas > 0)
        t += QLatin1Char(' ') + QString::number(horas) + QStringLiteral(" H. ");
    if (minutos > 0)
        t += QLatin1Char(' ') + QString::number(minutos) + QStringLiteral(" m. ");
    if (segundos > 0)
        t += QLatin1Char(' ') + QString::number(segundos) + QStringLiteral(" s. ");
    return t;
}

// Kilobytes per second with two decimals in the system locale and no thousands separator: 51200
// bytes/s gives 50.00, or 50,00 where the locale uses a comma.
QString textoVelocidad(int32_t bytesPorSegundo)
{
    QLocale local;
    local.setNumberOptions(QLocale::OmitGroupSeparator);
    return local.toString(bytesPorSegundo / 1024.0, 'f', 2) + QStringLiteral(" Kb./s");
}

QString lineaProgreso(float avance, int32_t restaMs, int32_t bytesPorSegundo)
{
    // Truncated and held in 0..100, then padded to three characters so the line keeps its shape:
    // 0.456 gives " 45".
    const int porcentaje = std::clamp(static_cast<int>(avance * 100.0f), 0, 100);
    return QStringLiteral("%1 %  %2 %3").arg(porcentaje, 3).arg(textoVelocidad(bytesPorSegundo), textoTiempoQueda(restaMs));
}

// Rewrites one terminal line in place: the carriage return goes back to its start, so each call
// replaces the previous progress instead of adding a line.
void ProgresoTerminal::muestra(float avance, int32_t restaMs, int32_t bytesPorSegundo)
{
    if (!activo_)
        return;
    const QString linea = lineaProgreso(avance, restaMs, bytesPorSegundo);
    // Blanks over what a longer previous line left on the screen.
    const qsizetype resto = std::max<qsizetype>(0, ancho_ - linea.size());
    plataforma::escribe(plataforma::Flujo::Errores, QLatin1Char('\r') + linea + QString(resto, QLatin1Char(' ')));
    // A value above zero is the mark termina uses to know that a progress line is open and must be
    // ended.
    ancho_ = std::max<qsizetype>(1, linea.size());
}

void ProgresoTerminal::termina()
{
    // Zero means no progress line is open, so repeated calls add at most one line break.
    if (ancho_ == 0)
        return;
    plataforma::escribe(plataforma::Flujo::Errores, QStringLiteral("\n"));
    ancho_ = 0;
}

QString textoEstadoConexion(int32_t tipoConexion, const QString& servidor, int32_t puerto,
                            const QString& baseDatos, const QString& sid)
{
    QString t = QStringLiteral("Conexion: ") + aConexion::nombreMotor(tipoConexion) +
                QStringLiteral(" Servidor: ") + servidor + QStringLiteral(", ") + QString::number(puerto) +
                QStringLiteral(". BDD: ") + baseDatos;
    // The SID part appears only when one is given.
    if (!sid.isEmpty())
        t += QStringLiteral(" SID:") + sid;
    return t;
}

// The terminal progress line is active only when the program shows no windows and the error stream
// is a terminal, so redirected output gets no carriage-return lines.
fBajandoFichero::fBajandoFichero(QWidget* parent)
    : QWidget(parent),
      sat_(std::make_unique<cDervanto>()),
      progresoTerminal_(!plataforma::interaccion().usaVentanas() && plataforma::esTerminal(plataforma::Flujo::Errores))
{
    setObjectName(QStringLiteral("fBajandoFichero"));
    setWindowTitle(QStringLiteral("Espere..."));
    // Closing this window does not end the application by itself; in independent mode, closeEvent
    // ends the program through terminaPrograma instead.
    setAttribute(Qt::WA_QuitOnClose, false);

    auto* imagen = new QLabel(this);
    imagen->setObjectName(QStringLiteral("imagenLogo"));
    imagen->setPixmap(logo());
    auto* titulo = new QLabel(QStringLiteral("Software de Actualización remota."), this);
    titulo->setObjectName(QStringLiteral("eTitulo"));
    QFont f = titulo->font();
    f.setBold(true);
    f.setPointSizeF(f.pointSizeF() * 1.2);
    titulo->setFont(f);

    eVersion = new QLabel(QStringLiteral("v1.0.0"), this);
    eVersion->setObjectName(QStringLiteral("eVersion"));
    // Hidden until modoIndependiente(true) shows it.
    eVersion->setVisible(false);

    eEstado = new QLabel(this);
    eEstado->setObjectName(QStringLiteral("eEstado"));
    eEstado->setWordWrap(true);
    eEstado->setMinimumHeight(comun::px(600));
    eEstado->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    eEstado->setStyleSheet(kEstiloNormal);

    cuadro = new QFrame(this);
    cuadro->setObjectName(QStringLiteral("cuadro"));
    cuadro->setFrameShape(QFrame::Box);
    cuadro->setFixedHeight(comun::px(300));
    eProgreso = new QLabel(cuadro);
    eProgreso->setObjectName(QStringLiteral("eProgreso"));
    eProgreso->setAutoFillBackground(true);
    eProgreso->setStyleSheet(QStringLiteral("background-color: rgb(0, 0, 128);"));
    // The bar starts with no width; sat_progreso widens it as a fraction of the frame's width.
    eProgreso->setGeometry(0, 0, 0, comun::px(300));

    eTiempoQueda = new QLabel(this);
    eTiempoQueda->setObjectName(QStringLiteral("eTiempoQueda"));
    eVelocidad = new QLabel(this);
    eVelocidad->setObjectName(QStringLiteral("eVelocidad"));
    eVelocidad->setAlignment(Qt::AlignRight | Qt::AlignVCenter);

    timEmpezar = new QTimer(this);
    timEmpezar->setObjectName(QStringLiteral("timEmpezar"));
    // The fetch starts one second after bajaFichero starts the timer, from the event loop rather
    // than inside bajaFichero.
    timEmpezar->setInterval(1000);
    connect(timEmpezar, &QTimer::timeout, this, &fBajandoFichero::timEmpezar_Timer);

    auto* cabecera = new QHBoxLayout;
    cabecera->addWidget(imagen);
    auto* textos = new QVBoxLayout;
    textos->addWidget(titulo);
    textos->addWidget(eVersion);
    cabecera->addLayout(textos, 1);
    auto* pie = new QHBoxLayout;
    pie->addWidget(eTiempoQueda, 1);
    pie->addWidget(eVelocidad, 1);
    auto* todo = new QVBoxLayout(this);
    todo->addLayout(cabecera);
    todo->addWidget(eEstado);
    todo->addWidget(cuadro);
    todo->addLayout(pie);
    setFixedWidth(comun::px(6600));

    // Each of these arrives while descarga is running inside timEmpezar_Timer.
    connect(sat_.get(), &cDervanto::estado, this, &fBajandoFichero::sat_estado);
    connect(sat_.get(), &cDervanto::progreso, this, &fBajandoFichero::sat_progreso);
    connect(sat_.get(), &cDervanto::ficheroBajado, this, &fBajandoFichero::sat_ficheroBajado);

    const plataforma::Version v = plataforma::versionPrograma();
    eVersion->setText(QStringLiteral("v%1.%2.%3").arg(v.mayor).arg(v.menor).arg(v.revision));
}

fBajandoFichero::~fBajandoFichero()
{
    // The store object uses the connection: it goes first.
    sat_.reset();
}

void fBajandoFichero::estableceFinPrograma(std::function<void(bool)> fin)
{
    finPrograma() = std::move(fin);
}

aConexion& fBajandoFichero::conexion()
{
    // Created on first use and kept for the window's life; the store object is later given its
    // address.
    if (!conexion_)
        conexion_ = std::make_unique<aConexion>();
    return *conexion_;
}

void fBajandoFichero::modoIndependiente(bool b)
{
    modoIndependiente_ = b;
    if (b) {
        const plataforma::Version v = plataforma::versionPrograma();
        eVersion->setText(QStringLiteral("v%1.%2.%3").arg(v.mayor).arg(v.menor).arg(v.revision));
        eVersion->setVisible(true);
    }
}

// Only keeps the settings; the connection and the fetch happen when the timer fires.
void fBajandoFichero::bajaFichero(const AjustesConexion& ajustes)
{
    ajustes_ = ajustes;
    timEmpezar->start();
}

void fBajandoFichero::ponEstado(const QString& texto, bool error)
{
    // A CR in a status text is a line break on screen.
    QString enPantalla = texto;
    enPantalla.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    eEstado->setText(enPantalla);
    eEstado->setStyleSheet(error ? kEstiloError : kEstiloNormal);
    // Nobody sees the window on a machine without a display: the status
    // line goes to the terminal instead.
    if (!plataforma::interaccion().usaVentanas()) {
        // Ends an open progress line first, so the status does not land on the end of it.
        progresoTerminal_.termina();
        QString linea = texto;
        // On a terminal a CR would return to the start of the line and overwrite the text, so here
        // it becomes a space.
        linea.replace(QLatin1Char('\r'), QLatin1Char(' '));
        std::fprintf(stderr, "%s%s\n", error ? "ERROR: " : "", linea.toLocal8Bit().constData());
    }
}

// Waits until the clock, in whole seconds, has gone `segundos` past the
// second it stood at (half a second to one and a half for 1), letting window
// messages run. A monotonic clock: midnight neither stretches nor breaks it.
void fBajandoFichero::pausa(int segundos)
{
    const int64_t ahora = plataforma::milisegundosMonotonicos();
    // Rounds the current time to the nearest second. At 12,300 ms the target is 13,000, a 700 ms
    // wait; at 12,600 it is 14,000, a 1,400 ms wait. terminado_ cuts the wait short once the
    // program is ending, and each slice is at most 50 ms, so that check runs often.
    const int64_t objetivo = (static_cast<int64_t>(std::llround(ahora / 1000.0)) + segundos) * 1000;
    while (!terminado_ && plataforma::milisegundosMonotonicos() < objetivo)
        plataforma::esperaConMensajes(static_cast<int>(std::min<int64_t>(50, objetivo - plataforma::milisegundosMonotonicos())));
}

void fBajandoFichero::timEmpezar_Timer()
{
    // One run: the work below lets messages run, and the timer must not start
    // it again meanwhile.
    timEmpezar->stop();
    ponEstado(textoEstadoConexion(ajustes_.tipoConexion, ajustes_.servidor, ajustes_.puerto, ajustes_.baseDatos,
                                  ajustes_.sid),
              false);
    plataforma::dejaCorrerMensajes();
    pausa(1);

    aConexion& c = conexion();
    c.ajustes(ajustes_);
    plataforma::dejaCorrerMensajes();
    c.conecta(true);
    if (c.conexionAbierta()) {
        // The store object gets the connection only once it is open.
        sat_->conexion_ac(&c);
        ponEstado(QStringLiteral("Obteniendo fichero: ") + fichero, false);
        // Reset before the fetch, because sat_ficheroBajado sets it during descarga when a
        // compressed file cannot be expanded. A descarga that returns true with a failed expansion
        // still counts as a failure.
        expansionFallida_ = false;
        const bool ok = sat_->descarga(fichero, carpeta, carpetaLocal) && !expansionFallida_;
        progresoTerminal_.termina();
        if (ok) {
            // Becomes the exit status through terminaPrograma: 0 only for a file that was fetched
            // and, when compressed, expanded.
            ficheroDescargado_ = true;
            pausa(segundosPausaExito);
        } else {
            pausa(segundosPausaFallo);
        }
    } else {
        ponEstado(QStringLiteral("No pudo establecerse conexión con la base de datos: ") + QLatin1Char('\r') +
                      c.mensajeErrorConexion(),
                  true);
        pausa(segundosPausaFallo);
    }
    // close() goes through closeEvent, which in independent mode ends the program.
    close();
}

void fBajandoFichero::sat_estado(const QString& mensaje, bool error)
{
    ponEstado(mensaje, error);
}

void fBajandoFichero::sat_progreso(float avance, qint32 resta, qint32 velocidad)
{
    // Blocks come faster than anyone can read: the texts change at most
    // every 50 ms, and always at the end.
    const int64_t ahora = plataforma::milisegundosMonotonicos();
    // ultimoProgreso_ at zero means nothing has been shown yet, so the first report always passes.
    if (avance < 1.0f && ultimoProgreso_ && ahora - ultimoProgreso_ < 50)
        return;
    ultimoProgreso_ = ahora;
    const int ancho = cuadro->width();
    // At the end the bar takes the full width. Otherwise the width is truncated: a 400-pixel frame
    // at 0.25 gives 100.
    eProgreso->setGeometry(0, 0, avance >= 1.0f ? ancho : static_cast<int>(ancho * avance), cuadro->height());
    eTiempoQueda->setText(textoTiempoQueda(resta));
    eVelocidad->setText(textoVelocidad(velocidad));
    progresoTerminal_.muestra(avance, resta, velocidad);
}

void fBajandoFichero::sat_ficheroBajado(const QString& ruta, bool comprimido)
{
    // Ends the progress line before any text is written.
    progresoTerminal_.termina();
    if (!plataforma::interaccion().usaVentanas())
        std::fprintf(stderr, "Fichero descargado: %s\n", ruta.toLocal8Bit().constData());
    // An uncompressed file is already in place and needs nothing more.
    if (!comprimido)
        return;
    try {
        cDervanto::expandeJzp(jzp_, ruta);
    } catch (const plataforma::Error& e) {
        // A file that could not be expanded was not fetched: the old one
        // stays, and the program does not go on as if it had arrived.
        expansionFallida_ = true;
        // Permission denied is reported as the file being in use. For a name ending in "exe", a
        // message box also tells the user to leave the application and run it again.
        if (e.numero() == plataforma::CompresorFichero::errorPermisoDenegado) {
            ponEstado(QStringLiteral("No es posible actualizar el fichero por estar en uso."), true);
            if (ruta.endsWith(QLatin1String("exe")))
                plataforma::interaccion().mensaje(plataforma::nombreProducto(),
                                                  QStringLiteral("El fichero ") + ruta +
                                                      QStringLiteral(" se encuentra actualmente en uso.") +
                                                      QLatin1Char('\r') +
                                                      QStringLiteral("Abandone la aplicación y vuelva a ejecutar el dervanto."),
                                                  plataforma::Icono::Ninguno);
        } else {
            ponEstado(QStringLiteral("Error al bajar el fichero.") + e.descripcion(), true);
        }
    }
}

void fBajandoFichero::terminaPrograma()
{
    // Set before the callback, so any pausa loop still running returns at its next check.
    terminado_ = true;
    finPrograma()(ficheroDescargado_);
}

void fBajandoFichero::closeEvent(QCloseEvent* e)
{
    // The user is asked only while a fetch runs; refusing keeps the window open and the fetch
    // going.
    if (sat_->descargando()) {
        if (!plataforma::interaccion().pregunta(plataforma::nombreProducto(),
                                                QStringLiteral("Existe una descarga en curso. ¿Desea cancelarla?"))) {
            e->ignore();
            return;
        }
        // Cancelled: the running fetch stops before its next block and
        // leaves the old file as it was.
        sat_->cancelar();
    }
    if (modoIndependiente_) {
        e->accept();
        terminaPrograma();
        return;
    }
    // Stops a start that is still pending, so no fetch begins after the window has closed.
    timEmpezar->stop();
    e->accept();
}
