#pragma once
// What the workstation's operating system provides: environment variables,
// folders and starting other programs. Every OS call of the system is here.

#include <plataforma/plataforma_export.h>

#include <QFileDevice>
#include <QString>
#include <QStringList>

namespace plataforma {

// An environment variable, its name compared without regard to case (as on
// Windows, where "temp" finds TEMP). Empty when it is not set.
PLATAFORMA_EXPORT QString variableEntorno(const QString& nombre);
PLATAFORMA_EXPORT bool existeVariableEntorno(const QString& nombre);

// The long form of a path (the system expands short 8.3 names on Windows;
// elsewhere links and "." parts are resolved). A path that does not exist is
// returned as given.
PLATAFORMA_EXPORT QString rutaLarga(const QString& ruta);

// The workstation's name (COMPUTERNAME, else the host name) and the signed-in
// user's (USERNAME, else USER / LOGNAME), as a registry of running programs
// shows them. Empty when there is none.
PLATAFORMA_EXPORT QString nombreEquipo();
PLATAFORMA_EXPORT QString nombreUsuario();

// Folder of the running program, without a trailing separator.
PLATAFORMA_EXPORT QString carpetaPrograma();

// The system-wide folder of the programs' settings files, read after the
// copy beside the program: /etc/vox9, or %ProgramData%\vox9 on Windows.
PLATAFORMA_EXPORT QString carpetaAjustesSistema();

// Adds the platform's separator to a folder when it has none ("" stays "").
PLATAFORMA_EXPORT QString conSeparador(const QString& carpeta);

// A name inside a folder: the folder, the platform's separator unless the
// folder already ends in "\\" or "/", and the name.
PLATAFORMA_EXPORT QString rutaEn(const QString& carpeta, const QString& nombre);

// Whether a name that comes from outside (a file or folder name kept in a
// database, say) can be joined to a local folder as one element and stay
// inside it, on Windows and on Linux alike. Empty when it can; otherwise why
// not, in Spanish, to follow "el nombre ...". Refused: "", "." and "..", a
// separator of either kind (so no absolute path), ':' (a drive, "C:x", or a
// Windows stream), control characters, the characters Windows does not
// allow in a name (< > " | ? *), a trailing dot or blank (Windows drops it,
// so the name would be another one) and Windows device names (CON, NUL,
// COM1, LPT1..., also with an extension).
PLATAFORMA_EXPORT QString motivoNombreNoValido(const QString& nombre);

// A name as a message shows it: control characters written as \n, \r, \t
// or \xNN, so that it can neither break a line nor drive a terminal.
PLATAFORMA_EXPORT QString nombreLegible(const QString& nombre);

// Starts a program without waiting for it (detached). `oculto`: no window
// (hidden) rather than a normal one, where the platform has the difference.
// Returns false when it could not be started.
PLATAFORMA_EXPORT bool arrancaPrograma(const QString& programa, const QStringList& argumentos = {},
                     bool oculto = false, const QString& carpetaTrabajo = {});

// Hands what was written to a file to the system and, where it can be asked
// to, starts writing it to disk now without waiting. Never fails.
PLATAFORMA_EXPORT bool empiezaAEscribir(QFileDevice& fichero);

// Gives a file the permission to be run (no-op where the platform has none).
PLATAFORMA_EXPORT bool hazEjecutable(const QString& ruta);

// A program that outlives the output it inherited (started detached): a
// write to a pipe nobody reads any more then fails instead of ending the
// program (SIGPIPE ignored; nothing to do on Windows).
PLATAFORMA_EXPORT void sobreviveASalidaCerrada();

// Identifier of the file system that holds `carpeta`, as upper-case
// hexadecimal without leading zeros (the volume serial number on Windows).
// Empty when it cannot be read.
PLATAFORMA_EXPORT QString identificadorVolumen(const QString& carpeta);

}  // namespace plataforma
