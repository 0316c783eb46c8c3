#pragma once
// The program's standard streams as a terminal sees them: whether one is a
// terminal (a person watching, who can take a line that updates itself) and
// writing text to them in the terminal's encoding.

#include <plataforma/plataforma_export.h>

#include <QString>

namespace plataforma {

enum class Flujo { Salida, Errores };

// True when the stream goes to a terminal (not a file, a pipe or nothing).
PLATAFORMA_EXPORT bool esTerminal(Flujo flujo);

// Writes the text as it stands (no line end added) and flushes it.
PLATAFORMA_EXPORT void escribe(Flujo flujo, const QString& texto);

// "nombre 9.1.0": what --version prints, from the application object.
PLATAFORMA_EXPORT QString lineaVersion();

}  // namespace plataforma
