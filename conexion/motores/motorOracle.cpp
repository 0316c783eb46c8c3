// Engine 3: Oracle, always through its own OLE DB provider.

#include "motores/motoresInternos.h"

#include "motores/textoSql.h"

#include <ado/cadena.h>
#include <ado/recordset.h>
#include <plataforma/error.h>

namespace motores {
namespace {

using plataforma::Variant;

const QString proveedorOracle = QStringLiteral("OraOLEDB.Oracle");

// ADO field types of Oracle columns and their codes (tipoDatoType); numbers
// (adNumeric, 131) go by the table after this one.
constexpr TipoAdo tiposAdoOracle[] = {
    {2, 1},     // adSmallInt
    {4, 8},     // adSingle
    {5, 9},     // adDouble
    {6, 4},     // adCurrency
    {17, 3},    // adUnsignedTinyInt
    {135, 2},   // adDBTimeStamp
    {200, 7},   // adVarChar
    {201, 5},   // adLongVarChar
    {205, 11},  // adLongVarBinary
};

// NUMBER(precision, scale) as the table builder writes each code; any other
// number is a long integer (0).
struct NumeroOracle {
    int16_t precision;
    int16_t decimales;
    int32_t codigo;
};
constexpr NumeroOracle numerosOracle[] = {
    {18, 8, 9},  // Doble
    {14, 4, 8},  // Simple
    {12, 2, 4},  // Moneda
    {10, 0, 0},  // Entero largo
    {5, 0, 1},   // Entero
    {1, 0, 3},   // Booleano
};

class MotorOracle final : public Motor {
public:
    int32_t tipoConexion() const override { return 3; }
    QString nombre() const override { return QStringLiteral("ORACLE"); }

    QString providerPorDefecto() const override { return proveedorOracle; }
    bool esFichero() const override { return false; }
    bool compruebaEdicionTrasConectar() const override { return false; }
    QString consultaLenguajeServidor() const override { return {}; }
    int32_t puertoPorDefecto() const override { return 1521; }

    // A port left at SQL Server's 1433 becomes Oracle's 1521 and the provider
    // is always Oracle's, whatever the settings held; both stay in the
    // settings. With a service name the string carries a full TNS description.
    QString cadenaConexion(AjustesConexion& a) const override
    {
        if (a.puerto == 1433)
            a.puerto = 1521;
        a.provider = proveedorOracle;
        if (!a.sid.isEmpty())
            return QStringLiteral("Provider=OraOLEDB.Oracle;") + QStringLiteral("Data Source=(DESCRIPTION=") +
                   QStringLiteral("(ADDRESS_LIST=(ADDRESS=(PROTOCOL=TCP)(HOST=") + a.servidor +
                   QStringLiteral(")(PORT=") + QString::number(a.puerto) + QStringLiteral(")))") +
                   QStringLiteral("(CONNECT_DATA=(SERVER=DEDICATED)(SERVICE_NAME=") + a.sid +
                   QStringLiteral(")));User Id=") + ado::valorCadena(a.login) + QStringLiteral(";Password=") +
                   ado::valorCadena(a.password) + QLatin1Char(';');
        return QStringLiteral("Provider=") + a.provider + QStringLiteral(";Data Source=") + ado::valorCadena(a.servidor) +
               QStringLiteral(";User Id=") + ado::valorCadena(a.login) + QStringLiteral(";Password=") +
               ado::valorCadena(a.password);
    }
    QString ubicacion(const QString&) const override { return {}; }

    int32_t errorIndiceDuplicado() const override { return 0; }
    bool esErrorProtocolo(const QString&) const override { return false; }

    QString fecha(const QDateTime& d, const ContextoDialecto&) const override
    {
        return detalle::entreComillas(d, QStringLiteral("yyyy/MM/dd"));
    }
    QString fechaHora(const QDateTime& d, const ContextoDialecto&) const override
    {
        return detalle::entreComillas(d, QStringLiteral("yyyy/MM/dd HH:mm:ss"));
    }
    QString ahora(const ContextoDialecto&) const override { return QStringLiteral("sysdate"); }
    QString hoy(const ContextoDialecto&) const override { return QStringLiteral("to_char(sysdate, 'DD/MM/YYYY')"); }
    QString concat(const QString& s) const override { return s; }
    // Oracle's || already takes a null as the empty string.
    QString concatena(const QString& lista) const override
    {
        return detalle::concatenaLista(lista, [](const QString& i) { return i; }, QStringLiteral(" || "));
    }
    QString siNulo(const QString& c, const QString& v) const override
    {
        return QStringLiteral("nvl(") + c + QLatin1Char(',') + v + QLatin1Char(')');
    }
    QString condicion(const QString& e, const QString& t, const QString& f) const override
    {
        return QStringLiteral(" DECODE(") + e + QStringLiteral(",true,") + t + QLatin1Char(',') + f + QLatin1Char(')');
    }
    // Case-blind: the column lowered in SQL, the pattern here.
    QString sql_like(const QString& c, const QString& p) const override
    {
        return QStringLiteral("lower(") + c + QStringLiteral(") like ") + p.toLower();
    }
    QString bol(bool b) const override { return b ? QStringLiteral("1") : QStringLiteral("0"); }
    Variant bolv(bool b) const override { return Variant(int16_t(b ? 1 : 0)); }
    Variant verdad() const override { return Variant(int16_t(1)); }  // NUMBER(1) holds 1 for true
    bool bolActivo(const Variant& v) const override { return detalle::esVerdadUno(v); }
    // Oracle's UPDATE takes no join. A join that starts with the updated
    // table (as `une` writes it) chooses the rows by their ROWID; the SET
    // list may then name the updated table or its alias, not the joined ones.
    // Any other join must be tied to the updated table by the condition.
    QString update(const QString& tabla, const QString& set, const QString& join,
                   const QString& where) const override
    {
        const QString condicion = where.isEmpty() ? QString() : QStringLiteral(" WHERE ") + where;
        if (join.isEmpty())
            return QStringLiteral(" UPDATE ") + tabla + QStringLiteral(" SET ") + set + condicion;
        const detalle::JoinDesarmado j = detalle::desarmaJoin(tabla, join);
        if (!j.valida)
            return QStringLiteral(" UPDATE ") + tabla + QStringLiteral(" SET ") + set +
                   QStringLiteral(" WHERE EXISTS (SELECT 1 FROM ") + join + condicion + QLatin1Char(')');
        const QString nombreTabla = tabla.simplified().section(QLatin1Char(' '), 0, 0);
        const QString destino =
            j.alias.compare(nombreTabla, Qt::CaseInsensitive) == 0 ? nombreTabla : nombreTabla + QLatin1Char(' ') + j.alias;
        return QStringLiteral(" UPDATE ") + destino + QStringLiteral(" SET ") + set + QStringLiteral(" WHERE ") +
               j.alias + QStringLiteral(".ROWID IN (SELECT ") + j.alias + QStringLiteral(".ROWID FROM ") + join +
               condicion + QLatin1Char(')');
    }

    Variant tipoDato(int32_t codigo, int16_t n) const override
    {
        switch (codigo) {
        case 0: return "NUMBER(10)";
        case 1: return "NUMBER(5)";
        case 2: return "DATE";
        case 3: return "NUMBER(1)";
        case 4: return "NUMBER(12,2)";
        case 5: return "VARCHAR2(4000)";
        case 6: return "NUMBER(3)";
        case 7:
            if (n < 1)
                throw plataforma::Error(
                    errorNoDefinido, origenErrores(),
                    QStringLiteral("No es posible que el tipo de datos 'texto' tenga un tamaño menor o igual a 0."));
            return QStringLiteral("VARCHAR2 (%1)").arg(n);
        case 8: return "NUMBER(14,4)";
        case 9: return "NUMBER(18,8)";
        case 10: return "DATE";
        case 11: return "BLOB";
        case 12: return QStringLiteral("NUMBER(14,%1)").arg(n);
        default: return {};
        }
    }
    // The name as the catalogue gives it, upper case, compared exactly.
    int32_t datoTipo(const QString& nombreTipo, int16_t tamaño, int16_t decimales) const override
    {
        if (nombreTipo == QLatin1String("NUMBER")) {
            switch (tamaño) {
            case 1: return 3;
            case 3: return 6;
            case 5: return 1;
            case 10: return 0;
            case 12: return decimales == 2 ? 4 : 0;
            case 14: return decimales == 4 ? 8 : 0;
            case 18: return decimales == 8 ? 9 : 0;
            default: return 12;
            }
        }
        if (nombreTipo == QLatin1String("VARCHAR2"))
            return tamaño == 4000 ? 5 : 7;
        if (nombreTipo == QLatin1String("DATE"))
            return 2;
        if (nombreTipo == QLatin1String("BLOB"))
            return 11;
        return 0;
    }
    // Oracle's numbers all come as adNumeric: the abstract type is told by
    // the precision and scale the table builder gives each one.
    std::optional<int32_t> tipoDatoType(int32_t tipoAdo, int16_t precision, int16_t decimales) const override
    {
        if (tipoAdo != 131)
            return Motor::tipoDatoType(tipoAdo, precision, decimales);
        for (const NumeroOracle& n : numerosOracle)
            if (n.precision == precision && n.decimales == decimales)
                return n.codigo;
        return 0;
    }

    // ---- Schema changes

    // A boolean is a NUMBER(1) that is 0 unless set; other columns take no
    // IDENTITY (Oracle numbers its codes with sequences).
    QString definicionCampo(const Columna& c) const override
    {
        if (c.codigo == 3)
            return c.nombre + QStringLiteral(" NUMBER(1) DEFAULT (0) NOT NULL ");
        QString s = c.nombre + QLatin1Char(' ') + c.tipo;
        if (!c.defecto.isEmpty())
            s += QStringLiteral(" DEFAULT ") + c.defecto;
        if (!c.admiteNulos)
            s += QStringLiteral(" NOT NULL ");
        return s;
    }
    QString columnaBooleanaNoNula(const QString& tabla, const QString& columna) const override
    {
        return QStringLiteral("ALTER TABLE ") + tabla + QStringLiteral(" MODIFY ( ") + columna + QLatin1Char(' ') +
               tipoDato(3, 0).aTextoONulo() + QLatin1Char(')');
    }

    // ---- Schema inspection: the catalogue keeps names in upper case.

    bool existeTabla(Catalogo& cat, const QString& tabla) const override
    {
        auto r = cat.consulta(QStringLiteral("select owner, table_name FROM dba_tables WHERE table_name = ") +
                              literal(tabla.toUpper()));
        return detalle::hayFila(r) && !r->Fields().Item(QStringLiteral("table_name")).Value().esNull();
    }
    bool existeCampo(Catalogo& cat, const QString& tabla, const QString& columna) const override
    {
        return detalle::hayFila(cat.consulta(
            QStringLiteral("SELECT column_name FROM all_tab_columns WHERE table_name = ") + literal(tabla.toUpper()) +
            QStringLiteral(" AND column_name=") + literal(columna.toUpper())));
    }
    bool existeIndice(Catalogo&, const QString&, const QString&) const override { return false; }
    QStringList tablas(Catalogo& cat) const override
    {
        QStringList lista;
        auto r = cat.consulta(QStringLiteral("SELECT table_name FROM user_tables"));
        for (; detalle::hayFila(r); r->MoveNext())
            lista << r->Fields().Item(QStringLiteral("table_name")).Value().aTextoONulo();
        return lista;
    }
    // The columns of the login's own table; the type text is the DDL type
    // the code stands for. The key columns come from the constraints.
    int32_t nCampos(Catalogo& cat, const QString& tabla, std::vector<DescripcionCampo>& lista) const override
    {
        auto r = cat.consulta(QStringLiteral("SELECT * FROM all_tab_columns WHERE table_name = ") +
                              literal(tabla.toUpper()) + QStringLiteral(" AND OWNER=") + literal(cat.login().toUpper()));
        size_t n = 0;
        for (; detalle::hayFila(r); r->MoveNext()) {
            ado::Fields& f = r->Fields();
            DescripcionCampo d;
            d.nombre = f.Item(QStringLiteral("column_name")).Value().aTextoONulo();
            const QString longitud = f.Item(QStringLiteral("DATA_LENGTH")).Value().aTextoONulo();
            d.longitud = longitud;
            const QString tipo = f.Item(QStringLiteral("data_type")).Value().aTextoONulo();
            if (tipo == QLatin1String("VARCHAR2")) {
                d.tipo = QStringLiteral("VARCHAR2(") + longitud + QLatin1Char(')');
                d.codigo = 7;
            } else {
                const Variant precision = f.Item(QStringLiteral("data_precision")).Value();
                const Variant escala = f.Item(QStringLiteral("data_scale")).Value();
                d.codigo = datoTipo(tipo, precision.esNull() ? int16_t(0) : precision.aEntero16(),
                                    escala.esNull() ? int16_t(1) : escala.aEntero16());
                d.tipo = tipoDato(d.codigo, precision.esNull() ? int16_t(1) : precision.aEntero16()).aTextoONulo();
            }
            d.admiteNulos = f.Item(QStringLiteral("nullable")).Value().aTextoONulo() == QLatin1String("Y");
            d.defecto = f.Item(QStringLiteral("data_Default")).Value().aTextoONulo();
            detalle::ponEn(lista, n++, std::move(d));
        }
        auto claves = cat.consulta(
            QStringLiteral("SELECT cols.table_name, cols.column_name, cols.position, cons.status, cons.owner ") +
            QStringLiteral(" FROM all_constraints cons, all_cons_columns cols WHERE cols.table_name = ") +
            literal(tabla) +
            QStringLiteral(" AND cons.constraint_type = 'P' AND cons.constraint_name = cols.constraint_name AND cons.owner = cols.owner") +
            QStringLiteral(" ORDER BY cols.table_name, cols.position"));
        for (; detalle::hayFila(claves); claves->MoveNext()) {
            const QString columna = claves->Fields().Item(QStringLiteral("column_name")).Value().aTextoONulo();
            for (size_t i = 0; i < n; ++i)
                if (lista[i].nombre == columna) {
                    lista[i].clavePrimaria = true;
                    break;
                }
        }
        return static_cast<int32_t>(n);
    }

protected:
    QString sinTabla() const override { return QStringLiteral(" FROM DUAL"); }
    std::span<const TipoAdo> tiposAdo() const override { return tiposAdoOracle; }
};

}  // namespace

const Motor& detalle::motorOracle()
{
    static const MotorOracle motor;
    return motor;
}

}  // namespace motores
