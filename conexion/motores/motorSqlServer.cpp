// Engine 1: SQL Server, also Azure SQL (the same texts; Azure's clock offset
// comes in through ContextoDialecto::zonaHoraria).

#include "motores/motoresInternos.h"

#include "motores/textoSql.h"

#include <ado/cadena.h>
#include <ado/recordset.h>
#include <plataforma/error.h>

namespace motores {
namespace {

using plataforma::Variant;

// True only when the server's language text is exactly "us_english"; any other value selects the
// day-first order in fecha, fechaHora and the date style in hoy.
bool esIngles(const ContextoDialecto& c)
{
    return c.lenguajeServidor == QLatin1String("us_english");
}

// ADO field types of SQL Server columns and their codes (tipoDatoType).
constexpr TipoAdo tiposAdoSqlServer[] = {
    {2, 1},      // adSmallInt
    {3, 0},      // adInteger
    {4, 8},      // adSingle
    {5, 9},      // adDouble
    {6, 4},      // adCurrency
    {17, 3},     // adUnsignedTinyInt
    {131, 8},    // adNumeric
    {135, 2},    // adDBTimeStamp
    {200, 7},    // adVarChar
    {201, 5},    // adLongVarChar
    {205, 11},   // adLongVarBinary
};

// Builds SQL Server statement texts for the shared Motor interface and answers schema questions by
// running system procedures and system-table queries through Catalogo; detalle::motorSqlServer
// hands out its single instance.
class MotorSqlServer final : public Motor {
public:
    int32_t tipoConexion() const override { return 1; }
    QString nombre() const override { return QStringLiteral("SQL Server"); }

    QString providerPorDefecto() const override { return QStringLiteral("sqloledb.1"); }
    bool esFichero() const override { return false; }
    bool compruebaEdicionTrasConectar() const override { return true; }
    // The alias names the one column of the one-row answer.
    QString consultaLenguajeServidor() const override { return QStringLiteral("SELECT @@language as lenguaje"); }
    int32_t puertoPorDefecto() const override { return 1433; }

    // The port always follows the server after a comma; nothing follows the
    // password but the optional encryption piece.
    QString cadenaConexion(AjustesConexion& a) const override
    {
        using ado::valorCadena;
        // Every value passes through ado::valorCadena before it is placed after its key, and each
        // piece but the password ends with a semicolon.
        QString s = QStringLiteral("Provider=") + valorCadena(a.provider) + QLatin1Char(';');
        // The DBMSSOCN network library is named only for a remote server; a local one leaves the
        // choice to the provider.
        if (a.servidorRemoto)
            s += QStringLiteral("Network Library=DBMSSOCN;");
        // The port is always appended after a comma, whatever its value: servidor "srv" with
        // puerto 1433 gives the value "srv,1433" before valorCadena.
        s += QStringLiteral("Data Source=") + valorCadena(a.servidor + QLatin1Char(',') + QString::number(a.puerto)) +
             QLatin1Char(';');
        // Current Language is written only when a connection language is set; otherwise the
        // login's own language applies.
        if (!a.lenguajeConexion.isEmpty())
            s += QStringLiteral("Current Language=") + valorCadena(a.lenguajeConexion) + QLatin1Char(';');
        s += QStringLiteral("Initial Catalog=") + valorCadena(a.baseDatos) + QLatin1Char(';') +
             QStringLiteral("User ID=") + valorCadena(a.login) + QLatin1Char(';') + QStringLiteral("Password=") +
             valorCadena(a.password);
        // The leading semicolon is needed here because the password piece is written without a
        // trailing one.
        if (a.conexionEncriptada)
            s += QStringLiteral(";Encrypt=yes");
        return s;
    }
    QString ubicacion(const QString&) const override { return {}; }

    int32_t errorIndiceDuplicado() const override { return 2601; }
    bool esErrorProtocolo(const QString& descripcion) const override
    {
        // The match is exact, so a message with any other wording or language is not taken as a
        // protocol error.
        return descripcion == QLatin1String("Error en protocolo en secuencia TDS");
    }

    // Day and month without leading zeros, the year in full, in the order
    // of the connection's language.
    QString fecha(const QDateTime& d, const ContextoDialecto& c) const override
    {
        // With day 7 and month 4, English gives '4/7/' followed by the four-digit year, any other
        // language '7/4/' followed by the year.
        const QDate f = d.date();
        const QString dia = QString::number(f.day()), mes = QString::number(f.month());
        return QLatin1Char('\'') + (esIngles(c) ? mes + QLatin1Char('/') + dia : dia + QLatin1Char('/') + mes) +
               QLatin1Char('/') + QString::number(f.year()) + QLatin1Char('\'');
    }
    QString fechaHora(const QDateTime& d, const ContextoDialecto& c) const override
    {
        // Unlike fecha, the year here has two digits and the time is kept to the second.
        return detalle::entreComillas(d, esIngles(c) ? QStringLiteral("MM/dd/yy HH:mm:ss")
                                                     : QStringLiteral("dd/MM/yy HH:mm:ss"));
    }
    QString ahora(const ContextoDialecto& c) const override
    {
        // The server clock is shifted by whole hours: a zonaHoraria of 2 gives
        // dateadd(hour,2,getdate()), and -1 gives dateadd(hour,-1,getdate()).
        return QStringLiteral("dateadd(hour,") + QString::number(c.zonaHoraria) + QStringLiteral(",getdate())");
    }
    QString hoy(const ContextoDialecto& c) const override
    {
        // Built on ahora so that today follows the same hour offset; the shifted time goes through
        // char(12) with a style number chosen by language, and is cast back to smalldatetime to
        // keep only its date.
        return QStringLiteral("cast(CONVERT(char(12),") + ahora(c) + QLatin1Char(',') +
               (esIngles(c) ? QStringLiteral("10") : QStringLiteral("3")) + QStringLiteral(") as smalldatetime)");
    }
    QString concat(const QString& s) const override
    {
        // A copy is needed because replace works in place on a const argument; every '&' becomes
        // '+', inside quoted text or not.
        QString r = s;
        return r.replace(QLatin1Char('&'), QLatin1Char('+'));
    }
    QString concatena(const QString& lista) const override
    {
        // Each item is wrapped in isnull(item,'') so that one null item does not make the whole
        // '+' chain null.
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
        // The surrounding spaces let the expression be pasted between other tokens without joining
        // words.
        return QStringLiteral(" CASE WHEN ") + e + QStringLiteral(" THEN ") + t + QStringLiteral(" ELSE ") + f +
               QStringLiteral(" END ");
    }
    QString sql_like(const QString& c, const QString& p) const override
    {
        return c + QStringLiteral(" like ") + p;
    }
    QString bol(bool b) const override { return b ? QStringLiteral("1") : QStringLiteral("0"); }
    // Booleans travel as 16-bit integers 1 and 0, matching the tinyint NOT NULL DEFAULT 0 column
    // that definicionCampo writes.
    Variant bolv(bool b) const override { return Variant(int16_t(b ? 1 : 0)); }
    Variant verdad() const override { return Variant(int16_t(1)); }
    bool bolActivo(const Variant& v) const override { return detalle::esVerdadUno(v); }
    QString update(const QString& tabla, const QString& set, const QString& join,
                   const QString& where) const override
    {
        // SQL Server accepts UPDATE ... FROM with a join as written, so the shared builder is used
        // unchanged.
        return detalle::updateConFrom(tabla, set, join, where);
    }

    // Maps an abstract code to a column type text; n is the varchar length or the decimal scale:
    // (7, 50) gives "varchar (50)" and (12, 2) gives "decimal(14,2)". Codes 3 and 6 share tinyint,
    // and a code outside 0 to 12 gives an empty Variant.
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

    // ---- Schema changes

    // A boolean is always a tinyint that is 0 unless set: nulls-allowed and
    // the default given are not used.
    QString definicionCampo(const Columna& c) const override
    {
        if (c.codigo == 3)
            return c.nombre + QStringLiteral(" tinyint NOT NULL DEFAULT 0 ");
        // Every code but 3 goes through the common definition, which is handed the IDENTITY
        // keyword for autonumeric columns.
        return detalle::definicionComun(c, QStringLiteral(" IDENTITY "));
    }
    // Defaults are named constraints; the name carries the default text.
    QString fijaDefecto(const QString& tabla, const QString& columna, const QString& defecto) const override
    {
        // Table t, column c and default 0 give ALTER TABLE t ADD CONSTRAINT t_c_def_0 DEFAULT 0
        // FOR c.
        return QStringLiteral("ALTER TABLE ") + tabla + QStringLiteral(" ADD CONSTRAINT ") + tabla + QLatin1Char('_') +
               columna + QStringLiteral("_def_") + defecto + QStringLiteral(" DEFAULT ") + defecto +
               QStringLiteral(" FOR ") + columna;
    }
    QString consultaRestriccionesDefecto(const QString& tabla, const QString& columna) const override
    {
        // Lists the default constraints of a column: syscolumns.cDefault holds the id of the
        // column's default object, and the table is looked up only among user tables (xtype 'U').
        return QStringLiteral("SELECT name FROM sysobjects WHERE ") +
               QStringLiteral(" (id IN (SELECT cDefault from syscolumns ") +
               QStringLiteral(" WHERE id=(SELECT id FROM sysobjects WHERE name=") + literal(tabla) +
               QStringLiteral(" AND xtype='U') AND (name = ") + literal(columna) + QStringLiteral(")))");
    }
    // "#" makes a table local to the connection; Azure SQL has none.
    QString nombreTablaTemporal(const QString& base, const ContextoDialecto& c) const override
    {
        // On Azure the base name is returned unchanged, so the table is an ordinary one.
        return c.azure ? base : QLatin1Char('#') + base;
    }
    bool tablaTemporalPermanente() const override { return false; }

    // ---- Schema inspection

    bool existeTabla(Catalogo& cat, const QString& tabla) const override
    {
        // Names that start with '#' are looked up in tempdb, where connection-local tables live;
        // other names only as user tables. object_id yields NULL when nothing matches, which
        // primeraNoNula reads as false.
        const QString sql = tabla.startsWith(QLatin1Char('#'))
                                ? QStringLiteral("SELECT object_id(") + literal(QStringLiteral("tempdb..") + tabla) +
                                      QLatin1Char(')')
                                : QStringLiteral("SELECT object_id(") + literal(tabla) + QStringLiteral(",'U')");
        return primeraNoNula(cat.consulta(sql));
    }
    bool existeCampo(Catalogo& cat, const QString& tabla, const QString& columna) const override
    {
        return detalle::hayFila(cat.consulta(QStringLiteral("SELECT name FROM syscolumns ") + enSyscolumns(tabla, columna)));
    }
    bool existeIndice(Catalogo& cat, const QString& tabla, const QString& indice) const override
    {
        // Local tables are searched in sysindexes by name and tempdb object id, since sp_helpindex
        // is run here only for ordinary tables.
        if (tabla.startsWith(QLatin1Char('#')))
            return primeraNoNula(cat.consulta(QStringLiteral("SELECT * FROM sysindexes WHERE name=") + literal(indice) +
                                              QStringLiteral(" AND id=object_id(") +
                                              literal(QStringLiteral("tempdb..") + tabla) + QStringLiteral(")")));
        auto r = cat.consulta(QStringLiteral("sp_helpindex(") + literal(tabla) + QStringLiteral(")"));
        // A table without indexes gives no usable rows, so the filter is only applied to a
        // recordset that has them.
        if (!detalle::hayFila(r))
            return false;
        // After the filter, Eof means that no index has that name.
        r->setFilter(QStringLiteral("index_name=") + detalle::literalFiltro(indice));
        return !r->Eof();
    }
    bool existeProcedimiento(Catalogo& cat, const QString& nombre) const override
    {
        return primeraNoNula(cat.consulta(QStringLiteral("SELECT object_id(") + literal(nombre) + QStringLiteral(",'P')")));
    }
    QStringList tablas(Catalogo& cat) const override
    {
        QStringList lista;
        auto r = cat.consulta(QStringLiteral("sp_tables"));
        // The loop runs while hayFila reports a current row, taking table_name from each row
        // sp_tables returns.
        for (; detalle::hayFila(r); r->MoveNext())
            lista << r->Fields().Item(QStringLiteral("table_name")).Value().aTextoONulo();
        return lista;
    }
    // sp_columns gives the columns; sp_helpindex the key, as the index whose
    // description says "primary key".
    int32_t nCampos(Catalogo& cat, const QString& tabla, std::vector<DescripcionCampo>& lista) const override
    {
        // The index list is read once, before the columns, and rewound with MoveFirst for each
        // column.
        auto indices = cat.consulta(QStringLiteral("sp_helpindex ") + literal(tabla));
        auto r = cat.consulta(QStringLiteral("sp_columns ") + literal(tabla));
        size_t n = 0;
        for (; detalle::hayFila(r); r->MoveNext()) {
            ado::Fields& f = r->Fields();
            DescripcionCampo d;
            d.nombre = f.Item(QStringLiteral("column_name")).Value().aTextoONulo();
            const QString nombreTipo = f.Item(QStringLiteral("type_name")).Value().aTextoONulo();
            // Decimal columns take Scale instead of Length, so longitud holds the number of
            // decimals, as n does in tipoDato's decimal(14,n).
            d.longitud = f.Item(nombreTipo == QLatin1String("decimal") ? QStringLiteral("Scale") : QStringLiteral("Length"))
                             .Value()
                             .aTextoONulo();
            // sp_columns reports an identity column as, for example, "int identity"; only the
            // first word is kept so that tipoDatoSqlServerAC finds "int". Any other unlisted name
            // makes that function throw, ending nCampos.
            d.codigo = tipoDatoSqlServerAC(nombreTipo.contains(QLatin1String("identity"))
                                               ? nombreTipo.section(QLatin1Char(' '), 0, 0)
                                               : nombreTipo);
            d.tipo = QString::number(d.codigo);
            d.defecto = f.Item(QStringLiteral("column_def")).Value().aTextoONulo();
            // The index recordset may be missing, closed or empty for a table without indexes.
            if (indices && indices->State() == ado::adStateOpen && indices->RecordCount() != 0) {
                indices->MoveFirst();
                // The scan stops at the first primary-key match and skips indexes whose
                // description lacks "primary key".
                for (; !d.clavePrimaria && !indices->Eof(); indices->MoveNext()) {
                    const QString descripcion =
                        indices->Fields().Item(QStringLiteral("index_description")).Value().aTextoONulo();
                    if (!descripcion.contains(QLatin1String("primary key")))
                        continue;
                    // index_keys is a comma-separated list such as "id, linea"; each key is
                    // trimmed and compared with the column name without regard to case.
                    const QStringList claves = indices->Fields().Item(QStringLiteral("index_keys")).Value().aTextoONulo().split(QLatin1Char(','));
                    for (const QString& k : claves)
                        if (k.trimmed().toLower() == d.nombre.toLower())
                            d.clavePrimaria = true;
                }
            }
            d.admiteNulos = bolActivo(f.Item(QStringLiteral("nullable")).Value());
            // ponEn stores the description at position n, and n, counted here, is the value
            // returned.
            detalle::ponEn(lista, n++, std::move(d));
        }
        return static_cast<int32_t>(n);
    }
    int32_t clavesForaneas(Catalogo& cat, const QString& tabla, std::vector<ClaveForanea>& lista) const override
    {
        const QString sql =
            QStringLiteral("SELECT FK.TABLE_NAME as FK_Table,CU.COLUMN_NAME as FK_Column,PK.TABLE_NAME as") +
            QStringLiteral(" PK_Table,PT.COLUMN_NAME as PK_Column,c.CONSTRAINT_NAME as CONSTRAINT_NAME FROM ") +
            QStringLiteral(" INFORMATION_SCHEMA.REFERENTIAL_CONSTRAINTS c Inner Join INFORMATION_SCHEMA.TABLE_CONSTRAINTS FK ON C.CONSTRAINT_NAME = FK.CONSTRAINT_NAME ") +
            QStringLiteral(" INNER JOIN INFORMATION_SCHEMA.TABLE_CONSTRAINTS PK ON C.UNIQUE_CONSTRAINT_NAME = PK.CONSTRAINT_NAME") +
            QStringLiteral(" INNER JOIN INFORMATION_SCHEMA.KEY_COLUMN_USAGE CU ON C.CONSTRAINT_NAME = CU.CONSTRAINT_NAME ") +
            QStringLiteral(" INNER JOIN (SELECT i1.TABLE_NAME , i2.COLUMN_NAME FROM ") +
            QStringLiteral(" INFORMATION_SCHEMA.TABLE_CONSTRAINTS i1 ") +
            QStringLiteral(" INNER JOIN INFORMATION_SCHEMA.KEY_COLUMN_USAGE i2 ON i1.CONSTRAINT_NAME = i2.CONSTRAINT_NAME ") +
            QStringLiteral(" WHERE i1.CONSTRAINT_TYPE = 'PRIMARY KEY') PT ON PT.TABLE_NAME = PK.TABLE_NAME ") +
            QStringLiteral(" WHERE FK.TABLE_NAME=") + literal(tabla);
        auto r = cat.consulta(sql);
        if (!detalle::hayFila(r))
            return 0;
        // The count returned is the recordset's RecordCount, read before the loop, not the number
        // of entries written.
        const int32_t total = static_cast<int32_t>(r->RecordCount());
        size_t n = 0;
        for (; !r->Eof(); r->MoveNext()) {
            ado::Fields& f = r->Fields();
            detalle::ponEn(lista, n++,
                           ClaveForanea{f.Item(QStringLiteral("FK_Column")).Value().aTextoONulo(),
                                        f.Item(QStringLiteral("PK_Column")).Value().aTextoONulo(),
                                        f.Item(QStringLiteral("pk_table")).Value().aTextoONulo(),
                                        f.Item(QStringLiteral("CONSTRAINT_NAME")).Value().aTextoONulo()});
        }
        return total;
    }
    // Type 35 is the long text type, whose length says nothing.
    Variant maxLength(Catalogo& cat, const QString& tabla, const QString& columna) const override
    {
        auto r = cat.consulta(QStringLiteral("SELECT type,length FROM syscolumns ") + enSyscolumns(tabla, columna));
        // An empty Variant means the column was not found, which a caller can tell apart from the
        // 0 returned for type 35.
        if (!detalle::hayFila(r))
            return {};
        if (r->Fields().Item(QStringLiteral("type")).Value().aEntero32() == 35)
            return int32_t(0);
        return r->Fields().Item(QStringLiteral("length")).Value();
    }
    int16_t tamañoCampo(Catalogo& cat, const QString& tabla, const QString& columna) const override
    {
        auto r = cat.consulta(QStringLiteral("SELECT length FROM syscolumns ") + enSyscolumns(tabla, columna));
        // Returns 0 when the column does not exist, as tipoDatoCampo does.
        return detalle::hayFila(r) ? r->Fields().Item(0).Value().aEntero16() : int16_t(0);
    }
    int16_t tipoDatoCampo(Catalogo& cat, const QString& tabla, const QString& columna) const override
    {
        auto r = cat.consulta(QStringLiteral("SELECT type FROM syscolumns ") + enSyscolumns(tabla, columna));
        return detalle::hayFila(r) ? r->Fields().Item(0).Value().aEntero16() : int16_t(0);
    }

    // ---- Roles

    QString insertaSiNoExiste(const QString& existe, const QString& tabla, const QString& columnas,
                              const QString& valores) const override
    {
        // Existence check "SELECT 1 FROM t WHERE id=5", table t, columns id and values 5 give IF
        // NOT EXISTS (SELECT 1 FROM t WHERE id=5) BEGIN INSERT INTO t (id)  VALUES (5) END.
        return QStringLiteral("IF NOT EXISTS (") + existe + QStringLiteral(") BEGIN INSERT INTO ") + tabla +
               QStringLiteral(" (") + columnas + QStringLiteral(") ") + QStringLiteral(" VALUES (") + valores +
               QStringLiteral(") END");
    }

protected:
    QString sinTabla() const override { return {}; }
    // Lets the shared code turn the ADO type of a recordset field into an abstract code.
    std::span<const TipoAdo> tiposAdo() const override { return tiposAdoSqlServer; }

private:
    static bool primeraNoNula(const std::shared_ptr<ado::Recordset>& r)
    {
        // True only when there is a row and its first field is not null, which fits object_id
        // lookups that answer NULL for a missing object.
        return detalle::hayFila(r) && !r->Fields().Item(0).Value().esNull();
    }
    QString enSyscolumns(const QString& tabla, const QString& columna) const
    {
        // Restricts syscolumns rows to one user table, through object_id with 'U', and to one
        // column name.
        return QStringLiteral(" WHERE id=object_id(") + literal(tabla) + QStringLiteral(",'U') AND name=") +
               literal(columna);
    }
};

}  // namespace

const Motor& detalle::motorSqlServer()
{
    // A function-local static is built once, on the first call, and every call returns the same
    // instance.
    static const MotorSqlServer motor;
    return motor;
}

// In this order; a tinyint is always a boolean, never a byte.
int32_t tipoDatoSqlServerAC(const QString& nombreTipo)
{
    // The table is scanned in order and the first exact, case-sensitive match wins, so "INT" or
    // "varchar(50)" find nothing; nvarchar and char also give 7, and numeric gives 12 like
    // decimal.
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
    // Throws for any name not in the table, so callers such as nCampos stop at the first unknown
    // column type.
    throw plataforma::Error(errorNoDefinido, origenErrores(),
                            QStringLiteral("tipoDatoSqlServerAC: No se encontró el tipo ") + nombreTipo);
}

}  // namespace motores
