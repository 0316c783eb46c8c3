#pragma once
// Windows-1252 text: the code page of the files the system shares with
// existing installations (dervanto.ini, start.cfg, the bootstrap files) and
// of the character codes the password scrambling works on.
//
// Every byte 1..255 maps to one character and back, so a file read and
// written again is unchanged: the five bytes that Windows-1252 leaves
// undefined (0x81, 0x8D, 0x8F, 0x90, 0x9D) map to the control characters of
// the same number, as the Windows conversion does.

#include <plataforma/plataforma_export.h>

#include <QByteArray>
#include <QChar>
#include <QString>
#include <QStringList>

namespace plataforma {

// Code 0..255 of a character; a character the code page cannot hold gives
// 63 ("?"), as the classic Asc does.
PLATAFORMA_EXPORT int codigo1252(QChar c);
// The character of a code 0..255.
PLATAFORMA_EXPORT QChar caracter1252(int codigo);

PLATAFORMA_EXPORT QByteArray aWindows1252(const QString& texto);
PLATAFORMA_EXPORT QString desdeWindows1252(const QByteArray& bytes);

// A text file in Windows-1252, lines split on CR LF, LF or CR; a final line
// break does not add an empty line. Returns false when it cannot be read.
PLATAFORMA_EXPORT bool leeLineas1252(const QString& ruta, QStringList& lineas);
// Writes the lines in Windows-1252, each ended by CR LF, replacing the file
// atomically (a temporary file beside it, then a rename): a failed write
// leaves the old file as it was.
PLATAFORMA_EXPORT bool escribeLineas1252(const QString& ruta, const QStringList& lineas);

}  // namespace plataforma
