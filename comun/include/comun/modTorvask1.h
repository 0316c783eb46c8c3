#pragma once
// modTorvask1: the free procedures that the launcher and the connection class
// share: messages in the program's own windows, the temporary folder, the
// reversible scrambling of stored passwords and its hexadecimal form, the
// control code of start.cfg, Base64 and a machine identifier. No state.
//
// Texts are handled character by character by their Windows-1252 code
// (0..255), as the files that hold them are written in that code page.

#include <comun/comun_export.h>

#include <QByteArray>
#include <QString>

#include <cstdint>

class QWidget;

namespace modTorvask1 {

// The fixed scramble key.
inline const QString claveEncriptacion = QStringLiteral("plovenrut");

// --- Messages (shown in fMensaje / fMensajeSystem when the program has real
// windows, otherwise through the platform's interaction seam) ---

// Title = product name + " v" + version; exclamation icon.
COMUN_EXPORT void mensajeAplicacion(const QString& texto, int16_t segundos = 0);
// `tipo`: "E" exclamation, "I" information, anything else the default picture.
COMUN_EXPORT void muestraMensaje(const QString& texto, const QString& titulo, const QString& tipo,
                    int16_t segundos = 0);
// A system Yes/No question titled with the product name: true for Yes.
COMUN_EXPORT bool preguntaSiNo(const QString& texto);
// The sliding system-message panel; with `abandonar` the program ends when
// the message is accepted; `segundos` >= 1 accepts it by itself.
COMUN_EXPORT void mensajeSistema(const QString& texto, QWidget* propietario, bool abandonar,
                    int32_t segundos);

// --- Folders and machine ---
COMUN_EXPORT QString carpetaTemporal();
COMUN_EXPORT QString numeroSerieVolumen();
COMUN_EXPORT bool enEntornoDesarrollo();

// --- Password scrambling ---
COMUN_EXPORT QString permutaBloques(const QString& s);
COMUN_EXPORT QString encripta(const QString& s, const QString& clave);
COMUN_EXPORT QString desencripta(const QString& s, const QString& clave);
COMUN_EXPORT QString encriptaPassword(const QString& password);
COMUN_EXPORT QString desencriptaPassword(const QString& s);
COMUN_EXPORT QString cadenaAHex(const QString& s);
COMUN_EXPORT QString hexACadena(const QString& s);

// --- Control code and Base64 ---
COMUN_EXPORT QString codigoControl(const QString& s);
COMUN_EXPORT QString codificaBase64(const QByteArray& bytes);

}  // namespace modTorvask1
