// Engine 4: an SQLite database file, opened by the SQLite library itself;
// no server. Dates are stored as text 'yyyy-mm-dd hh:nn:ss' (and dates
// alone as 'yyyy-mm-dd'), so that text order is date order; booleans as 1/0.
// Every type text declares an affinity that keeps its values and a name of
// its own, so that every abstract type reads back from the declared type
// (datoTipo) as the same code.

#include "motores/motoresInternos.h"

#include "motores/textoSql.h"

#include <ado/cadena.h>
#include <ado/recordset.h>
#include <plataforma/error.h>

#include <QScopeGuard>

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

// ADO field types as the data-access layer reports SQLite columns, and
// their codes (tipoDatoType).
constexpr TipoAdo tiposAdoSqlite[] = {
    {2, 1},      // adSmallInt
    {3, 0},      // adInteger
    {20, 0},     // adBigInt: SQLite integers are 64-bit
    {4, 8},      // adSingle
    {5, 9},      // adDouble
    {6, 4},      // adCurrency
    {11, 3},     // adBoolean
    {14, 12},    // adDecimal
    {16, 1},     // adTinyInt
    {17, 3},     // adUnsignedTinyInt
    {7, 2},      // adDate
    {133, 2},    // adDBDate
    {135, 2},    // adDBTimeStamp
    {131, 12},   // adNumeric
    {129, 7},    // adChar
    {130, 7},    // adWChar
    {200, 7},    // adVarChar
    {202, 7},    // adVarWChar
    {201, 5},    // adLongVarChar
    {203, 5},    // adLongVarWChar
    {128, 11},   // adBinary
    {204, 11},   // adVarBinary
    {205, 11},   // adLongVarBinary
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
        return QStringLiteral("Provider=SQLite;Data Source=") + ado::valorCadena(fichero) + QStringLiteral(";Busy Timeout=") +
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
    // A "boolean" column reads back as a boolean: true is true here, and
    // the number 1 as on the other server engines.
    bool bolActivo(const Variant& v) const override
    {
        return v.tipo() == Variant::Tipo::Booleano ? v.aBooleano() : detalle::esVerdadUno(v);
    }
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

    // ---- Schema changes

    // An autonumeric column is SQLite's own row number, declared as the key
    // in its definition (it cannot be numbered otherwise).
    QString definicionCampo(const Columna& c) const override
    {
        if (c.autonumerico)
            return c.nombre + QStringLiteral(" integer PRIMARY KEY AUTOINCREMENT");
        return detalle::definicionComun(c, QString());
    }
    bool autonumericoEsClave() const override { return true; }
    // SQLite changes no column in place.
    QString alteraColumna(const QString&, const Columna&) const override
    {
        noDefinido(QStringLiteral("No se definió 'aConexion.modificaCampo' para el tipo de conexión: "), tipoConexion());
    }
    QString columnaBooleanaNoNula(const QString&, const QString&) const override { return {}; }
    // A key added later is a unique index: SQLite adds no constraint to a table.
    QString clavePrimaria(const QString& nombre, const QString& tabla, const QString& columnas, bool) const override
    {
        return QStringLiteral("CREATE UNIQUE INDEX ") + nombre + QStringLiteral(" ON ") + tabla + QLatin1Char('(') +
               columnas + QLatin1Char(')');
    }
    QString borraIndice(const QString& nombre, const QString&) const override
    {
        return QStringLiteral("DROP INDEX IF EXISTS ") + nombre;
    }
    // SQLite declares foreign keys only with the table: the table is built
    // again with the key, its rows copied, and its indexes and triggers
    // created again, all in one transaction.
    void creaClaveForanea(Catalogo& cat, const QString& tabla, const QString& columna, const QString& tablaRef,
                          const QString& columnaRef) const override
    {
        auto r = cat.consulta(QStringLiteral("SELECT sql FROM sqlite_master WHERE type='table' AND name=") +
                              literal(tabla));
        if (!detalle::hayFila(r))
            throw plataforma::Error(errorNoDefinido, origenErrores(),
                                    QStringLiteral("La tabla: ") + tabla + QStringLiteral(" no existe."));
        const QString sql = r->Fields().Item(0).Value().aTextoONulo();
        const qsizetype abre = sql.indexOf(QLatin1Char('('));
        const qsizetype cierra = sql.lastIndexOf(QLatin1Char(')'));
        const QString nueva = tabla + QStringLiteral("_nuevaClave");
        const QString crea = QStringLiteral("CREATE TABLE ") + nueva + QLatin1Char(' ') + sql.mid(abre, cierra - abre) +
                             QStringLiteral(", FOREIGN KEY (") + columna + QStringLiteral(") REFERENCES ") + tablaRef +
                             QLatin1Char('(') + columnaRef + QStringLiteral("))");
        QStringList anexos;
        auto a = cat.consulta(QStringLiteral("SELECT sql FROM sqlite_master WHERE type IN ('index','trigger') AND "
                                             "sql IS NOT NULL AND tbl_name=") + literal(tabla));
        for (; detalle::hayFila(a); a->MoveNext())
            anexos << a->Fields().Item(0).Value().aTextoONulo();
        cat.ejecuta(QStringLiteral("BEGIN"));
        // Any failure before the COMMIT leaves the table as it was.
        auto deshaz = qScopeGuard([&cat] {
            try {
                cat.ejecuta(QStringLiteral("ROLLBACK"));
            } catch (const plataforma::Error&) {
            }
        });
        cat.ejecuta(crea);
        cat.ejecuta(QStringLiteral("INSERT INTO ") + nueva + QStringLiteral(" SELECT * FROM ") + tabla);
        cat.ejecuta(QStringLiteral("DROP TABLE ") + tabla);
        cat.ejecuta(QStringLiteral("ALTER TABLE ") + nueva + QStringLiteral(" RENAME TO ") + tabla);
        for (const QString& s : std::as_const(anexos))
            cat.ejecuta(s);
        cat.ejecuta(QStringLiteral("COMMIT"));
        deshaz.dismiss();
    }

    // ---- Schema inspection, from sqlite_master and the table pragmas.
    // Names compare without regard to case, as SQLite compares them.

    bool existeTabla(Catalogo& cat, const QString& tabla) const override
    {
        const QString nombre = literal(tabla);
        return detalle::hayFila(cat.consulta(
            QStringLiteral("SELECT name FROM sqlite_master WHERE type='table' AND name=") + nombre +
            QStringLiteral(" COLLATE NOCASE UNION ALL SELECT name FROM sqlite_temp_master WHERE type='table' AND name=") +
            nombre + QStringLiteral(" COLLATE NOCASE")));
    }
    bool existeCampo(Catalogo& cat, const QString& tabla, const QString& columna) const override
    {
        return detalle::hayFila(cat.consulta(QStringLiteral("SELECT name FROM pragma_table_info(") + literal(tabla) +
                                             QStringLiteral(") WHERE name=") + literal(columna) +
                                             QStringLiteral(" COLLATE NOCASE")));
    }
    bool existeIndice(Catalogo& cat, const QString& tabla, const QString& indice) const override
    {
        return detalle::hayFila(cat.consulta(
            QStringLiteral("SELECT name FROM sqlite_master WHERE type='index' AND tbl_name=") + literal(tabla) +
            QStringLiteral(" COLLATE NOCASE AND name=") + literal(indice) + QStringLiteral(" COLLATE NOCASE")));
    }
    QStringList tablas(Catalogo& cat) const override
    {
        QStringList lista;
        auto r = cat.consulta(QStringLiteral(
            "SELECT name AS table_name FROM sqlite_master WHERE type='table' AND name NOT LIKE 'sqlite_%' ORDER BY name"));
        for (; detalle::hayFila(r); r->MoveNext())
            lista << r->Fields().Item(0).Value().aTextoONulo();
        return lista;
    }
    // The type text is the declared type ("varchar (50)"), read back to its
    // code with datoTipo; the length is the text length or the decimals.
    int32_t nCampos(Catalogo& cat, const QString& tabla, std::vector<DescripcionCampo>& lista) const override
    {
        auto r = cat.consulta(QStringLiteral("SELECT name, type, dflt_value, \"notnull\", pk FROM pragma_table_info(") +
                              literal(tabla) + QStringLiteral(") ORDER BY cid"));
        size_t n = 0;
        for (; detalle::hayFila(r); r->MoveNext()) {
            ado::Fields& f = r->Fields();
            DescripcionCampo d;
            d.nombre = f.Item(0).Value().aTextoONulo();
            d.tipo = f.Item(1).Value().aTextoONulo();
            d.codigo = datoTipo(d.tipo, 0, 0);
            d.longitud = QString::number(numeroEntreParentesis(d.tipo, d.codigo == 12 ? 1 : 0));
            d.defecto = f.Item(2).Value().aTextoONulo();
            d.admiteNulos = f.Item(3).Value().aEntero32() == 0;
            d.clavePrimaria = f.Item(4).Value().aEntero32() > 0;
            detalle::ponEn(lista, n++, std::move(d));
        }
        return static_cast<int32_t>(n);
    }
    // SQLite keys have no names unless given: the name is the table's and
    // the key's number ("tLineas_fk0").
    int32_t clavesForaneas(Catalogo& cat, const QString& tabla, std::vector<ClaveForanea>& lista) const override
    {
        auto r = cat.consulta(QStringLiteral("SELECT \"from\", \"to\", \"table\", id FROM pragma_foreign_key_list(") +
                              literal(tabla) + QStringLiteral(") ORDER BY id, seq"));
        size_t n = 0;
        for (; detalle::hayFila(r); r->MoveNext()) {
            ado::Fields& f = r->Fields();
            detalle::ponEn(lista, n++,
                           ClaveForanea{f.Item(0).Value().aTextoONulo(), f.Item(1).Value().aTextoONulo(),
                                        f.Item(2).Value().aTextoONulo(),
                                        tabla + QStringLiteral("_fk") + f.Item(3).Value().aTextoONulo()});
        }
        return static_cast<int32_t>(n);
    }
    // The declared length of a text column; 0 for any other.
    Variant maxLength(Catalogo& cat, const QString& tabla, const QString& columna) const override
    {
        auto r = cat.consulta(QStringLiteral("SELECT type FROM pragma_table_info(") + literal(tabla) +
                              QStringLiteral(") WHERE name=") + literal(columna) + QStringLiteral(" COLLATE NOCASE"));
        if (!detalle::hayFila(r))
            return {};
        const QString tipo = r->Fields().Item(0).Value().aTextoONulo();
        return datoTipo(tipo, 0, 0) == 7 ? numeroEntreParentesis(tipo, 0) : int32_t(0);
    }
    int16_t tamañoCampo(Catalogo& cat, const QString& tabla, const QString& columna) const override
    {
        const Variant v = maxLength(cat, tabla, columna);
        return v.esEmpty() ? int16_t(0) : v.aEntero16();
    }
    // SQLite has no type numbers: the classic field type number.
    int16_t tipoDatoCampo(Catalogo& cat, const QString& tabla, const QString& columna) const override
    {
        if (!existeCampo(cat, tabla, columna))
            return 0;
        return detalle::tipoAdoColumna(cat, tabla, columna);
    }
    QString añadeDefectoCampo(Catalogo& cat, const QString&, const QString&, const QString&) const override
    {
        noDefinido(QStringLiteral("No se definió 'aConexion.añadeDefectoCampo' para el tipo de conexión: "),
                   cat.tipoConexion());
    }

    // ---- Sequences, copies

    // No routines in SQLite: the row of tSecuencias holds the last code
    // handed out, and one statement moves it on and reads it.
    QString llamadaSecuencia(const QString& tabla, const QString& campoCod) const override
    {
        return QStringLiteral("UPDATE tSecuencias SET codigo=codigo+1 WHERE tabla=") + literal(tabla) +
               QStringLiteral(" AND campoCod=") + literal(campoCod) + QStringLiteral(" RETURNING codigo");
    }
    QString selectInto(const QString& destino, const QString& columnas, const QString& origen,
                       const QString& cola) const override
    {
        return QStringLiteral("CREATE TABLE ") + destino + QStringLiteral(" AS SELECT ") + columnas +
               QStringLiteral(" FROM ") + origen + QLatin1Char(' ') + cola;
    }
    // Dates are stored as text in this form, so that text order is date order.
    QString fechaInsercion(const QDateTime& d) const override
    {
        return detalle::entreComillas(d, QStringLiteral("yyyy-MM-dd HH:mm:00"));
    }

protected:
    QString sinTabla() const override { return {}; }
    std::span<const TipoAdo> tiposAdo() const override { return tiposAdoSqlite; }

private:
    // The n-th number (0-based) between the parentheses of a declared type
    // ("decimal(14,2)": 14, 2); 0 when there is none.
    static int32_t numeroEntreParentesis(const QString& tipo, int indice)
    {
        const qsizetype abre = tipo.indexOf(QLatin1Char('('));
        const qsizetype cierra = tipo.indexOf(QLatin1Char(')'), abre);
        if (abre < 0 || cierra < 0)
            return 0;
        const QStringList numeros = tipo.mid(abre + 1, cierra - abre - 1).split(QLatin1Char(','));
        return indice < numeros.size() ? numeros.at(indice).trimmed().toInt() : 0;
    }
};

}  // namespace

const Motor& detalle::motorSqlite()
{
    static const MotorSqlite motor;
    return motor;
}

}  // namespace motores
