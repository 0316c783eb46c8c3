// Engine 2: MySQL through its ODBC driver.

#include "motores/motoresInternos.h"
#include "motores/textoSql.h"

#include <plataforma/error.h>

namespace motores {
namespace {

using plataforma::Variant;

class MotorMySql final : public Motor {
public:
    int32_t tipoConexion() const override { return 2; }
    QString nombre() const override { return QStringLiteral("MySQL"); }

    QString providerPorDefecto() const override { return {}; }  // ODBC: the driver, not a provider
    bool esFichero() const override { return false; }
    bool compruebaEdicionTrasConectar() const override { return false; }
    QString consultaLenguajeServidor() const override { return {}; }
    int32_t puertoPorDefecto() const override { return 3306; }

    // A port left at SQL Server's 1433 becomes MySQL's 3306, in the settings
    // too. The key Option appears twice: 149512 first, 3 last.
    QString cadenaConexion(AjustesConexion& a) const override
    {
        if (a.puerto == 1433)
            a.puerto = 3306;
        return QStringLiteral("Driver={") + (a.driver.isEmpty() ? QStringLiteral("mySQL") : a.driver) +
               QStringLiteral("};Server=") + a.servidor + QLatin1Char(';') + QStringLiteral("Port=") +
               QString::number(a.puerto) + QStringLiteral(";Option=149512;Stmt=;Database=") + a.baseDatos +
               QStringLiteral(";Uid=") + a.login + QStringLiteral(";Pwd=") + a.password +
               QStringLiteral(";Option=3");
    }
    QString ubicacion(const QString&) const override { return {}; }

    int32_t errorIndiceDuplicado() const override { return -1; }
    int32_t errorTimeOut() const override { return -2147217871; }  // 0x80040E31
    bool esErrorProtocolo(const QString&) const override { return false; }

    QString fecha(const QDateTime& d, const ContextoDialecto&) const override
    {
        return detalle::entreComillas(d, QStringLiteral("yyyy-MM-dd"));
    }
    QString fechaHora(const QDateTime& d, const ContextoDialecto&) const override
    {
        return detalle::entreComillas(d, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    }
    QString ahora(const ContextoDialecto&) const override { return QStringLiteral("now()"); }
    QString hoy(const ContextoDialecto&) const override { return QStringLiteral("curdate()"); }
    QString concat(const QString& s) const override { return s; }
    QString concatena(const QString& lista) const override
    {
        return QStringLiteral(" concat(") +
               detalle::concatenaLista(
                   lista,
                   [](const QString& i) {
                       return QStringLiteral("if(isnull(") + i + QStringLiteral("),'',") + i + QLatin1Char(')');
                   },
                   QStringLiteral(" , ")) +
               QLatin1Char(')');
    }
    QString siNulo(const QString& c, const QString& v) const override
    {
        return QStringLiteral("ifnull(") + c + QLatin1Char(',') + v + QLatin1Char(')');
    }
    QString condicion(const QString& e, const QString& t, const QString& f) const override
    {
        return QStringLiteral("if(") + e + QLatin1Char(',') + t + QLatin1Char(',') + f + QLatin1Char(')');
    }
    QString sql_like(const QString& c, const QString& p) const override
    {
        return c + QStringLiteral(" like ") + p;
    }
    QString bol(bool b) const override { return b ? QStringLiteral("1") : QStringLiteral("0"); }
    Variant bolv(bool b) const override { return Variant(int16_t(b ? 1 : 0)); }
    Variant verdad() const override { return Variant(int16_t(1)); }
    bool bolActivo(const Variant& v) const override { return detalle::esVerdadUno(v); }
    // MySQL updates a joined table expression directly, as Jet does:
    // UPDATE tA a INNER JOIN tB b ON ... SET ... WHERE ...
    QString update(const QString& tabla, const QString& set, const QString& join,
                   const QString& where) const override
    {
        QString s = QStringLiteral(" UPDATE ") + (join.isEmpty() ? tabla : join) + QStringLiteral(" SET ") + set;
        if (!where.isEmpty())
            s += QStringLiteral(" WHERE ") + where;
        return s;
    }

    Variant tipoDato(int32_t codigo, int16_t n) const override
    {
        switch (codigo) {
        case 0: return "int";
        case 1: return "smallint";
        case 2: return "datetime";
        case 3: return "tinyint";
        case 4: return "double";
        case 5: return n > 0 ? QStringLiteral("text (%1)").arg(n) : QStringLiteral("text");
        case 6: return "tinyint";
        case 7:
            if (n <= 0)
                throw plataforma::Error(
                    errorNoDefinido, origenErrores(),
                    QStringLiteral("No es posible que el tipo de datos varchar tenga un tamaño menor o igual a 0."));
            return QStringLiteral("varchar (%1)").arg(n);
        case 8: return "double";
        case 9: return "double";
        case 10: return "datetime";
        case 11: return "longblob";
        case 12: return QStringLiteral("decimal(14,%1)").arg(n);
        default: return {};
        }
    }
    int32_t datoTipo(const QString&, int16_t, int16_t) const override { return 0; }
    std::optional<int32_t> tipoDatoType(int32_t tipoAdo, int16_t, int16_t) const override
    {
        switch (tipoAdo) {
        case 2: return 1;     // adSmallInt
        case 3: return 0;     // adInteger
        case 4: return 8;     // adSingle
        case 5: return 9;     // adDouble
        case 6: return 4;     // adCurrency
        case 16: return 1;    // adTinyInt
        case 17: return 3;    // adUnsignedTinyInt
        case 131: return 8;   // adNumeric
        case 135: return 2;   // adDBTimeStamp
        case 200: return 7;   // adVarChar
        case 201: return 5;   // adLongVarChar
        case 205: return 11;  // adLongVarBinary
        default: return std::nullopt;
        }
    }

protected:
    QString sinTabla() const override { return {}; }
};

}  // namespace

const Motor& detalle::motorMySql()
{
    static const MotorMySql motor;
    return motor;
}

}  // namespace motores
