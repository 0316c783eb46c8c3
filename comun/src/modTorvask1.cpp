#include "comun/modTorvask1.h"

#include <plataforma/error.h>
#include <plataforma/sistema.h>
#include <plataforma/texto1252.h>

#include <cstdint>
#include <limits>

using plataforma::caracter1252;
using plataforma::codigo1252;

namespace modTorvask1 {

QString carpetaTemporal()
{
    if (!plataforma::existeVariableEntorno(QStringLiteral("temp")))
        return QString();
    return plataforma::rutaLarga(plataforma::variableEntorno(QStringLiteral("temp")));
}

QString numeroSerieVolumen()
{
    // The volume that holds the program: on Windows its serial number, on
    // other systems the file system's own identifier, both stable while the
    // program stays where it is.
    const QString id = plataforma::identificadorVolumen(plataforma::carpetaPrograma());
    return id.isEmpty() ? QStringLiteral("(ERROR)") : id;
}

bool enEntornoDesarrollo()
{
    return false;
}

QString permutaBloques(const QString& s)
{
    const qsizetype n = s.size();
    // Lengths of 2 or 3 past a multiple of four swap the halves of each group;
    // the others reverse it. Either order undoes itself.
    static constexpr int kMitades[4] = {2, 3, 0, 1};
    static constexpr int kInverso[4] = {3, 2, 1, 0};
    const int* orden = (n % 4 > 1) ? kMitades : kInverso;
    QString r = s;
    for (qsizetype i = 0; i + 4 <= n; i += 4)
        for (int j = 0; j < 4; ++j)
            r[i + j] = s[i + orden[j]];
    return r;
}

QString encripta(const QString& s, const QString& clave)
{
    const QString t = permutaBloques(s);
    const qsizetype lk = clave.size();
    QString r;
    r.reserve(t.size());
    for (qsizetype i = 1; i <= t.size(); ++i) {
        int v = codigo1252(t[i - 1]) + codigo1252(clave[i % lk]);
        if (v > 255)
            v -= 255;
        r.append(caracter1252(v));
    }
    return r;
}

QString desencripta(const QString& s, const QString& clave)
{
    const qsizetype lk = clave.size();
    QString r;
    r.reserve(s.size());
    for (qsizetype i = 1; i <= s.size(); ++i) {
        int v = codigo1252(s[i - 1]) - codigo1252(clave[i % lk]);
        if (v < 1)
            v += 255;
        r.append(caracter1252(v));
    }
    return permutaBloques(r);
}

QString encriptaPassword(const QString& password)
{
    return encripta(password, claveEncriptacion);
}

QString desencriptaPassword(const QString& s)
{
    bool esHex = true;
    for (QChar c : s) {
        const char16_t u = c.unicode();
        if (!((u >= '0' && u <= '9') || (u >= 'A' && u <= 'F'))) {
            esHex = false;
            break;
        }
    }
    return desencripta(esHex ? hexACadena(s) : s, claveEncriptacion);
}

QString cadenaAHex(const QString& s)
{
    QString r;
    r.reserve(s.size() * 2);
    for (QChar c : s)
        r += QStringLiteral("%1").arg(codigo1252(c), 2, 16, QLatin1Char('0')).toUpper();
    return r;
}

QString hexACadena(const QString& s)
{
    QString r;
    r.reserve(s.size() / 2 + 1);
    // An odd length leaves a single last digit, read on its own.
    for (qsizetype i = 0; i < s.size(); i += 2) {
        bool ok = false;
        const int codigo = s.mid(i, 2).toInt(&ok, 16);
        if (!ok)
            throw plataforma::Error(plataforma::errores::tiposNoCoinciden, QString(),
                                    QStringLiteral("No coinciden los tipos"));
        r.append(caracter1252(codigo));
    }
    return r;
}

QString codigoControl(const QString& s)
{
    int32_t suma = 0;
    for (qsizetype i = 0; i < s.size(); ++i) {
        // Each product is a 16-bit signed value and the sum a 32-bit one, as
        // stored control codes were computed; beyond them it is an overflow.
        const int32_t producto = static_cast<int32_t>(i + 1) * codigo1252(s[i]);
        if (producto > std::numeric_limits<int16_t>::max() ||
            (i + 1) > std::numeric_limits<int16_t>::max())
            throw plataforma::Error(plataforma::errores::desbordamiento, QString(),
                                    QStringLiteral("Desbordamiento"));
        if (suma > std::numeric_limits<int32_t>::max() - producto)
            throw plataforma::Error(plataforma::errores::desbordamiento, QString(),
                                    QStringLiteral("Desbordamiento"));
        suma += producto;
    }
    return QString::number(suma) + QChar(65 + suma % 24) + QString::number(suma % 2000) +
           QString::number(suma % 17) + QChar(65 + suma % 10) + QString::number(suma % 8);
}

QString codificaBase64(const QByteArray& bytes)
{
    // Standard alphabet with padding; the encoder the stored texts were
    // written with breaks its output with a line feed every 72 characters.
    const QByteArray b64 = bytes.toBase64();
    QString r;
    r.reserve(b64.size() + b64.size() / 72);
    for (qsizetype i = 0; i < b64.size(); i += 72) {
        if (i)
            r.append(QLatin1Char('\n'));
        r.append(QLatin1String(b64.mid(i, 72)));
    }
    return r;
}

}  // namespace modTorvask1
