#pragma once
// The program's standard streams as a terminal sees them: whether one is a
// terminal (a person watching, who can take a line that updates itself) and
// writing text to them in the terminal's encoding.

#include <QString>

namespace plataforma {

enum class Flujo { Salida, Errores };

// True when the stream goes to a terminal (not a file, a pipe or nothing).
bool esTerminal(Flujo flujo);

// Writes the text as it stands (no line end added) and flushes it.
void escribe(Flujo flujo, const QString& texto);

// "nombre 9.1.0": what --version prints, from the application object.
QString lineaVersion();

}  // namespace plataforma
