#pragma once
// modDervanto: the launcher's start-up. Works out how to reach the customer's
// database (command line, dervanto.ini beside the program), rewrites
// dervanto.ini, fetches the file through the download window and, with an
// action code, runs the fetched program again ("E") or installs and
// registers it as a component ("I").

#include <QString>
#include <QStringList>

namespace modDervanto {

// Exit codes of the launcher.
inline constexpr int kDescargado = 0;       // the file was fetched (and the action started)
inline constexpr int kNoDescargado = 1;     // nothing usable, or the fetch failed
inline constexpr int kLineaNoValida = 2;    // a number of the settings line is not a number

struct Entorno {
    QString carpetaLanzador;   // the program's folder: dervanto.ini, default local folder
    QString carpetaSistema;    // where action "I" copies components
    QString regsvr32;          // the registration tool
    int segundosEsperaMaxima = 240;  // for the fetch, with an action code
};

// The folder action "I" copies components into: the Systemroot environment
// variable when it is set, otherwise the folder "sistema" beside the launcher.
QString carpetaSistema(const QString& carpetaLanzador);
Entorno entornoPorDefecto();

// The whole start-up; `argumentos` are the program's arguments (the settings
// line is them joined by single blanks). Returns the exit code. Needs the
// application object; runs its event loop when no action code follows.
int Main(const QStringList& argumentos, const Entorno& entorno);

}  // namespace modDervanto
