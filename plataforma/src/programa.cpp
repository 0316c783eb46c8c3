/*
 * Decides at start-up whether a graphical platform is available, falling back to Qt's offscreen
 * platform with a filter for its noise, and reads the program's name and version from
 * QCoreApplication.
 */
#include "plataforma/programa.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QStringList>

#include <cstdlib>

namespace plataforma {

bool hayPantalla()
{
#if defined(Q_OS_WIN) || defined(Q_OS_MACOS)
    return true;
#else
    const char* x11 = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    // A variable set to an empty string counts as absent.
    return (x11 && *x11) || (wayland && *wayland);
#endif
}

namespace {

QtMessageHandler manejadorAnterior = nullptr;

// The offscreen platform says what it cannot do for a window nobody sees;
// an unattended run's terminal is for the program's own messages.
void filtraAvisosSinPantalla(QtMsgType tipo, const QMessageLogContext& contexto, const QString& texto)
{
    if (tipo == QtWarningMsg && (texto.contains(QLatin1String("propagateSizeHints")) ||
                                 texto.startsWith(QLatin1String("QStandardPaths: XDG_RUNTIME_DIR"))))
        return;
    if (manejadorAnterior)
        manejadorAnterior(tipo, contexto, texto);
}

}  // namespace

bool eligePlataformaGrafica()
{
    const char* elegida = std::getenv("QT_QPA_PLATFORM");
    // An explicit QT_QPA_PLATFORM choice always wins; returns true only when it forced offscreen,
    // and to take effect this must run before the QGuiApplication is constructed, when Qt picks
    // the platform.
    if ((elegida && *elegida) || hayPantalla())
        return false;
    qputenv("QT_QPA_PLATFORM", "offscreen");
    manejadorAnterior = qInstallMessageHandler(filtraAvisosSinPantalla);
    return true;
}

QString nombreProducto()
{
    QString n = QCoreApplication::applicationName();
    if (n.isEmpty())
        n = QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName();
    return n;
}

Version versionPrograma()
{
    Version v;
    // Missing parts keep Version's defaults and non-numeric parts read as 0: "2.x" gives mayor 2
    // and menor 0.
    const QStringList partes = QCoreApplication::applicationVersion().split(QLatin1Char('.'));
    if (partes.size() > 0)
        v.mayor = partes[0].toInt();
    if (partes.size() > 1)
        v.menor = partes[1].toInt();
    if (partes.size() > 2)
        v.revision = partes[2].toInt();
    return v;
}

QString textoVersion()
{
    const Version v = versionPrograma();
    return QStringLiteral(" v%1.%2.%3").arg(v.mayor).arg(v.menor).arg(v.revision);
}

}  // namespace plataforma
