#pragma once
// Start-up of a program built on the platform: chooses the window system
// (Qt's offscreen platform when there is no display, so that programs also
// run unattended on a server or in CI) and the matching interaction seam.

#include <QApplication>
#include <QString>

#include <memory>

namespace plataforma {

// True when a real display can be used (always on Windows and macOS; on X11 /
// Wayland systems when DISPLAY or WAYLAND_DISPLAY is set).
bool hayPantalla();

// Before the QApplication exists: with no display and no platform chosen by
// the user (QT_QPA_PLATFORM), selects "offscreen". Returns true when it did.
bool eligePlataformaGrafica();

// Creates the application object with the platform chosen as above and
// installs the Qt interaction when there is a display, the console one when
// there is not. `nombre` and `version` ("9.1.0") name the program in titles.
std::unique_ptr<QApplication> creaAplicacion(int& argc, char** argv, const QString& nombre,
                                             const QString& version);

// Name of the product and its version parts, as titles show them
// ("dervanto v9.1.0"): taken from the application object.
QString nombreProducto();
struct Version {
    int mayor = 0;
    int menor = 0;
    int revision = 0;
};
Version versionPrograma();
// " v" + mayor + "." + menor + "." + revision
QString textoVersion();

}  // namespace plataforma
