// The settings line, as the command line gives it (any text) and as
// dervanto.ini holds it (Windows-1252 bytes, lines joined). A line that is
// accepted must come back the same after the launcher rewrites dervanto.ini
// and reads it again on the next start: same type, server, database, login,
// port and fetch, and the password unscrambled to what it was.

#include "comun.h"

#include "lineaAjustes.h"

#include <comun/modTorvask1.h>
#include <plataforma/error.h>
#include <plataforma/texto1252.h>

#include <QFile>

namespace {

// What survives a trip through dervanto.ini: Windows-1252 characters and no
// line break (a break splits the line, and the lines are joined again).
bool cabeEnIni(const QString& s)
{
    for (QChar c : s)
        if (c == QLatin1Char('\r') || c == QLatin1Char('\n') ||
            (plataforma::codigo1252(c) == '?' && c != QLatin1Char('?')))
            return false;
    return true;
}

QString leeIni(const QString& ruta)
{
    QStringList lineas;
    fuzz::exige(plataforma::leeLineas1252(ruta, lineas), "dervanto.ini no se puede leer");
    return lineas.join(QString());
}

void compruebaLinea(const QString& linea, bool deComandos)
{
    const LineaAjustes l = analizaLineaAjustes(linea);
    if (l.pocosParametros) {
        fuzz::exige(l.parametros.size() < 5, "pocosParametros con cinco o más", linea);
        return;
    }
    if (!l.valida()) {
        fuzz::exige(!l.error.isEmpty(), "línea no válida sin motivo", linea);
        return;
    }
    fuzz::exige(l.puerto >= 0 && l.puerto <= 65535, "puerto fuera de 0..65535", linea);
    fuzz::exige(l.segundos >= 0 && l.segundos <= 86400, "segundos fuera de 0..86400", linea);
    fuzz::exige(l.tipoConexion != 0, "tipo 0 sin cambiar a 1", linea);

    // What modDervanto does with it, and what the next start reads back.
    const QString password = deComandos ? l.parametro(3) : modTorvask1::desencriptaPassword(l.parametro(3));
    const Descarga d = resuelveDescarga(l, QStringLiteral("/lanzador"));
    const QString guardada = modTorvask1::cadenaAHex(modTorvask1::encriptaPassword(password));
    const QString reescrita = lineaIniReescrita(l, d, guardada);
    if (!cabeEnIni(reescrita) || !cabeEnIni(password) || password.contains(QChar(0)))
        return;
    const QString ini = fuzz::carpeta() + QStringLiteral("/dervanto.ini");
    fuzz::exige(plataforma::escribeLineas1252(ini, {reescrita}), "dervanto.ini no se puede escribir");
    const QString leida = leeIni(ini);
    fuzz::exige(leida == reescrita, "dervanto.ini no devuelve la línea escrita", fuzz::volcado(reescrita));

    const LineaAjustes l2 = analizaLineaAjustes(leida);
    const QString detalle = linea + QStringLiteral("\n") + leida;
    fuzz::exige(l2.valida(), "la línea reescrita ya no es válida", detalle + QStringLiteral("\n") + l2.error);
    fuzz::exige(l2.tipoConexion == (l.parametros.size() == 5 ? l.tipoConexion : 1), "tipo cambiado", detalle);
    fuzz::exige(l2.provider == l.provider && l2.sid == l.sid, "provider o sid cambiados", detalle);
    for (int i : {0, 1, 2, 4})
        fuzz::exige(l2.parametro(i) == l.parametro(i), "parámetro cambiado", detalle);
    fuzz::exige(l2.puerto == l.puerto, "puerto cambiado", detalle);
    fuzz::exige(modTorvask1::desencriptaPassword(l2.parametro(3)) == password, "password cambiada",
                fuzz::volcado(password));
    const Descarga d2 = resuelveDescarga(l2, QStringLiteral("/lanzador"));
    fuzz::exige(d2.tipoConexion == d.tipoConexion && d2.carpeta == d.carpeta &&
                    d2.carpetaLocal == d.carpetaLocal && d2.fichero == d.fichero,
                "descarga cambiada", detalle);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* d, size_t n)
{
    try {
        // From the command line: the arguments joined, any text.
        compruebaLinea(fuzz::utf8(d, n), true);
        // From dervanto.ini: bytes in Windows-1252, CR LF / LF / CR, joined.
        const QString ini = fuzz::carpeta() + QStringLiteral("/entrada.ini");
        QFile f(ini);
        fuzz::exige(f.open(QIODevice::WriteOnly | QIODevice::Truncate), "no se puede escribir la entrada");
        f.write(fuzz::bytes(d, n));
        f.close();
        compruebaLinea(leeIni(ini), false);
    } catch (const plataforma::Error& e) {
        fuzz::falla("error no esperado al leer la línea", e.descripcion());
    }
    return 0;
}
