// Engine 4: an SQLite database file, opened by the SQLite library itself;
// no server. Dates are stored as text 'yyyy-mm-dd hh:nn:ss' (and dates
// alone as 'yyyy-mm-dd'), so that text order is date order; booleans as 1/0.
// Every type text declares an affinity that keeps its values and a name of
// its own, so that every abstract type reads back from the declared type
// (datoTipo) as the same code.

#include "motores/motoresInternos.h"
#include "motores/textoSql.h"

#include <plataforma/error.h>

#include <algorithm>

namespace motores {
namespace {

using plataforma::Variant;

// A file name that does not depend on the folder it is taken in.
bool esRutaCompleta(const QString& f)
{
    if (f.startsWith(QLatin1Char('/')) || f.startsWith(QLatin1Char('\\')))
        return true;
    if (f.size() >= 3 && f.at(0).isLetter() && f.at(1) == QLatin1Char(':') &&
        (f.at(2) == QLatin1Char('\\') || f.at(2) == QLatin1Char('/')))
        return true;
    // Not a file in a folder: the library's in-memory database and URIs.
    return f == QLatin1String(":memory:") || f.startsWith(QLatin1String("file:"));
}

// Milliseconds a statement waits for another connection's lock on the file
// before it fails as busy.
constexpr int esperaBloqueoMs = 30000;

// Type texts, one per abstract code; datoTipo reads them back.
const char* const tiposDeclarados[] = {
    "int",            // 0  Entero largo   INTEGER affinity
    "smallint",       // 1  Entero         INTEGER
    "smalldatetime",  // 2  Fecha          NUMERIC (text that is no number stays text)
    "boolean",        // 3  Booleano       NUMERIC
    "money",          // 4  Moneda         NUMERIC
    "text",           // 5  Memo           TEXT
    "tinyint",        // 6  Byte           INTEGER
    "varchar",        // 7  Texto          TEXT, "varchar (n)"
    "real",           // 8  Simple         REAL
    "double",         // 9  Doble          REAL
    "datetime",       // 10 Fecha precisa  NUMERIC
    "blob",           // 11 Imagen         BLOB
    "decimal",        // 12 Decimal        NUMERIC, "decimal(14,n)"
};

class MotorSqlite final : public Motor {
public:
    int32_t tipoConexion() const override { return 4; }
    QString nombre() const override { return QStringLiteral("SQLite"); }

    QString providerPorDefecto() const override { return {}; }
    bool esFichero() const override { return true; }
    bool compruebaEdicionTrasConectar() const override { return false; }
    QString consultaLenguajeServidor() const override { return {}; }
    int32_t puertoPorDefecto() const override { return 0; }

    // The file is `baseDatos`; a relative name is taken in `servidor` when
    // that is given, else in the database folder.
    QString cadenaConexion(AjustesConexion& a) const override
    {
        QString fichero = a.baseDatos;
        if (!esRutaCompleta(fichero))
            fichero = carpetaBaseDatos(a.servidor.isEmpty() ? a.directorioBD : a.servidor) + fichero;
        if (fichero.contains(QLatin1Char(';')))
            fichero = QLatin1Char('"') + fichero + QLatin1Char('"');
        return QStringLiteral("Provider=SQLite;Data Source=") + fichero + QStringLiteral(";Busy Timeout=") +
               QString::number(esperaBloqueoMs);
    }
    // The folder of the file; empty for a name without one.
    QString ubicacion(const QString& fuenteDatos) const override
    {
        const qsizetype barra =
            std::max(fuenteDatos.lastIndexOf(QLatin1Char('\\')), fuenteDatos.lastIndexOf(QLatin1Char('/')));
        return barra < 0 ? QString() : fuenteDatos.left(barra);
    }

    int32_t errorIndiceDuplicado() const override { return 19; }  // SQLITE_CONSTRAINT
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
    // The workstation's local time: the file has no server clock of its own.
    QString ahora(const ContextoDialecto&) const override { return QStringLiteral("datetime('now','localtime')"); }
    QString hoy(const ContextoDialecto&) const override { return QStringLiteral("date('now','localtime')"); }
    // "&" is a bitwise and in SQLite: rewritten as ||, but not inside quoted text.
    QString concat(const QString& s) const override
    {
        QString r;
        bool enComillas = false;
        for (const QChar ch : s) {
            if (ch == QLatin1Char('\''))
                enComillas = !enComillas;
            if (ch == QLatin1Char('&') && !enComillas)
                r += QLatin1String("||");
            else
                r += ch;
        }
        return r;
    }
    QString concatena(const QString& lista) const override
    {
        return detalle::concatenaLista(
            lista, [](const QString& i) { return QStringLiteral("ifnull(") + i + QStringLiteral(",'')"); },
            QStringLiteral(" || "));
    }
    QString siNulo(const QString& c, const QString& v) const override
    {
        return QStringLiteral("ifnull(") + c + QLatin1Char(',') + v + QLatin1Char(')');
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
    // UPDATE ... FROM. The updated table may not appear again in the FROM
    // list, so a join that starts with it (as `une` writes it) is taken
    // apart: the other tables go to FROM, their ON conditions to WHERE, and
    // the SET list loses the updated table's qualifier, which SQLite refuses.
    // Any other join is written as given and must be tied to the updated
    // table by the condition.
    QString update(const QString& tabla, const QString& set, const QString& join,
                   const QString& where) const override
    {
        const detalle::JoinDesarmado j = detalle::desarmaJoin(tabla, join);
        if (join.isEmpty() || !j.valida)
            return detalle::updateConFrom(tabla, set, join, where);

        const QString nombreTabla = tabla.simplified().section(QLatin1Char(' '), 0, 0);
        const bool conAlias = j.alias.compare(nombreTabla, Qt::CaseInsensitive) != 0;
        QStringList asignaciones;
        for (QString a : detalle::partesNivelSuperior(set, QLatin1Char(','))) {
            qsizetype inicio = 0;
            while (inicio < a.size() && a.at(inicio).isSpace())
                ++inicio;
            for (const QString& prefijo : {j.alias + QLatin1Char('.'), nombreTabla + QLatin1Char('.')}) {
                if (QStringView(a).mid(inicio).startsWith(prefijo, Qt::CaseInsensitive)) {
                    a.remove(inicio, prefijo.size());
                    break;
                }
            }
            asignaciones << a;
        }
        QStringList condiciones;
        for (const QString& c : j.condiciones)
            condiciones << (c.contains(QLatin1String(" OR "), Qt::CaseInsensitive) ? QLatin1Char('(') + c + QLatin1Char(')') : c);
        if (!where.isEmpty())
            condiciones << QLatin1Char('(') + where + QLatin1Char(')');
        return QStringLiteral(" UPDATE ") + nombreTabla + (conAlias ? QStringLiteral(" AS ") + j.alias : QString()) +
               QStringLiteral(" SET ") + asignaciones.join(QLatin1Char(',')) + QStringLiteral(" FROM ") +
               j.tablas.join(QStringLiteral(", ")) + QStringLiteral(" WHERE ") + condiciones.join(QStringLiteral(" AND "));
    }

    Variant tipoDato(int32_t codigo, int16_t n) const override
    {
        switch (codigo) {
        case 7: return QStringLiteral("varchar (%1)").arg(n);
        case 12: return QStringLiteral("decimal(14,%1)").arg(n);
        default:
            if (codigo < 0 || codigo > 12)
                return {};
            return tiposDeclarados[codigo];
        }
    }
    // A declared type as the table's definition gives it ("varchar (50)",
    // "INT"): its name, without the size, compared without regard to case.
    // Names the system does not write are read by their affinity.
    int32_t datoTipo(const QString& nombreTipo, int16_t, int16_t) const override
    {
        const QString nombre = nombreTipo.section(QLatin1Char('('), 0, 0).trimmed().toLower();
        for (int32_t codigo = 0; codigo <= 12; ++codigo)
            if (nombre == QLatin1String(tiposDeclarados[codigo]))
                return codigo;
        static const struct {
            const char* nombre;
            int32_t codigo;
        } otros[] = {
            {"integer", 0}, {"bigint", 0},    {"bit", 3},     {"bool", 3},       {"date", 2},
            {"timestamp", 10}, {"char", 7},   {"nvarchar", 7}, {"character", 7}, {"clob", 5},
            {"float", 9},   {"numeric", 12},  {"image", 11},
        };
        for (const auto& o : otros)
            if (nombre == QLatin1String(o.nombre))
                return o.codigo;
        return 0;
    }
    // Field types as the data-access layer reports SQLite columns.
    std::optional<int32_t> tipoDatoType(int32_t tipoAdo, int16_t, int16_t) const override
    {
        switch (tipoAdo) {
        case 2: return 1;     // adSmallInt
        case 3: return 0;     // adInteger
        case 20: return 0;    // adBigInt: SQLite integers are 64-bit
        case 4: return 8;     // adSingle
        case 5: return 9;     // adDouble
        case 6: return 4;     // adCurrency
        case 11: return 3;    // adBoolean
        case 14: return 12;   // adDecimal
        case 16: return 1;    // adTinyInt
        case 17: return 3;    // adUnsignedTinyInt
        case 7:               // adDate
        case 133:             // adDBDate
        case 135: return 2;   // adDBTimeStamp
        case 131: return 12;  // adNumeric
        case 129:             // adChar
        case 130:             // adWChar
        case 200:             // adVarChar
        case 202: return 7;   // adVarWChar
        case 201:             // adLongVarChar
        case 203: return 5;   // adLongVarWChar
        case 128:             // adBinary
        case 204:             // adVarBinary
        case 205: return 11;  // adLongVarBinary
        default: return std::nullopt;
        }
    }

protected:
    QString sinTabla() const override { return {}; }
};

}  // namespace

const Motor& detalle::motorSqlite()
{
    static const MotorSqlite motor;
    return motor;
}

}  // namespace motores
