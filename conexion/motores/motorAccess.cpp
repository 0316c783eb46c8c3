// Engine 0: a Jet database file (Microsoft Access).

#include "motores/motoresInternos.h"

#include "motores/textoSql.h"

#include <ado/cadena.h>
#include <ado/recordset.h>

namespace motores {
namespace {

using plataforma::Variant;

// ADO field types of Jet columns and their codes (tipoDatoType).
constexpr TipoAdo tiposAdoAccess[] = {
    {2, 1},      // adSmallInt
    {3, 0},      // adInteger
    {4, 8},      // adSingle
    {5, 9},      // adDouble
    {6, 4},      // adCurrency
    {7, 2},      // adDate
    {16, 1},     // adTinyInt
    {17, 3},     // adUnsignedTinyInt
    {131, 8},    // adNumeric
    {135, 2},    // adDBTimeStamp
    {200, 7},    // adVarChar
    {201, 5},    // adLongVarChar
    {202, 7},    // adVarWChar
    {205, 11},   // adLongVarBinary
};

// The Jet engine. Its only instance, the one detalle::motorAccess builds, carries no state, so
// every member works from its arguments alone.
class MotorAccess final : public Motor {
public:
    int32_t tipoConexion() const override { return 0; }
    QString nombre() const override { return QStringLiteral("MS Access"); }

    QString providerPorDefecto() const override { return {}; }  // the string names its own
    bool esFichero() const override { return true; }
    bool compruebaEdicionTrasConectar() const override { return false; }
    QString consultaLenguajeServidor() const override { return {}; }
    int32_t puertoPorDefecto() const override { return 0; }
    // The Jet provider reads a Windows path, whatever runs the program.
    QChar separadorCarpeta() const override { return QLatin1Char('\\'); }

    QString cadenaConexion(AjustesConexion& a) const override
    {
        // Folder and file name are joined without a separator because directorioBD already ends in
        // one, the backslash that separadorCarpeta gives carpetaBaseDatos. Server, login and port
        // play no part, and `a` is left unchanged.
        return QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;") + QStringLiteral(" Data Source=") +
               ado::valorCadena(a.directorioBD + a.baseDatos) + QStringLiteral(";Persist Security Info=False");
    }

    // The text before the last "\" of the data source; all of it when it has none.
    QString ubicacion(const QString& fuenteDatos) const override
    {
        // Only a backslash is searched, the kind the connection string was built with, so
        // C:\datos\bd.mdb gives C:\datos.
        const qsizetype barra = fuenteDatos.lastIndexOf(QLatin1Char('\\'));
        return barra < 0 ? fuenteDatos : fuenteDatos.left(barra);
    }

    int32_t errorIndiceDuplicado() const override { return -105121349; }  // 0xF9BBF9BB
    bool esErrorProtocolo(const QString&) const override { return false; }

    QString fecha(const QDateTime& d, const ContextoDialecto&) const override
    {
        // Jet date literals are hash-delimited and month first, with a two-digit year. The time is
        // dropped here and kept by fechaHora.
        return QLatin1Char('#') + d.toString(QStringLiteral("MM/dd/yy")) + QLatin1Char('#');
    }
    QString fechaHora(const QDateTime& d, const ContextoDialecto&) const override
    {
        return QLatin1Char('#') + d.toString(QStringLiteral("MM/dd/yy HH:mm:ss")) + QLatin1Char('#');
    }
    QString ahora(const ContextoDialecto&) const override { return QStringLiteral("now()"); }
    QString hoy(const ContextoDialecto&) const override { return QStringLiteral("date()"); }
    QString concat(const QString& s) const override { return s; }
    QString concatena(const QString& lista) const override
    {
        // The identity lambda leaves each item as written, and & is Jet's string join.
        return detalle::concatenaLista(lista, [](const QString& i) { return i; }, QStringLiteral(" & "));
    }
    QString siNulo(const QString& c, const QString& v) const override
    {
        // iif names the column twice: siNulo(a, 0) gives iif(a is null,0,a).
        return QStringLiteral("iif(") + c + QStringLiteral(" is null,") + v + QLatin1Char(',') + c +
               QLatin1Char(')');
    }
    QString condicion(const QString& e, const QString& t, const QString& f) const override
    {
        return QStringLiteral("iif(") + e + QLatin1Char(',') + t + QLatin1Char(',') + f + QLatin1Char(')');
    }
    QString sql_like(const QString& c, const QString& p) const override
    {
        return c + QStringLiteral(" like ") + p;
    }
    QString bol(bool b) const override { return b ? QStringLiteral("True") : QStringLiteral("False"); }
    Variant bolv(bool b) const override { return Variant(b); }
    Variant verdad() const override { return Variant(true); }
    // Only the stored true (-1) is true: a 1 is not.
    bool bolActivo(const Variant& v) const override { return detalle::esVerdadJet(v); }
    // Jet updates a joined table expression directly.
    QString update(const QString& tabla, const QString& set, const QString& join,
                   const QString& where) const override
    {
        // A non-empty join replaces tabla in front of SET, so join "t inner join u on t.k=u.k"
        // gives " UPDATE t inner join u on t.k=u.k SET ...".
        QString s = QStringLiteral(" UPDATE ") + (join.isEmpty() ? tabla : join) + QStringLiteral(" SET ") + set;
        if (!where.isEmpty())
            s += QStringLiteral(" WHERE ") + where;
        return s;
    }

    Variant tipoDato(int32_t codigo, int16_t n) const override
    {
        // Codes 2 and 10 both give date, and 9 and 12 both give double, so the decimals in n are
        // unused for code 12. n matters only for code 7: 50 gives text (50).
        switch (codigo) {
        case 0: return "long";
        case 1: return "integer";
        case 2: return "date";
        case 3: return "yesno";
        case 4: return "money";
        case 5: return "memo";
        case 6: return "byte";
        case 7: return QStringLiteral("text (%1)").arg(n);
        case 8: return "single";
        case 9: return "double";
        case 10: return "date";
        case 11: return {};  // no picture type is written for Jet
        case 12: return "double";
        default: return {};
        }
    }
    // Every catalogue type name maps to code 0 on Jet.
    int32_t datoTipo(const QString&, int16_t, int16_t) const override { return 0; }

    // ---- Schema changes

    QString definicionCampo(const Columna& c) const override
    {
        // Autonumeric columns get IDENTITY. autonumericoEsClave stays false, so the builder still
        // lists them in the PRIMARY KEY clause.
        return detalle::definicionComun(c, QStringLiteral(" IDENTITY "));
    }
    QString fijaDefecto(const QString& tabla, const QString& columna, const QString& defecto) const override
    {
        // Jet sets the default in a second statement, after alteraColumna's base form has changed
        // type and nullability.
        return QStringLiteral("ALTER TABLE ") + tabla + QStringLiteral(" ALTER COLUMN ") + columna +
               QStringLiteral(" SET DEFAULT ") + defecto;
    }

    // ---- Schema inspection: only tables, from the provider's schema rowset.

    bool existeTabla(Catalogo& cat, const QString& tabla) const override
    {
        auto r = cat.esquemaTablas();
        // The tables rowset is filtered on TABLE_NAME, and any remaining row counts as existing,
        // whatever its TABLE_TYPE.
        r->setFilter(QStringLiteral("TABLE_NAME=") + detalle::literalFiltro(tabla));
        return !r->Eof();
    }

    // Jet has no conditional statement: the caller asks first.
    QString insertaSiNoExiste(const QString&, const QString&, const QString&, const QString&) const override
    {
        return {};
    }

protected:
    // Jet selects a value without a FROM clause, so nothing is appended.
    QString sinTabla() const override { return {}; }
    // This table is what the base tipoDatoType searches, so a new row here is enough to map
    // another ADO type.
    std::span<const TipoAdo> tiposAdo() const override { return tiposAdoAccess; }
};

}  // namespace

const Motor& detalle::motorAccess()
{
    // Function-local static: built on first use and shared by every caller afterwards.
    static const MotorAccess motor;
    return motor;
}

}  // namespace motores
