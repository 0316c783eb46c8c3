// Password scrambling, its hexadecimal form, the control code and Base64:
// every round trip must give back what went in, and no input may end in
// anything but the errors the functions raise (13 for bad hexadecimal, 6 for
// a control code that overflows).
//
// Input: a key length byte, then Windows-1252 bytes (key first, then text).

#include "comun.h"

#include <comun/modTorvask1.h>
#include <plataforma/error.h>
#include <plataforma/texto1252.h>

#include <limits>

using namespace modTorvask1;

namespace {

void compruebaControl(const QString& s)
{
    // The sum as a 64-bit reference; the function works in 16 and 32 bits
    // and must raise error 6 instead of wrapping.
    int64_t suma = 0;
    bool desborda = false;
    for (qsizetype i = 0; i < s.size(); ++i) {
        const int64_t producto = int64_t(i + 1) * plataforma::codigo1252(s[i]);
        if (producto > std::numeric_limits<int16_t>::max() || i + 1 > std::numeric_limits<int16_t>::max())
            desborda = true;
        suma += producto;
    }
    desborda = desborda || suma > std::numeric_limits<int32_t>::max();
    try {
        const QString c = codigoControl(s);
        fuzz::exige(!desborda, "codigoControl no avisa del desbordamiento", fuzz::volcado(s));
        fuzz::exige(c.startsWith(QString::number(suma)), "codigoControl con otra suma", c);
    } catch (const plataforma::Error& e) {
        fuzz::exige(e.numero() == plataforma::errores::desbordamiento && desborda,
                    "codigoControl con un error no esperado", e.descripcion());
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* d, size_t n)
{
    if (n == 0)
        return 0;
    const size_t largoClave = std::min<size_t>(d[0] % 16, n - 1);
    const QString clave = plataforma::desdeWindows1252(fuzz::bytes(d + 1, largoClave));
    const QString s = plataforma::desdeWindows1252(fuzz::bytes(d + 1 + largoClave, n - 1 - largoClave));
    const QByteArray crudo = fuzz::bytes(d, n);

    fuzz::exige(permutaBloques(permutaBloques(s)) == s, "permutaBloques no se deshace", fuzz::volcado(s));
    try {
        fuzz::exige(hexACadena(cadenaAHex(s)) == s, "hexACadena(cadenaAHex) distinto", fuzz::volcado(s));
    } catch (const plataforma::Error& e) {
        fuzz::falla("hexACadena rechaza lo que escribe cadenaAHex", e.descripcion());
    }

    // Code 0 has no scrambled form of its own (it comes back as 255), as in
    // the passwords already stored; every other character comes back.
    if (!s.contains(QChar(0))) {
        const QString guardada = cadenaAHex(encriptaPassword(s));
        fuzz::exige(desencriptaPassword(guardada) == s, "la password guardada no se recupera", fuzz::volcado(s));
        if (!clave.isEmpty() && !clave.contains(QChar(0)))
            fuzz::exige(desencripta(encripta(s, clave), clave) == s, "encripta no se deshace con su clave",
                        fuzz::volcado(clave) + QStringLiteral("| ") + fuzz::volcado(s));
    }

    // Any stored text, hexadecimal or not, unscrambles to something.
    const QString cualquiera = fuzz::utf8(d, n);
    (void)desencriptaPassword(cualquiera);
    try {
        (void)hexACadena(cualquiera);
    } catch (const plataforma::Error& e) {
        fuzz::exige(e.numero() == plataforma::errores::tiposNoCoinciden, "hexACadena con otro error",
                    e.descripcion());
    }

    compruebaControl(s);
    compruebaControl(cualquiera);

    const QString b64 = codificaBase64(crudo);
    for (const QString& linea : b64.split(QLatin1Char('\n')))
        fuzz::exige(linea.size() <= 72, "línea de Base64 de más de 72");
    fuzz::exige(QByteArray::fromBase64(b64.toLatin1().replace('\n', "")) == crudo, "Base64 no se deshace");
    return 0;
}
