#include "motores/motor.h"

#include "motores/motoresInternos.h"

#include <plataforma/error.h>
#include <plataforma/sistema.h>

#include <QDir>

namespace motores {

const Motor& motorPara(int32_t tipoConexion)
{
    switch (tipoConexion) {
    case 0: return detalle::motorAccess();
    case 1: return detalle::motorSqlServer();
    case 2: return detalle::motorMySql();
    case 3: return detalle::motorOracle();
    case 4: return detalle::motorSqlite();
    default: return detalle::motorNulo();
    }
}

QString Motor::between(const QDateTime& desde, const QDateTime& hasta, const ContextoDialecto& c) const
{
    return fecha(desde, c) + QStringLiteral(" AND ") + fecha(hasta, c);
}

QString Motor::consultaAhora(const ContextoDialecto& c) const
{
    return QStringLiteral("SELECT ") + ahora(c) + QStringLiteral(" as ahora") + sinTabla();
}

QString Motor::consultaHoy(const ContextoDialecto& c) const
{
    return QStringLiteral("SELECT ") + hoy(c) + QStringLiteral(" as hoy") + sinTabla();
}

plataforma::Variant descTipoDato(int32_t codigo)
{
    static const char* const nombres[] = {
        "Entero largo", "Entero", "Fecha",  "Booleano",      "Moneda", "Memo",    "Byte",
        "Texto",        "Simple", "Doble",  "Fecha precisa", "Imagen", "Decimal",
    };
    if (codigo < 0 || codigo > 12)
        return {};
    return QString::fromUtf8(nombres[codigo]);
}

QString carpetaBaseDatos(const QString& directorioBD)
{
    QString carpeta = directorioBD.isEmpty() ? plataforma::carpetaPrograma() : directorioBD;
    if (!carpeta.endsWith(QLatin1Char('\\')) && !carpeta.endsWith(QLatin1Char('/')))
        carpeta += QDir::separator();
    return carpeta;
}

QString origenErrores()
{
    return QStringLiteral("aConexion");
}

namespace detalle {

QString entreComillas(const QDateTime& d, const QString& formato)
{
    return QLatin1Char('\'') + d.toString(formato) + QLatin1Char('\'');
}

bool esVerdadJet(const plataforma::Variant& v)
{
    using Tipo = plataforma::Variant::Tipo;
    if (v.esNull() || v.esEmpty())
        return false;
    if (v.tipo() == Tipo::Booleano)
        return v.aBooleano();
    if (v.esTexto()) {
        const QString t = v.aTexto().trimmed();
        if (t.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0 ||
            t.compare(QLatin1String("verdadero"), Qt::CaseInsensitive) == 0)
            return true;
    }
    try {
        return v.aDoble() == -1;
    } catch (const plataforma::Error&) {
        return false;  // a text that is no number, bytes: not a stored true
    }
}

bool esVerdadUno(const plataforma::Variant& v)
{
    if (v.esNull())
        return false;
    return v.aEntero16() == 1;
}

QString updateConFrom(const QString& tabla, const QString& set, const QString& join, const QString& where)
{
    QString s = QStringLiteral(" UPDATE ") + tabla + QStringLiteral(" SET ") + set;
    if (!join.isEmpty())
        s += QStringLiteral(" FROM ") + join;
    if (!where.isEmpty())
        s += QStringLiteral(" WHERE ") + where;
    return s;
}

}  // namespace detalle

}  // namespace motores
