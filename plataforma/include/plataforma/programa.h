#pragma once
// What a program on the platform knows about itself without any window:
// whether a display is there, the Qt platform to choose before the
// application object exists, and its name and version as titles show them.
// Programs with windows start through <plataforma/aplicacion.h>.

#include <plataforma/plataforma_export.h>

#include <QString>

namespace plataforma {

// True when a real display can be used (always on Windows and macOS; on X11 /
// Wayland systems when DISPLAY or WAYLAND_DISPLAY is set).
PLATAFORMA_EXPORT bool hayPantalla();

// Before the QApplication exists: with no display and no platform chosen by
// the user (QT_QPA_PLATFORM), selects "offscreen". Returns true when it did.
PLATAFORMA_EXPORT bool eligePlataformaGrafica();

// Name of the product and its version parts, as titles show them
// ("dervanto v9.1.0"): taken from the application object.
PLATAFORMA_EXPORT QString nombreProducto();
struct Version {
    int mayor = 0;
    int menor = 0;
    int revision = 0;
};
PLATAFORMA_EXPORT Version versionPrograma();
// " v" + mayor + "." + menor + "." + revision
PLATAFORMA_EXPORT QString textoVersion();

}  // namespace plataforma
