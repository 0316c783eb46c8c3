// Engine 2: MySQL through its ODBC driver.

#include "motores/motoresInternos.h"
#include "motores/textoSql.h"

#include <ado/cadena.h>
#include <ado/recordset.h>
#include <plataforma/error.h>

namespace motores {
namespace {

using plataforma::Variant;

// ADO field types of MySQL columns and their codes (tipoDatoType).
constexpr TipoAdo tiposAdoMySql[] = {
    {2, 1},      // adSmallInt
    {3, 0},      // adInteger
    {4, 8},      // adSingle
    {5, 9},      // adDouble
    {6, 4},      // adCurrency
    {16, 1},     // adTinyInt
    {17, 3},     // adUnsignedTinyInt
    {131, 8},    // adNumeric
    {135, 2},    // adDBTimeStamp
    {200, 7},    // adVarChar
    {201, 5},    // adLongVarChar
    {205, 11},   // adLongVarBinary
};

// MySQL's dialect over an ODBC connection. Each method returns SQL text or a value for the caller
// to run or store; none executes anything itself except the inspection methods, which query
// information_schema through the given Catalogo, limited to the connection's current database by
// DATABASE().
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
    // too. The key Option appears twice: 149512 first, 3 last. The driver's
    // name is braced as ODBC reads it (a "}" in it cannot add keys).
    QString cadenaConexion(AjustesConexion& a) const override
    {
        // Only the exact value 1433 is rewritten; any other port, 0 included, reaches the string
        // as given. Because the settings come by non-const reference, the caller sees the change.
        if (a.puerto == 1433)
            a.puerto = 3306;
        // An empty driver falls back to the name mySQL. Server, database, login and password each
        // pass through ado::valorCadena; the port is written as a plain decimal number.
        return QStringLiteral("Driver=") + ado::entreLlaves(a.driver.isEmpty() ? QStringLiteral("mySQL") : a.driver) +
               QStringLiteral(";Server=") + ado::valorCadena(a.servidor) + QLatin1Char(';') + QStringLiteral("Port=") +
               QString::number(a.puerto) + QStringLiteral(";Option=149512;Stmt=;Database=") +
               ado::valorCadena(a.baseDatos) + QStringLiteral(";Uid=") + ado::valorCadena(a.login) +
               QStringLiteral(";Pwd=") + ado::valorCadena(a.password) + QStringLiteral(";Option=3");
    }
    // A server engine has no file path to report, matching esFichero returning false.
    QString ubicacion(const QString&) const override { return {}; }

    int32_t errorIndiceDuplicado() const override { return -1; }
    bool esErrorProtocolo(const QString&) const override { return false; }

    QString fecha(const QDateTime& d, const ContextoDialecto&) const override
    {
        // Dates go out as quoted text in ISO order with no time part. fechaHora below adds the
        // time to the second, and fechaInsercion forces the seconds to 00.
        return detalle::entreComillas(d, QStringLiteral("yyyy-MM-dd"));
    }
    QString fechaHora(const QDateTime& d, const ContextoDialecto&) const override
    {
        return detalle::entreComillas(d, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    }
    QString ahora(const ContextoDialecto&) const override { return QStringLiteral("now()"); }
    // curdate() gives the date alone, while now() above also carries the time of day.
    QString hoy(const ContextoDialecto&) const override { return QStringLiteral("curdate()"); }
    // The expression is passed back unchanged.
    QString concat(const QString& s) const override { return s; }
    QString concatena(const QString& lista) const override
    {
        // MySQL's concat returns NULL if any argument is NULL, so each item is wrapped to give ''
        // instead. For the items a and b the result is " concat(if(isnull(a),'',a) ,
        // if(isnull(b),'',b))".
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
        // The column and pattern are joined as given; nothing is lowered on either side.
        return c + QStringLiteral(" like ") + p;
    }
    QString bol(bool b) const override { return b ? QStringLiteral("1") : QStringLiteral("0"); }
    // The 1/0 travels as an int16_t, which suits the tinyint that code 3 becomes in tipoDato.
    Variant bolv(bool b) const override { return Variant(int16_t(b ? 1 : 0)); }
    Variant verdad() const override { return Variant(int16_t(1)); }
    bool bolActivo(const Variant& v) const override { return detalle::esVerdadUno(v); }
    // MySQL updates a joined table expression directly, as Jet does:
    // UPDATE tA a INNER JOIN tB b ON ... SET ... WHERE ...
    QString update(const QString& tabla, const QString& set, const QString& join,
                   const QString& where) const override
    {
        // A non-empty join replaces the table name entirely, so it must itself name the updated
        // table. For tabla "tA", join "tA a INNER JOIN tB b ON a.id=b.id", set "a.x=b.y" and no
        // condition, the result is " UPDATE tA a INNER JOIN tB b ON a.id=b.id SET a.x=b.y".
        QString s = QStringLiteral(" UPDATE ") + (join.isEmpty() ? tabla : join) + QStringLiteral(" SET ") + set;
        if (!where.isEmpty())
            s += QStringLiteral(" WHERE ") + where;
        return s;
    }

    // Maps the abstract codes 0 to 12 to DDL type text, where n is a length or, for code 12, a
    // scale. Any other code gives an empty Variant. Several codes land on one type (3 and 6 on
    // tinyint; 4, 8 and 9 on double; 2 and 10 on datetime), which is why definicionCampo marks the
    // code in a comment.
    Variant tipoDato(int32_t codigo, int16_t n) const override
    {
        switch (codigo) {
        case 0: return "int";
        case 1: return "smallint";
        case 2: return "datetime";
        case 3: return "tinyint";
        case 4: return "double";
        // With a positive n, 200 gives "text (200)"; zero or a negative n gives plain "text".
        case 5: return n > 0 ? QStringLiteral("text (%1)").arg(n) : QStringLiteral("text");
        case 6: return "tinyint";
        case 7:
            // varchar needs a positive length, so zero or a negative value throws instead of
            // returning. A length of 50 gives "varchar (50)".
            if (n <= 0)
                throw plataforma::Error(
                    errorNoDefinido, origenErrores(),
                    QStringLiteral("No es posible que el tipo de datos varchar tenga un tamaño menor o igual a 0."));
            return QStringLiteral("varchar (%1)").arg(n);
        case 8: return "double";
        case 9: return "double";
        case 10: return "datetime";
        case 11: return "longblob";
        // n becomes the scale as it stands: 2 gives "decimal(14,2)".
        case 12: return QStringLiteral("decimal(14,%1)").arg(n);
        default: return {};
        }
    }
    // Always 0. On this engine nCampos reads codes back through codigoColumna instead of through
    // this method.
    int32_t datoTipo(const QString&, int16_t, int16_t) const override { return 0; }

    // ---- Schema changes. Several codes share a MySQL type (double, datetime,
    // tinyint): the column's comment keeps its code, so that nCampos reads
    // back the code it was created with.

    QString definicionCampo(const Columna& c) const override
    {
        // The common definition, with AUTO_INCREMENT as the identity keyword, followed by the code
        // marker. Code 7 ends in " COMMENT 'tipo:7'".
        return detalle::definicionComun(c, QStringLiteral(" AUTO_INCREMENT ")) + marcaTipo(c.codigo);
    }
    // MODIFY rewrites the whole column, default included.
    QString alteraColumna(const QString& tabla, const Columna& c) const override
    {
        // Since the text comes from definicionCampo, the rewritten column also gets its code
        // comment back.
        return QStringLiteral("ALTER TABLE ") + tabla + QStringLiteral(" MODIFY COLUMN ") + definicionCampo(c);
    }
    QString columnaBooleanaNoNula(const QString& tabla, const QString& columna) const override
    {
        // Only the name, code, type and nullability are set. Every other Columna field keeps its
        // default-constructed value, and because MODIFY rewrites the whole column, those values
        // define the rest of it.
        Columna c;
        c.nombre = columna;
        c.codigo = 3;
        c.tipo = tipoDato(3, 0).aTextoONulo();
        c.admiteNulos = false;
        return alteraColumna(tabla, c);
    }
    QString columnaIndice(const QString& columna) const override
    {
        // The name is wrapped in backticks.
        return QLatin1Char('`') + columna + QLatin1Char('`');
    }
    // The final flag is ignored, so every key is built the same way.
    QString clavePrimaria(const QString& nombre, const QString& tabla, const QString& columnas, bool) const override
    {
        return QStringLiteral("ALTER TABLE ") + tabla + QStringLiteral(" ADD CONSTRAINT ") + nombre +
               QStringLiteral(" PRIMARY KEY (") + columnas + QLatin1Char(')');
    }
    QString borraIndice(const QString& nombre, const QString& tabla) const override
    {
        return QStringLiteral("DROP INDEX ") + nombre + QStringLiteral(" ON ") + tabla;
    }

    // ---- Schema inspection, from information_schema, in the connection's database.

    bool existeTabla(Catalogo& cat, const QString& tabla) const override
    {
        // literal quotes the name as an SQL string. The table counts as existing when the query
        // returns a row.
        return detalle::hayFila(cat.consulta(
            QStringLiteral("SELECT table_name FROM information_schema.tables WHERE table_schema=DATABASE() AND table_name=") +
            literal(tabla)));
    }
    bool existeCampo(Catalogo& cat, const QString& tabla, const QString& columna) const override
    {
        return detalle::hayFila(cat.consulta(QStringLiteral("SELECT column_name FROM information_schema.columns ") +
                                             enColumnas(tabla, columna)));
    }
    bool existeIndice(Catalogo& cat, const QString& tabla, const QString& indice) const override
    {
        return detalle::hayFila(cat.consulta(
            QStringLiteral("SELECT index_name FROM information_schema.statistics WHERE table_schema=DATABASE() AND table_name=") +
            literal(tabla) + QStringLiteral(" AND index_name=") + literal(indice)));
    }
    bool existeProcedimiento(Catalogo& cat, const QString& nombre) const override
    {
        return detalle::hayFila(cat.consulta(
            QStringLiteral("SELECT routine_name FROM information_schema.routines WHERE routine_schema=DATABASE() AND routine_name=") +
            literal(nombre)));
    }
    QStringList tablas(Catalogo& cat) const override
    {
        QStringList lista;
        // Only base tables are listed, so views are left out, and they come sorted by name.
        auto r = cat.consulta(QStringLiteral(
            "SELECT table_name FROM information_schema.tables WHERE table_schema=DATABASE() AND table_type='BASE TABLE' ORDER BY table_name"));
        for (; detalle::hayFila(r); r->MoveNext())
            lista << r->Fields().Item(0).Value().aTextoONulo();
        return lista;
    }
    // The type text is the column's type as declared ("varchar(50)"); the
    // length is the text length, or the scale of a decimal.
    int32_t nCampos(Catalogo& cat, const QString& tabla, std::vector<DescripcionCampo>& lista) const override
    {
        // The nine columns come in the SELECT order, which the Item indexes 0 to 8 below rely on.
        // Rows follow the columns' order in the table.
        auto r = cat.consulta(
            QStringLiteral("SELECT column_name, data_type, column_type, character_maximum_length, numeric_scale, "
                           "column_default, is_nullable, column_key, column_comment FROM information_schema.columns ") +
            enColumnas(tabla, QString()) + QStringLiteral(" ORDER BY ordinal_position"));
        size_t n = 0;
        for (; detalle::hayFila(r); r->MoveNext()) {
            ado::Fields& f = r->Fields();
            DescripcionCampo d;
            d.nombre = f.Item(0).Value().aTextoONulo();
            const QString tipo = f.Item(1).Value().aTextoONulo().toLower();
            d.tipo = f.Item(2).Value().aTextoONulo();
            // The code is taken from data_type, lowered for an exact table match, together with
            // column_comment (item 8).
            d.codigo = codigoColumna(tipo, f.Item(8).Value().aTextoONulo());
            // decimal(14,2) gives the length "2" from numeric_scale, and varchar(50) gives "50"
            // from character_maximum_length. Types with neither, such as int, give "0".
            if (d.codigo == 12)
                d.longitud = f.Item(4).Value().aTextoONulo();
            else if (!f.Item(3).Value().esNull())
                d.longitud = f.Item(3).Value().aTextoONulo();
            else
                d.longitud = QStringLiteral("0");
            d.defecto = f.Item(5).Value().aTextoONulo();
            // A default reported as the word NULL, in any case, counts as no default.
            if (d.defecto.compare(QLatin1String("NULL"), Qt::CaseInsensitive) == 0)
                d.defecto.clear();
            d.admiteNulos = f.Item(6).Value().aTextoONulo() == QLatin1String("YES");
            d.clavePrimaria = f.Item(7).Value().aTextoONulo() == QLatin1String("PRI");
            // ponEn stores at index n, and n counts the rows read; that count is what the method
            // returns.
            detalle::ponEn(lista, n++, std::move(d));
        }
        return static_cast<int32_t>(n);
    }
    int32_t clavesForaneas(Catalogo& cat, const QString& tabla, std::vector<ClaveForanea>& lista) const override
    {
        // Rows are ordered by constraint and then position, so the columns of a multi-column key
        // arrive next to each other. Each ClaveForanea gets its four fields in the same order as
        // the SELECT.
        auto r = cat.consulta(
            QStringLiteral("SELECT column_name, referenced_column_name, referenced_table_name, constraint_name "
                           "FROM information_schema.key_column_usage WHERE table_schema=DATABASE() AND table_name=") +
            literal(tabla) +
            QStringLiteral(" AND referenced_table_name IS NOT NULL ORDER BY constraint_name, ordinal_position"));
        size_t n = 0;
        for (; detalle::hayFila(r); r->MoveNext()) {
            ado::Fields& f = r->Fields();
            detalle::ponEn(lista, n++,
                           ClaveForanea{f.Item(0).Value().aTextoONulo(), f.Item(1).Value().aTextoONulo(),
                                        f.Item(2).Value().aTextoONulo(), f.Item(3).Value().aTextoONulo()});
        }
        return static_cast<int32_t>(n);
    }
    // The declared length of a text column; 0 for long text and for types
    // without a length, as on SQL Server.
    Variant maxLength(Catalogo& cat, const QString& tabla, const QString& columna) const override
    {
        auto r = cat.consulta(QStringLiteral("SELECT data_type, character_maximum_length FROM information_schema.columns ") +
                              enColumnas(tabla, columna));
        // An unknown column gives an empty Variant rather than 0; tamañoCampo turns that into 0.
        if (!detalle::hayFila(r))
            return {};
        const Variant longitud = r->Fields().Item(1).Value();
        // Text types do report a character_maximum_length, so the type name is checked as well:
        // mediumtext gives 0, varchar(50) gives 50, and int, whose length is null, gives 0.
        if (longitud.esNull() || r->Fields().Item(0).Value().aTextoONulo().contains(QLatin1String("text")))
            return int32_t(0);
        return longitud.aEntero32();
    }
    int16_t tamañoCampo(Catalogo& cat, const QString& tabla, const QString& columna) const override
    {
        const Variant v = maxLength(cat, tabla, columna);
        return v.esEmpty() ? int16_t(0) : v.aEntero16();
    }
    // MySQL has no type numbers of its own: the classic field type number.
    int16_t tipoDatoCampo(Catalogo& cat, const QString& tabla, const QString& columna) const override
    {
        // A missing column gives 0 without asking for its type.
        if (!existeCampo(cat, tabla, columna))
            return 0;
        return detalle::tipoAdoColumna(cat, tabla, columna);
    }
    QString añadeDefectoCampo(Catalogo&, const QString& tabla, const QString& columna,
                              const QString& defecto) const override
    {
        // SET DEFAULT changes only the default and leaves the column's type and nullability alone,
        // unlike MODIFY.
        return QStringLiteral("ALTER TABLE ") + tabla + QStringLiteral(" ALTER COLUMN ") + columna +
               QStringLiteral(" SET DEFAULT ") + defecto;
    }

    // ---- Sequences, roles, copies

    // The routine is a stored function here: a bare call is no statement.
    QString llamadaSecuencia(const QString& tabla, const QString& campoCod) const override
    {
        return QStringLiteral("SELECT ") + Motor::llamadaSecuencia(tabla, campoCod);
    }
    QString insertaSiNoExiste(const QString& existe, const QString& tabla, const QString& columnas,
                              const QString& valores) const override
    {
        // FROM DUAL gives the SELECT of constants a table, so it can carry a WHERE. The row goes
        // in only when the existe query returns nothing.
        return QStringLiteral("INSERT INTO ") + tabla + QStringLiteral(" (") + columnas + QStringLiteral(") SELECT ") +
               valores + QStringLiteral(" FROM DUAL WHERE NOT EXISTS (") + existe + QLatin1Char(')');
    }
    QString selectInto(const QString& destino, const QString& columnas, const QString& origen,
                       const QString& cola) const override
    {
        // CREATE TABLE ... AS SELECT stands in for SELECT INTO. cola follows the source after a
        // space, for example a WHERE clause.
        return QStringLiteral("CREATE TABLE ") + destino + QStringLiteral(" AS SELECT ") + columnas +
               QStringLiteral(" FROM ") + origen + QLatin1Char(' ') + cola;
    }
    QString fechaInsercion(const QDateTime& d) const override
    {
        return detalle::entreComillas(d, QStringLiteral("yyyy-MM-dd HH:mm:00"));
    }
    // The ODBC connection is opened without multi-statement support.
    bool admiteLotes() const override { return false; }

protected:
    QString sinTabla() const override { return {}; }
    // The table at the top of this file, read from the ADO field type and its code.
    std::span<const TipoAdo> tiposAdo() const override { return tiposAdoMySql; }

private:
    static QString marcaTipo(int32_t codigo)
    {
        return QStringLiteral(" COMMENT '") + prefijoMarca + QString::number(codigo) + QLatin1Char('\'');
    }
    // The code of the column's comment; without one, the usual code of its type.
    static int32_t codigoColumna(const QString& tipo, const QString& comentario)
    {
        // A comment such as "tipo:6" gives 6, although its tinyint type alone would give 3.
        // Non-numeric text, or a number outside 0 to 12, falls back to the type table below.
        if (comentario.startsWith(prefijoMarca)) {
            bool ok = false;
            const int32_t codigo = comentario.mid(prefijoMarca.size()).toInt(&ok);
            if (ok && codigo >= 0 && codigo <= 12)
                return codigo;
        }
        // Type names match exactly. timestamp gives 10, while tipoDato writes code 10 as datetime,
        // so without the comment marker such a column reads back as 2. Any name not listed gives
        // 0.
        static const struct {
            const char* nombre;
            int32_t codigo;
        } tipos[] = {
            {"int", 0},       {"integer", 0},  {"mediumint", 0}, {"bigint", 0},   {"smallint", 1},
            {"datetime", 2},  {"date", 2},     {"timestamp", 10}, {"tinyint", 3}, {"bit", 3},
            {"double", 9},    {"float", 8},    {"decimal", 12},  {"numeric", 12}, {"text", 5},
            {"tinytext", 5},  {"mediumtext", 5}, {"longtext", 5}, {"varchar", 7},  {"char", 7},
            {"blob", 11},     {"longblob", 11}, {"mediumblob", 11}, {"tinyblob", 11},
        };
        for (const auto& t : tipos)
            if (tipo == QLatin1String(t.nombre))
                return t.codigo;
        return 0;
    }
    QString enColumnas(const QString& tabla, const QString& columna) const
    {
        QString s = QStringLiteral("WHERE table_schema=DATABASE() AND table_name=") + literal(tabla);
        // Only a null QString leaves out the column filter, as nCampos relies on; an empty but
        // non-null string adds column_name='' and then matches nothing.
        if (!columna.isNull())
            s += QStringLiteral(" AND column_name=") + literal(columna);
        return s;
    }
    static inline const QString prefijoMarca = QStringLiteral("tipo:");
};

}  // namespace

const Motor& detalle::motorMySql()
{
    // A function-local static: a single instance, built on the first call, with thread-safe
    // initialisation as C++ guarantees.
    static const MotorMySql motor;
    return motor;
}

}  // namespace motores
