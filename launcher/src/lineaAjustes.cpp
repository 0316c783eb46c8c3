/*
 * Parses the launcher's settings line into a LineaAjustes, derives from it what to download and
 * how to connect, and builds the lines written back to dervanto.ini. analizaLineaAjustes comes
 * first: resuelveDescarga, ajustesConexion and lineaIniReescrita all read the parametros,
 * provider, sid, tipoConexion and puerto it fills in. Numbers go through plataforma::Variant, and
 * any plataforma::Error it throws becomes a false result and then a Spanish reason in l.error,
 * never an exception to the caller.
 */
#include "lineaAjustes.h"

#include <plataforma/error.h>
#include <plataforma/texto1252.h>
#include <plataforma/variant.h>

#include <cmath>

namespace {

// A number as the classic conversion reads it: "2", " 3 ", "3306.0", "1e3",
// "&HCEA", with "." or "," as the decimal separator.
bool leeNumero(const QString& texto, double& valor)
{
    // A conversion that succeeds but yields an infinity or NaN still counts as not a number.
    try {
        valor = plataforma::Variant(texto).aDoble();
        return std::isfinite(valor);
    } catch (const plataforma::Error&) {
        return false;
    }
}

// A 16-bit whole number by the classic conversion, which rounds half to even
// ("2.6" -> 3, "2.5" -> 2).
bool leeEntero16(const QString& texto, int16_t& valor)
{
    // On a throw the assignment never happens, so valor keeps what the caller put in it.
    try {
        valor = plataforma::Variant(texto).aEntero16();
        return true;
    } catch (const plataforma::Error&) {
        return false;
    }
}

QString noValida(const QString& que, const QString& valor)
{
    return QStringLiteral("La línea de parámetros no es válida: %1 «%2» no es un número.").arg(que, valor);
}

QString fueraDeIntervalo(const QString& que, const QString& valor, const QString& intervalo)
{
    return QStringLiteral("La línea de parámetros no es válida: %1 «%2» no es un número %3.").arg(que, valor, intervalo);
}

}  // namespace

bool leeLineaIni(const QString& fichero, QString& linea)
{
    QStringList lineas;
    if (!plataforma::leeLineas1252(fichero, lineas))
        return false;
    // Joined with no separator, so a line broken into "a,b," and "c" reads back as "a,b,c".
    linea = lineas.join(QString());
    return true;
}

QString motivoLineaNoValida(const LineaAjustes& l)
{
    // The short-line reason wins even when a type error was also recorded, matching the early
    // return in analizaLineaAjustes.
    return l.pocosParametros ? QStringLiteral("La línea de conexión necesita al menos cinco parámetros.") : l.error;
}

LineaAjustes analizaLineaAjustes(const QString& linea)
{
    LineaAjustes l;
    // Only the first "|" splits the line; a missing first-segment field reads as an empty string
    // through value().
    const qsizetype barra = linea.indexOf(QLatin1Char('|'));
    QString lista = linea;
    if (barra >= 0) {
        const QStringList primero = linea.left(barra).split(QLatin1Char(','));
        int16_t tipo = 0;
        if (!leeEntero16(primero.value(0), tipo))
            l.error = noValida(QStringLiteral("el tipo de conexión"), primero.value(0));
        // A type that fails to read leaves tipo at 0, so it still becomes 1, but l.error is
        // already set; "2,,|..." gives 2 and "0,,|..." gives 1.
        l.tipoConexion = tipo == 0 ? 1 : static_cast<int32_t>(tipo);
        l.provider = primero.value(1);
        l.sid = primero.value(2);
        lista = linea.mid(barra + 1);
    }
    // Empty fields are kept: "srv,db,u,p,3306,," gives seven parameters. A line without "|" is
    // split whole and keeps type 1.
    l.parametros = lista.split(QLatin1Char(','));
    // Checked before the type error, so a short line always ends with pocosParametros and no
    // reason.
    if (l.parametros.size() < 5) {
        l.pocosParametros = true;
        return l;
    }
    // A bad type stops here, leaving puerto and segundos at 0.
    if (!l.error.isEmpty())
        return l;
    // A port names one TCP port: a fraction ("1.433", "2.6") is a mistake to
    // point out, not a number to round into another port.
    double d = 0;
    // "3306.0" and "1e3" pass as 3306 and 1000; "2.6" fails the whole-number test instead of being
    // rounded.
    if (!leeNumero(l.parametro(4), d))
        l.error = noValida(QStringLiteral("el puerto"), l.parametro(4));
    else if (d != std::floor(d) || d < 0 || d > 65535)
        l.error = fueraDeIntervalo(QStringLiteral("el puerto"), l.parametro(4), QStringLiteral("entero de 0 a 65535"));
    else
        l.puerto = static_cast<int32_t>(d);
    // The seconds only count with an action; empty means no extra wait.
    if (l.error.isEmpty() && l.tieneParametro(9) && !l.parametro(9).trimmed().isEmpty()) {
        // Position 9 existing means at least ten parameters, so an action is always present.
        // Fractions are accepted here: "1.5" gives 1.5 seconds.
        if (!leeNumero(l.parametro(9), d))
            l.error = noValida(QStringLiteral("la espera en segundos"), l.parametro(9));
        else if (d < 0 || d > 86400)
            l.error = fueraDeIntervalo(QStringLiteral("la espera en segundos"), l.parametro(9),
                                       QStringLiteral("de 0 a 86400"));
        else
            l.segundos = d;
    }
    return l;
}

Descarga resuelveDescarga(const LineaAjustes& l, const QString& carpetaLanzador)
{
    Descarga d;
    d.tipoConexion = l.tipoConexion;
    d.carpetaLocal = carpetaLanzador;
    d.fichero = kFicheroPorDefecto;
    // Six or more parameters is the long form. Position 5 is taken even when empty (the store's
    // root); positions 6 and 7 keep their defaults when empty or missing.
    if (l.parametros.size() >= 6) {
        // The long form is read as SQL Server, whatever the first segment
        // said; but an SQLite store is a file, never a server, so it stays
        // SQLite (the host form writes the long form for it too).
        d.tipoConexion = l.tipoConexion == 4 ? 4 : 1;
        d.carpeta = l.parametro(5);
        if (!l.parametro(6).isEmpty())
            d.carpetaLocal = l.parametro(6);
        if (!l.parametro(7).isEmpty())
            d.fichero = l.parametro(7);
    }
    return d;
}

AjustesConexion ajustesConexion(const LineaAjustes& l, int32_t tipoConexion, const QString& password)
{
    AjustesConexion a;
    a.tipoConexion = tipoConexion;
    a.provider = l.provider;
    a.sid = l.sid;
    a.servidor = l.parametro(0);
    a.baseDatos = l.parametro(1);
    a.login = l.parametro(2);
    a.password = password;
    a.puerto = l.puerto;
    return a;
}

QString lineaIniReescrita(const LineaAjustes& l, const Descarga& d, const QString& passwordGuardada)
{
    const QString comunes = l.parametro(0) + QLatin1Char(',') + l.parametro(1) + QLatin1Char(',') +
                            l.parametro(2) + QLatin1Char(',') + passwordGuardada + QLatin1Char(',') +
                            l.parametro(4);
    // The long form is written with all three download fields filled in, defaults included;
    // positions 8 and 9 (action and seconds) are never written back.
    if (l.parametros.size() == 5)
        return QString::number(l.tipoConexion) + QLatin1Char(',') + l.provider + QLatin1Char(',') +
               l.sid + QLatin1Char('|') + comunes;
    return QString::number(d.tipoConexion) + QLatin1Char(',') + l.provider + QLatin1Char(',') + l.sid + QLatin1Char('|') + comunes +
           QLatin1Char(',') + d.carpeta + QLatin1Char(',') + d.carpetaLocal + QLatin1Char(',') + d.fichero;
}

QString lineaIniDesdeHost(int32_t posicionMotor, const QString& provider, const QString& sid,
                          const QString& servidor, const QString& baseDatos, const QString& login,
                          const QString& passwordGuardada, const QString& puerto,
                          const QString& aplicacion)
{
    // The first segment gets four fields, the last empty; analizaLineaAjustes reads only the first
    // three.
    QString s = QString::number(posicionMotor) + QLatin1Char(',') + provider + QLatin1Char(',') + sid +
                QStringLiteral(",|") + servidor + QLatin1Char(',') + baseDatos + QLatin1Char(',') + login +
                QLatin1Char(',') + passwordGuardada + QLatin1Char(',') + puerto;
    if (!aplicacion.isEmpty())
        s += QStringLiteral(",,,") + aplicacion;
    return s;
}
