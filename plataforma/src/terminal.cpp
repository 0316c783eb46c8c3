#include "plataforma/terminal.h"

#include <QCoreApplication>
#include <QFileInfo>

#include <cstdio>

#ifdef Q_OS_WIN
#include <io.h>
#else
#include <unistd.h>
#endif

namespace plataforma {

namespace {

std::FILE* flujoC(Flujo flujo)
{
    return flujo == Flujo::Salida ? stdout : stderr;
}

}  // namespace

bool esTerminal(Flujo flujo)
{
#ifdef Q_OS_WIN
    return _isatty(_fileno(flujoC(flujo))) != 0;
#else
    return isatty(fileno(flujoC(flujo))) != 0;
#endif
}

void escribe(Flujo flujo, const QString& texto)
{
    const QByteArray b = texto.toLocal8Bit();
    std::FILE* f = flujoC(flujo);
    std::fwrite(b.constData(), 1, static_cast<size_t>(b.size()), f);
    std::fflush(f);
}

QString lineaVersion()
{
    QString nombre = QCoreApplication::applicationName();
    if (nombre.isEmpty())
        nombre = QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName();
    return nombre + QLatin1Char(' ') + QCoreApplication::applicationVersion();
}

}  // namespace plataforma
