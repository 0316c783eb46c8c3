/*
 * Finds the address of the central directory server, as "host" or "host,port", from the first
 * source that gives a usable value: the VOX9_SERVIDOR_CENTRAL environment variable, then each
 * settings file in the order given, then kServidorCentralPorDefecto. Every candidate is trimmed
 * and checked by motivoServidorCentralNoValido. A rejected one is logged with its source and
 * reason, and the search moves on. separaServidorCentral then splits an accepted value into host
 * and port.
 */
#include "comun/servidorCentral.h"

#include <plataforma/sistema.h>
#include <plataforma/texto1252.h>

#include <QDebug>
#include <QDir>
#include <QFileInfo>

namespace {

const QString kVariable = QStringLiteral("VOX9_SERVIDOR_CENTRAL");
// Compared without regard to case, so a line with "ServidorCentral" also counts.
const QString kClave = QStringLiteral("servidorCentral");

// The key's value in a settings file: "clave=valor" lines, '#' or ';' start a
// comment; the first line with the key counts. Null when the file or the key
// is missing.
QString valorEnFichero(const QString& ruta)
{
    QStringList lineas;
    // A file that exists but cannot be read is treated like a missing one, so the caller skips it
    // without a warning.
    if (!QFileInfo::exists(ruta) || !plataforma::leeLineas1252(ruta, lineas))
        return QString();
    for (const QString& l : lineas) {
        const QString linea = l.trimmed();
        if (linea.startsWith(QLatin1Char('#')) || linea.startsWith(QLatin1Char(';')))
            continue;
        const qsizetype igual = linea.indexOf(QLatin1Char('='));
        // Skips lines with no '=' and lines that start with '=', since neither has a key name.
        if (igual <= 0)
            continue;
        // The rest of the line is returned untrimmed; aceptado trims it, and an empty value is
        // rejected there rather than skipped.
        if (linea.left(igual).trimmed().compare(kClave, Qt::CaseInsensitive) == 0)
            return linea.mid(igual + 1);
    }
    return QString();
}

// The value trimmed when it can be used; otherwise empty, with a warning
// that says where it came from and why it was set aside.
QString aceptado(const QString& valor, const QString& origen)
{
    const QString v = valor.trimmed();
    // An empty reason is the only sign that the value can be used.
    const QString motivo = motivoServidorCentralNoValido(v);
    if (motivo.isEmpty())
        return v;
    qWarning().noquote() << QStringLiteral("Servidor del directorio central no válido en %1 («%2»): %3. Se usa el siguiente.")
                                .arg(origen, plataforma::nombreLegible(v), motivo);
    return QString();
}

}  // namespace

// Returns an empty string for a usable value, otherwise the reason it is refused. Control
// characters (C0, DEL and 0x80–0x9F), blanks and any of ; = { } ' " are refused, so a value cannot
// split or extend a key=value string.
QString motivoServidorCentralNoValido(const QString& valor)
{
    if (valor.isEmpty())
        return QStringLiteral("está vacío");
    for (const QChar c : valor) {
        if (c.unicode() < 32 || c.unicode() == 127 || (c.unicode() >= 0x80 && c.unicode() < 0xA0))
            return QStringLiteral("tiene caracteres de control");
        if (c.isSpace())
            return QStringLiteral("tiene espacios");
        if (QStringLiteral(";={}'\"").contains(c))
            return QStringLiteral("tiene el carácter «%1»").arg(c);
    }
    const QStringList partes = valor.split(QLatin1Char(','));
    // "a,1,2" splits into three parts and is refused.
    if (partes.size() > 2)
        return QStringLiteral("tiene más de una coma");
    if (partes.at(0).isEmpty())
        return QStringLiteral("no tiene nombre de servidor");
    if (partes.size() == 2) {
        bool ok = false;
        const int puerto = partes.at(1).toInt(&ok);
        // toInt accepts a leading '+', so the '+' is refused explicitly. An empty port ("a,") or
        // "14x" fails ok, and "99999" is out of range.
        if (!ok || puerto < 1 || puerto > 65535 || partes.at(1).startsWith(QLatin1Char('+')))
            return QStringLiteral("el puerto no es un número entero de 1 a 65535");
    }
    return QString();
}

// Expects an accepted value. Without a comma the port keeps DireccionServidor's default, which is
// 1433 per the tests.
DireccionServidor separaServidorCentral(const QString& valor)
{
    DireccionServidor d;
    const qsizetype coma = valor.indexOf(QLatin1Char(','));
    d.anfitrion = coma < 0 ? valor : valor.left(coma);
    if (coma >= 0)
        d.puerto = valor.mid(coma + 1).toInt();
    return d;
}

// The folder beside the program comes first, so its file takes priority over the system settings
// file.
QStringList ficherosConfiguracionVox9()
{
    const QString nombre = QStringLiteral("vox9.conf");
    return {plataforma::rutaEn(plataforma::carpetaPrograma(), nombre),
            plataforma::rutaEn(plataforma::carpetaAjustesSistema(), nombre)};
}

QString servidorCentral(const QStringList& ficheros)
{
    // The variable is read only if it exists. An invalid value there falls through to the files,
    // just as an invalid file value does.
    if (plataforma::existeVariableEntorno(kVariable)) {
        const QString v = aceptado(plataforma::variableEntorno(kVariable), kVariable);
        if (!v.isEmpty())
            return v;
    }
    for (const QString& f : ficheros) {
        const QString valor = valorEnFichero(f);
        // A null value means the file or the key is missing: skipped without a warning.
        if (valor.isNull())
            continue;
        const QString v = aceptado(valor, QDir::toNativeSeparators(f));
        if (!v.isEmpty())
            return v;
    }
    return kServidorCentralPorDefecto;
}

QString servidorCentral()
{
    return servidorCentral(ficherosConfiguracionVox9());
}
