#pragma once
// Start-up of a program with windows (libvox9plataforma_ventanas): chooses
// the window system (Qt's offscreen platform when there is no display, so
// that programs also run unattended on a server or in CI), Qt's own texts in
// Spanish, and the matching interaction seam.

#include <plataforma/programa.h>
#include <plataforma/plataforma_ventanas_export.h>

#include <QApplication>
#include <QString>

#include <memory>

namespace plataforma {

// Creates the application object with the platform chosen as above, loads
// Qt's Spanish texts, and installs the Qt interaction when there is a
// display, the console one when there is not. `nombre` and `version`
// ("9.1.0") name the program in titles.
PLATAFORMA_VENTANAS_EXPORT std::unique_ptr<QApplication>
creaAplicacion(int& argc, char** argv, const QString& nombre, const QString& version);

// Installs Qt's own Spanish texts (buttons of message boxes, line-edit
// menus, print dialogs) in the running application: Qt's "qtbase_es" from
// the folder beside the program ("translations/", how a Windows install
// carries them) or from Qt's translations folder. Needs the application
// object; loads once. False when no translation file could be loaded (the
// texts stay in English; nothing else changes).
PLATAFORMA_VENTANAS_EXPORT bool cargaTraduccionesQt();

}  // namespace plataforma
