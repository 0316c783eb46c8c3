#pragma once
// What the user's desktop does for a program (libvox9plataforma_ventanas):
// opening a document with the program associated with its kind, as a double
// click in the file manager would.

#include <plataforma/plataforma_ventanas_export.h>

#include <QString>
#include <QUrl>

#include <functional>

namespace plataforma {

// Asks the desktop to open the local file `ruta` with its associated
// program, without waiting for it. False when the desktop refused (no
// program for that kind of file, no desktop at all).
PLATAFORMA_VENTANAS_EXPORT bool abreConProgramaAsociado(const QString& ruta);

// Who receives the requests: the desktop itself unless another is set
// (tests record the address asked for). An empty function restores the
// desktop. Returns the one it replaces.
using AbridorEscritorio = std::function<bool(const QUrl& direccion)>;
PLATAFORMA_VENTANAS_EXPORT AbridorEscritorio estableceAbridorEscritorio(AbridorEscritorio abridor);

}  // namespace plataforma
