#include "plataforma/terminal.h"

#include <QCoreApplication>
#include <QFileInfo>

#include <cstdio>
#include <string>

#ifdef _WIN32
#include <io.h>
#include <windows.h>
#else
#include <termios.h>
#include <unistd.h>
#endif

namespace plataforma {

namespace {

std::FILE* flujoC(Flujo flujo)
{
    switch (flujo) {
    case Flujo::Entrada: return stdin;
    case Flujo::Salida: return stdout;
    case Flujo::Errores: break;
    }
    return stderr;
}

// Echo of the terminal off for the life of the object (when it was on).
class SinEco {
public:
    explicit SinEco(bool activo)
    {
        if (!activo)
            return;
#ifdef _WIN32
        entrada_ = GetStdHandle(STD_INPUT_HANDLE);
        if (GetConsoleMode(entrada_, &modo_) && SetConsoleMode(entrada_, modo_ & ~ENABLE_ECHO_INPUT))
            cambiado_ = true;
#else
        if (tcgetattr(STDIN_FILENO, &antes_) == 0) {
            termios t = antes_;
            t.c_lflag &= ~static_cast<tcflag_t>(ECHO);
            // TCSANOW, not TCSAFLUSH: what was typed ahead is the answer,
            // not something to throw away.
            cambiado_ = tcsetattr(STDIN_FILENO, TCSANOW, &t) == 0;
        }
#endif
    }
    ~SinEco()
    {
        if (!cambiado_)
            return;
#ifdef _WIN32
        SetConsoleMode(entrada_, modo_);
#else
        tcsetattr(STDIN_FILENO, TCSANOW, &antes_);
#endif
        // The Enter that was not echoed.
        std::fputs("\n", stdout);
        std::fflush(stdout);
    }
    SinEco(const SinEco&) = delete;
    SinEco& operator=(const SinEco&) = delete;

private:
    bool cambiado_ = false;
#ifdef _WIN32
    HANDLE entrada_ = nullptr;
    DWORD modo_ = 0;
#else
    termios antes_{};
#endif
};

}  // namespace

bool esTerminal(Flujo flujo)
{
#ifdef _WIN32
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

bool leeDelTerminal(const QString& etiqueta, QString& linea, bool oculta)
{
    // Echo goes off before the question shows, so that nothing typed in
    // answer to it is ever echoed.
    SinEco sinEco(oculta);
    std::fputs(etiqueta.toLocal8Bit().constData(), stdout);
    std::fflush(stdout);
    std::string leido;
    int c = 0;
    while ((c = std::fgetc(stdin)) != EOF && c != '\n')
        leido.push_back(static_cast<char>(c));
    if (c == EOF && leido.empty())
        return false;
    if (!leido.empty() && leido.back() == '\r')
        leido.pop_back();
    linea = QString::fromLocal8Bit(leido.data(), static_cast<qsizetype>(leido.size()));
    return true;
}

}  // namespace plataforma
