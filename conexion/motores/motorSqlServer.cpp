// Engine 1: SQL Server, also Azure SQL (the same texts; Azure's clock offset
// comes in through ContextoDialecto::zonaHoraria).

#include "motores/motoresInternos.h"
#include "motores/textoSql.h"

#include <plataforma/error.h>

namespace motores {
namespace {

using plataforma::Variant;

bool esIngles(const ContextoDialecto& c)
{
    return c.lenguajeServidor == QLatin1String("us_english");
}

class MotorSqlServer final : public Motor {
public:
    int32_t tipoConexion() const override { return 1; }
    QString nombre() const override { return QStringLiteral("SQL Server"); }

    QString providerPorDefecto() const override { return QStringLiteral("sqloledb.1"); }
    bool esFichero() const override { return false; }
    bool compruebaEdicionTrasConectar() const override { return true; }
    QString consultaLenguajeServidor() const override { return QStringLiteral("SELECT @@language as lenguaje"); }
    int32_t puertoPorDefecto() const override { return 1433; }

    // The port always follows the server after a comma; nothing follows the
    // password but the optional encryption piece.
    QString cadenaConexion(AjustesConexion& a) const override
    {
        QString s = QStringLiteral("Provider=") + a.provider + QLatin1Char(';');
        if (a.servidorRemoto)
            s += QStringLiteral("Network Library=DBMSSOCN;");
        s += QStringLiteral("Data Source=") + a.servidor + QLatin1Char(',') + QString::number(a.puerto) +
             QLatin1Char(';');
        if (!a.lenguajeConexion.isEmpty())
            s += QStringLiteral("Current Language=") + a.lenguajeConexion + QLatin1Char(';');
        s += QStringLiteral("Initial Catalog=") + a.baseDatos + QLatin1Char(';') + QStringLiteral("User ID=") +
             a.login + QLatin1Char(';') + QStringLiteral("Password=") + a.password;
        if (a.conexionEncriptada)
            s += QStringLiteral(";Encrypt=yes");
        return s;
    }
    QString ubicacion(const QString&) const override { return {}; }

    int32_t errorIndiceDuplicado() const override { return 2601; }
    int32_t errorTimeOut() const override { return -2147217871; }  // 0x80040E31
    bool esErrorProtocolo(const QString& descripcion) const override
    {
        return descripcion == QLatin1String("Error en protocolo en secuencia TDS");
    }

    // Day and month without leading zeros, the year in full, in the order
    // of the connection's language.
    QString fecha(const QDateTime& d, const ContextoDialecto& c) const override
    {
        const QDate f = d.date();
        const QString dia = QString::number(f.day()), mes = QString::number(f.month());
        return QLatin1Char('\'') + (esIngles(c) ? mes + QLatin1Char('/') + dia : dia + QLatin1Char('/') + mes) +
               QLatin1Char('/') + QString::number(f.year()) + QLatin1Char('\'');
    }
    QString fechaHora(const QDateTime& d, const ContextoDialecto& c) const override
    {
        return detalle::entreComillas(d, esIngles(c) ? QStringLiteral("MM/dd/yy HH:mm:ss")
                                                     : QStringLiteral("dd/MM/yy HH:mm:ss"));
    }
    QString ahora(const ContextoDialecto& c) const override
    {
        return QStringLiteral("dateadd(hour,") + QString::number(c.zonaHoraria) + QStringLiteral(",getdate())");
    }
    QString hoy(const ContextoDialecto& c) const override
    {
        return QStringLiteral("cast(CONVERT(char(12),") + ahora(c) + QLatin1Char(',') +
               (esIngles(c) ? QStringLiteral("10") : QStringLiteral("3")) + QStringLiteral(") as smalldatetime)");
    }
    QString concat(const QString& s) const override
    {
        QString r = s;
        return r.replace(QLatin1Char('&'), QLatin1Char('+'));
    }
    QString concatena(const QString& lista) const override
    {
        return detalle::concatenaLista(
            lista, [](const QString& i) { return QStringLiteral("isnull(") + i + QStringLiteral(",'')"); },
            QStringLiteral(" + "));
    }
    QString siNulo(const QString& c, const QString& v) const override
    {
        return QStringLiteral("isnull(") + c + QLatin1Char(',') + v + QLatin1Char(')');
    }
    QString condicion(const QString& e, const QString& t, const QString& f) const override
    {
        return QStringLiteral(" CASE WHEN ") + e + QStringLiteral(" THEN ") + t + QStringLiteral(" ELSE ") + f +
               QStringLiteral(" END ");
    }
    QString sql_like(const QString& c, const QString& p) const override
    {
        return c + QStringLiteral(" like ") + p;
    }
    QString bol(bool b) const override { return b ? QStringLiteral("1") : QStringLiteral("0"); }
    Variant bolv(bool b) const override { return Variant(int16_t(b ? 1 : 0)); }
    Variant verdad() const override { return Variant(int16_t(1)); }
    bool bolActivo(const Variant& v) const override { return detalle::esVerdadUno(v); }
    QString update(const QString& tabla, const QString& set, const QString& join,
                   const QString& where) const override
    {
        return detalle::updateConFrom(tabla, set, join, where);
    }

    Variant tipoDato(int32_t codigo, int16_t n) const override
    {
        switch (codigo) {
        case 0: return "int";
        case 1: return "smallint";
        case 2: return "smalldatetime";
        case 3: return "tinyint";
        case 4: return "money";
        case 5: return "text";
        case 6: return "tinyint";
        case 7: return QStringLiteral("varchar (%1)").arg(n);
        case 8: return "real";
        case 9: return "float";
        case 10: return "datetime";
        case 11: return "image";
        case 12: return QStringLiteral("decimal(14,%1)").arg(n);
        default: return {};
        }
    }
    // SQL Server columns are read back by name (tipoDatoSqlServerAC).
    int32_t datoTipo(const QString&, int16_t, int16_t) const override { return 0; }
    std::optional<int32_t> tipoDatoType(int32_t tipoAdo, int16_t, int16_t) const override
    {
        switch (tipoAdo) {
        case 2: return 1;     // adSmallInt
        case 3: return 0;     // adInteger
        case 4: return 8;     // adSingle
        case 5: return 9;     // adDouble
        case 6: return 4;     // adCurrency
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

const Motor& detalle::motorSqlServer()
{
    static const MotorSqlServer motor;
    return motor;
}

// In this order; a tinyint is always a boolean, never a byte.
int32_t tipoDatoSqlServerAC(const QString& nombreTipo)
{
    static const struct {
        const char* nombre;
        int32_t codigo;
    } tipos[] = {
        {"smalldatetime", 2}, {"datetime", 10}, {"int", 0},      {"varchar", 7},  {"smallint", 1},
        {"real", 8},          {"text", 5},      {"tinyint", 3},  {"money", 4},    {"image", 11},
        {"decimal", 12},      {"numeric", 12},  {"float", 9},    {"nvarchar", 7}, {"char", 7},
    };
    for (const auto& t : tipos)
        if (nombreTipo == QLatin1String(t.nombre))
            return t.codigo;
    throw plataforma::Error(errorNoDefinido, origenErrores(),
                            QStringLiteral("tipoDatoSqlServerAC: No se encontró el tipo ") + nombreTipo);
}

}  // namespace motores
