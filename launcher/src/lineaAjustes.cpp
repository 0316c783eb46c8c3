#include "lineaAjustes.h"

#include <plataforma/error.h>
#include <plataforma/variant.h>

namespace {

// A whole number as the classic conversion reads it ("2", " 3 ", "2.6" -> 3).
bool leeEntero(const QString& texto, int64_t minimo, int64_t maximo, int64_t& valor)
{
    try {
        const plataforma::Variant v(texto);
        const double d = v.aDoble();
        const int64_t n = plataforma::Variant(d).aEntero64();
        if (n < minimo || n > maximo)
            return false;
        valor = n;
        return true;
    } catch (const plataforma::Error&) {
        return false;
    }
}

QString noValida(const QString& que, const QString& valor)
{
    return QStringLiteral("La línea de parámetros no es válida: %1 «%2» no es un número.").arg(que, valor);
}

}  // namespace

LineaAjustes analizaLineaAjustes(const QString& linea)
{
    LineaAjustes l;
    const qsizetype barra = linea.indexOf(QLatin1Char('|'));
    QString lista = linea;
    if (barra >= 0) {
        const QStringList primero = linea.left(barra).split(QLatin1Char(','));
        int64_t tipo = 0;
        if (!leeEntero(primero.value(0), INT16_MIN, INT16_MAX, tipo))
            l.error = noValida(QStringLiteral("el tipo de conexión"), primero.value(0));
        l.tipoConexion = tipo == 0 ? 1 : static_cast<int32_t>(tipo);
        l.provider = primero.value(1);
        l.sid = primero.value(2);
        lista = linea.mid(barra + 1);
    }
    l.parametros = lista.split(QLatin1Char(','));
    if (l.parametros.size() < 5) {
        l.pocosParametros = true;
        return l;
    }
    int64_t n = 0;
    if (l.error.isEmpty() && !leeEntero(l.parametro(4), INT32_MIN, INT32_MAX, n))
        l.error = noValida(QStringLiteral("el puerto"), l.parametro(4));
    // The seconds only count with an action; empty means no extra wait.
    if (l.error.isEmpty() && l.tieneParametro(9) && !l.parametro(9).trimmed().isEmpty() &&
        !leeEntero(l.parametro(9), 0, 86400, n))
        l.error = noValida(QStringLiteral("la espera en segundos"), l.parametro(9));
    return l;
}

Descarga resuelveDescarga(const LineaAjustes& l, const QString& carpetaLanzador)
{
    Descarga d;
    d.tipoConexion = l.tipoConexion;
    d.carpetaLocal = carpetaLanzador;
    d.fichero = kFicheroPorDefecto;
    if (l.parametros.size() >= 6) {
        // The long form is always read as SQL Server, whatever the first segment said.
        d.tipoConexion = 1;
        d.carpeta = l.parametro(5);
        if (!l.parametro(6).isEmpty())
            d.carpetaLocal = l.parametro(6);
        if (!l.parametro(7).isEmpty())
            d.fichero = l.parametro(7);
    }
    return d;
}

QString lineaIniReescrita(const LineaAjustes& l, const Descarga& d, const QString& passwordGuardada)
{
    const QString comunes = l.parametro(0) + QLatin1Char(',') + l.parametro(1) + QLatin1Char(',') +
                            l.parametro(2) + QLatin1Char(',') + passwordGuardada + QLatin1Char(',') +
                            l.parametro(4);
    if (l.parametros.size() == 5)
        return QString::number(l.tipoConexion) + QLatin1Char(',') + l.provider + QLatin1Char(',') +
               l.sid + QLatin1Char('|') + comunes;
    return QStringLiteral("1,") + l.provider + QLatin1Char(',') + l.sid + QLatin1Char('|') + comunes +
           QLatin1Char(',') + d.carpeta + QLatin1Char(',') + d.carpetaLocal + QLatin1Char(',') + d.fichero;
}

QString lineaIniDesdeHost(int32_t posicionMotor, const QString& provider, const QString& sid,
                          const QString& servidor, const QString& baseDatos, const QString& login,
                          const QString& passwordGuardada, const QString& puerto,
                          const QString& aplicacion)
{
    QString s = QString::number(posicionMotor) + QLatin1Char(',') + provider + QLatin1Char(',') + sid +
                QStringLiteral(",|") + servidor + QLatin1Char(',') + baseDatos + QLatin1Char(',') + login +
                QLatin1Char(',') + passwordGuardada + QLatin1Char(',') + puerto;
    if (!aplicacion.isEmpty())
        s += QStringLiteral(",,,") + aplicacion;
    return s;
}
