#pragma once
// modTorvask1: the free procedures that the launcher and the connection class
// share: messages in the program's own windows, the temporary folder, the
// reversible scrambling of stored passwords and its hexadecimal form, the
// control code of start.cfg, Base64 and a machine identifier. No state.
//
// Texts are handled character by character by their Windows-1252 code
// (0..255), as the files that hold them are written in that code page.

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
void mensajeAplicacion(const QString& texto, int16_t segundos = 0);
// `tipo`: "E" exclamation, "I" information, anything else the default picture.
void muestraMensaje(const QString& texto, const QString& titulo, const QString& tipo,
                    int16_t segundos = 0);
// A system Yes/No question titled with the product name: true for Yes.
bool preguntaSiNo(const QString& texto);
// The sliding system-message panel; with `abandonar` the program ends when
// the message is accepted; `segundos` >= 1 accepts it by itself.
void mensajeSistema(const QString& texto, QWidget* propietario, bool abandonar,
                    int32_t segundos);

// --- Folders and machine ---
QString carpetaTemporal();
QString numeroSerieVolumen();
bool enEntornoDesarrollo();

// --- Password scrambling ---
QString permutaBloques(const QString& s);
QString encripta(const QString& s, const QString& clave);
QString desencripta(const QString& s, const QString& clave);
QString encriptaPassword(const QString& password);
QString desencriptaPassword(const QString& s);
QString cadenaAHex(const QString& s);
QString hexACadena(const QString& s);

// --- Control code and Base64 ---
QString codigoControl(const QString& s);
QString codificaBase64(const QByteArray& bytes);

}  // namespace modTorvask1
