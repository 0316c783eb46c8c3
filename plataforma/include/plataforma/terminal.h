#pragma once
// The terminal: when a program runs without a display but someone sits at a
// terminal, it can still ask its questions there.

#include <plataforma/plataforma_export.h>

#include <QString>

namespace plataforma {

// True when standard input is a terminal (someone can type the answers).
PLATAFORMA_EXPORT bool hayTerminal();

// Writes `etiqueta` to standard output and reads one line from standard
// input, without its line end. With `oculta` what is typed is not echoed (a
// password). False at the end of the input.
PLATAFORMA_EXPORT bool leeDelTerminal(const QString& etiqueta, QString& linea, bool oculta = false);

}  // namespace plataforma
