#pragma once
// The program's standard streams as a terminal sees them: whether one is a
// terminal (a person watching, who can take a line that updates itself or
// answer a question when there is no display), writing text to them in the
// terminal's encoding, and reading an answer typed there.

#include <plataforma/plataforma_export.h>

#include <QString>

namespace plataforma {

enum class Flujo { Entrada, Salida, Errores };

// True when the stream goes to (or comes from) a terminal, not a file, a
// pipe or nothing.
PLATAFORMA_EXPORT bool esTerminal(Flujo flujo);

// Writes the text as it stands (no line end added) and flushes it.
PLATAFORMA_EXPORT void escribe(Flujo flujo, const QString& texto);

// The exit codes of the command-line tools: done, failed (the reason said in
// Spanish on stderr), and a command line that cannot be used.
inline constexpr int kSalidaBien = 0;
inline constexpr int kSalidaFallo = 1;
inline constexpr int kSalidaUso = 2;

// "nombre 9.1.0": what --version prints, from the application object.
PLATAFORMA_EXPORT QString lineaVersion();

// Writes `etiqueta` to standard output and reads one line from standard
// input, without its line end. With `oculta` what is typed is not echoed (a
// password). False at the end of the input.
PLATAFORMA_EXPORT bool leeDelTerminal(const QString& etiqueta, QString& linea, bool oculta = false);

}  // namespace plataforma
