/*
 * Holds the engine-independent half of the dialect and schema layer. motorPara maps a connection
 * type code to one of the engines. The Motor base members build the SQL texts most engines share
 * from the pieces each engine supplies (fecha, ahora, sinTabla, literal, tipoDato). The base
 * catalogue members either give a neutral answer (empty text, false, 0) or raise error 20000
 * through noDefinido, so an engine overrides only what its catalogue can answer. CatalogoAdo runs
 * catalogue queries directly on the ADO connection, and the detalle helpers hold the truth tests,
 * column definition and UPDATE form that several engines reuse.
 */
#include "motores/motor.h"

#include "motores/motoresInternos.h"
#include "motores/textoSql.h"

#include <ado/error.h>
#include <plataforma/error.h>
#include <plataforma/sistema.h>

#include <QDir>

namespace motores {

// Each case returns the engine that detalle hands out. Any code outside 0 to 4, negative ones
// included, gets motorNulo rather than an error, so a caller always receives some engine.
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

// Both bounds go through the engine's own fecha, not fechaHora, so the time part survives only
// where that engine's fecha writes it.
QString Motor::between(const QDateTime& desde, const QDateTime& hasta, const ContextoDialecto& c) const
{
    return fecha(desde, c) + QStringLiteral(" AND ") + fecha(hasta, c);
}

int32_t Motor::errorTimeOut() const
{
    return ado::errores::tiempoAgotado;
}

// Linear search of the engine's tiposAdo table, where the first entry with the same ADO type wins.
// Precision and decimals are ignored here, so an engine that needs them overrides the method. On
// Access, 202 gives 7 and an unlisted type gives nullopt.
std::optional<int32_t> Motor::tipoDatoType(int32_t tipoAdo, int16_t, int16_t) const
{
    for (const TipoAdo& t : tiposAdo())
        if (t.tipoAdo == tipoAdo)
            return t.codigo;
    return std::nullopt;
}

// The quotes are added around escapaLiteral's result, so O'Neil becomes 'O''Neil'.
QString Motor::literal(const QString& texto) const
{
    return QLatin1Char('\'') + detalle::escapaLiteral(texto) + QLatin1Char('\'');
}

QString Motor::consultaAhora(const ContextoDialecto& c) const
{
    // sinTabla supplies the dummy table for engines that need one. On Access this gives SELECT
    // now() as ahora, and consultaHoy gives SELECT date() as hoy.
    return QStringLiteral("SELECT ") + ahora(c) + QStringLiteral(" as ahora") + sinTabla();
}

QString Motor::consultaHoy(const ContextoDialecto& c) const
{
    return QStringLiteral("SELECT ") + hoy(c) + QStringLiteral(" as hoy") + sinTabla();
}

plataforma::Variant descTipoDato(int32_t codigo)
{
    // The array is indexed by the abstract type code, so its order must match tipoDato's codes: 3
    // is Booleano, 7 Texto, 12 Decimal.
    static const char* const nombres[] = {
        "Entero largo", "Entero", "Fecha",  "Booleano",      "Moneda", "Memo",    "Byte",
        "Texto",        "Simple", "Doble",  "Fecha precisa", "Imagen", "Decimal",
    };
    // Guards the 13 entries: any code below 0 or above 12 gets an Empty variant instead of an
    // out-of-range read.
    if (codigo < 0 || codigo > 12)
        return {};
    return QString::fromUtf8(nombres[codigo]);
}

QString carpetaBaseDatos(const QString& directorioBD, QChar separador)
{
    QString carpeta = directorioBD.isEmpty() ? plataforma::carpetaPrograma() : directorioBD;
    if (!carpeta.endsWith(QLatin1Char('\\')) && !carpeta.endsWith(QLatin1Char('/')))
        carpeta += separador;
    return carpeta;
}

QString origenErrores()
{
    return QStringLiteral("aConexion");
}

namespace detalle {

QString entreComillas(const QDateTime& d, const QString& formato)
{
    // fechaInsercion passes dd/MM/yyyy HH:mm, so the quoted text is day first and has no seconds.
    return QLatin1Char('\'') + d.toString(formato) + QLatin1Char('\'');
}

// Jet stores true as -1. The test is false for Null and Empty, and gives the value itself for a
// Booleano. Texts true or verdadero count in any case and with surrounding spaces. Anything else
// is true only when it converts to -1, so 1 or "1" is false.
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

// Unlike esVerdadJet, only Null is caught before the 16-bit conversion, and there is no catch
// around aEntero16. So -1 is false here and only 1 is true.
bool esVerdadUno(const plataforma::Variant& v)
{
    if (v.esNull())
        return false;
    return v.aEntero16() == 1;
}

// Each optional clause is added only when non-empty. For example, tabla t, set a=1, an empty join
// and where b=2 give " UPDATE t SET a=1 WHERE b=2", leading space included.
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

// ---------------------------------------------------------------------------
// Schema and catalogue pieces shared by the engines, and the answers of an
// engine that has no catalogue.
// ---------------------------------------------------------------------------

#include <ado/connection.h>
#include <ado/recordset.h>

namespace motores {

void noDefinido(const QString& texto, int32_t tipoConexion)
{
    // Always throws, which is why the base catalogue members that call it end without a return
    // statement. The message is texto with the type code appended.
    throw plataforma::Error(errorNoDefinido, origenErrores(), texto + QString::number(tipoConexion));
}

std::shared_ptr<ado::Recordset> CatalogoAdo::consulta(const QString& sql)
{
    // A client-side cursor lets the caller apply setFilter to the rows, as maxLength does. The
    // result is static and read-only because the rows are only read.
    auto r = std::make_shared<ado::Recordset>();
    r->setCursorLocation(ado::adUseClient);
    r->Open(sql, con_, ado::adOpenStatic, ado::adLockReadOnly);
    return r;
}

void CatalogoAdo::ejecuta(const QString& sql)
{
    // adExecuteNoRecords: no result set is built for these DDL and action statements.
    con_.Execute(sql, nullptr, ado::adExecuteNoRecords);
}

std::shared_ptr<ado::Recordset> CatalogoAdo::esquemaTablas()
{
    return con_.OpenSchema(ado::adSchemaTables);
}

namespace detalle {

QString definicionComun(const Columna& c, const QString& identidad)
{
    // The order of the clauses is name, type, the engine's identity clause, NOT NULL, then the
    // default.
    QString s = c.nombre + QLatin1Char(' ') + c.tipo;
    if (c.autonumerico)
        s += identidad;
    if (!c.admiteNulos)
        s += QStringLiteral(" NOT NULL ");
    // Code 3 (Booleano) always gets DEFAULT (0) and ignores defecto. For example, a non-null code
    // 3 column activo of type bit gives "activo bit NOT NULL  DEFAULT (0) ".
    if (c.codigo == 3)
        s += QStringLiteral(" DEFAULT (0) ");
    else if (!c.defecto.isEmpty())
        s += QStringLiteral(" DEFAULT ") + c.defecto;
    return s;
}

bool hayFila(const std::shared_ptr<ado::Recordset>& r)
{
    // A null pointer, a closed result from a statement without rows, or an open but empty result
    // all give false.
    return r && r->State() == ado::adStateOpen && !r->Eof();
}

}  // namespace detalle

QString Motor::alteraColumna(const QString& tabla, const Columna& c) const
{
    // Writes type and nullability only; a nullable column ends in a space. The default is left to
    // fijaDefecto, which is empty in the base, so an engine that sets defaults overrides one of
    // the two.
    return QStringLiteral("ALTER TABLE ") + tabla + QStringLiteral(" ALTER COLUMN ") + c.nombre + QLatin1Char(' ') +
           c.tipo + QLatin1Char(' ') + (c.admiteNulos ? QString() : QStringLiteral(" NOT NULL"));
}

QString Motor::fijaDefecto(const QString&, const QString&, const QString&) const
{
    return {};
}

QString Motor::columnaBooleanaNoNula(const QString& tabla, const QString& columna) const
{
    // The type text is the engine's own tipoDato for the boolean code 3, with size 0.
    return QStringLiteral("ALTER TABLE ") + tabla + QStringLiteral(" ALTER COLUMN ") + columna + QLatin1Char(' ') +
           tipoDato(3, 0).aTextoONulo() + QStringLiteral(" NOT NULL ");
}

QString Motor::consultaRestriccionesDefecto(const QString&, const QString&) const
{
    return {};
}

QString Motor::columnaIndice(const QString& columna) const
{
    // Square brackets quote the name; an engine that quotes differently overrides this.
    return QLatin1Char('[') + columna + QLatin1Char(']');
}

QString Motor::clavePrimaria(const QString& nombre, const QString& tabla, const QString& columnas,
                             bool agrupada) const
{
    // columnas is an already-built list, for example made of columnaIndice items. agrupada chooses
    // CLUSTERED or NONCLUSTERED.
    return QStringLiteral("ALTER TABLE ") + tabla + QStringLiteral(" ADD CONSTRAINT ") + nombre +
           QStringLiteral(" PRIMARY KEY ") + (agrupada ? QStringLiteral(" CLUSTERED ") : QStringLiteral(" NONCLUSTERED ")) +
           QLatin1Char('(') + columnas + QLatin1Char(')');
}

QString Motor::borraIndice(const QString& nombre, const QString& tabla) const
{
    return QStringLiteral("DROP INDEX ") + tabla + QLatin1Char('.') + nombre + QStringLiteral(" ON ") + tabla;
}

void Motor::creaClaveForanea(Catalogo& cat, const QString& tabla, const QString& columna, const QString& tablaRef,
                             const QString& columnaRef) const
{
    // Unlike the members that return text, this one runs the statement itself through cat.
    cat.ejecuta(QStringLiteral(" ALTER TABLE ") + tabla + QStringLiteral(" ADD FOREIGN KEY (") + columna +
                QStringLiteral(" ) REFERENCES ") + tablaRef + QLatin1Char('(') + columnaRef + QLatin1Char(')'));
}

QString Motor::nombreTablaTemporal(const QString& base, const ContextoDialecto&) const
{
    return base;
}

bool Motor::existeTabla(Catalogo& cat, const QString&) const
{
    // Like the other inspection members that call noDefinido, this raises error 20000 with the
    // connection's type code.
    noDefinido(QStringLiteral("No se definió 'aConexion.existeTabla' para el tipo de conexión: "), cat.tipoConexion());
}

bool Motor::existeCampo(Catalogo& cat, const QString&, const QString&) const
{
    noDefinido(QStringLiteral("No se definió 'aConexion.existeCampo' para la conexion: "), cat.tipoConexion());
}

bool Motor::existeIndice(Catalogo& cat, const QString&, const QString&) const
{
    noDefinido(QStringLiteral("No se difinió 'aConexion.existeIndice' para el tipo de conexión: "), cat.tipoConexion());
}

bool Motor::existeProcedimiento(Catalogo&, const QString&) const
{
    // An engine without a catalogue reports that no procedure exists, instead of raising 20000 as
    // the table and column checks do.
    return false;
}

QStringList Motor::tablas(Catalogo& cat) const
{
    noDefinido(QStringLiteral("No se definió 'aConexion.nTablas' para el tipo: "), cat.tipoConexion());
}

int32_t Motor::nCampos(Catalogo& cat, const QString&, std::vector<DescripcionCampo>&) const
{
    noDefinido(QStringLiteral("No se definión 'aConexion.nCampos' para la conexion : "), cat.tipoConexion());
}

int32_t Motor::clavesForaneas(Catalogo&, const QString&, std::vector<ClaveForanea>&) const
{
    // Reports no foreign keys and leaves lista as it was.
    return 0;
}

// The SQL Server procedure, as engines without a catalogue of their own ask.
plataforma::Variant Motor::maxLength(Catalogo& cat, const QString& tabla, const QString& columna) const
{
    // The table name goes in as a literal of this engine. A null or closed result gives 0.
    auto r = cat.consulta(QStringLiteral("sp_columns ") + literal(tabla));
    if (!r || r->State() != ado::adStateOpen)
        return int32_t(0);
    // The client-side rows are filtered on column_name. No match gives 0; otherwise the provider's
    // Length value is returned as it comes.
    r->setFilter(QStringLiteral("column_name=") + detalle::literalFiltro(columna));
    if (r->Eof())
        return int32_t(0);
    return r->Fields().Item(QStringLiteral("Length")).Value();
}

int16_t Motor::tamañoCampo(Catalogo& cat, const QString&, const QString&) const
{
    noDefinido(QStringLiteral("No se definió 'aConexion.tamañoCampo' para el tipo de conexion: "), cat.tipoConexion());
}

int16_t Motor::tipoDatoCampo(Catalogo& cat, const QString&, const QString&) const
{
    noDefinido(QStringLiteral("No se definió 'aConexion.tipoDatoCampo' para el tipo de conexion: "), cat.tipoConexion());
}

QString Motor::añadeDefectoCampo(Catalogo&, const QString& tabla, const QString& columna, const QString& defecto) const
{
    QString v = defecto;
    // The constraint name takes the default with parentheses and quotes removed. For example,
    // tabla t, columna c and defecto ('A') give ALTER TABLE t ADD CONSTRAINT t_c_def_A DEFAULT
    // ('A') FOR c.
    v.remove(QLatin1Char('(')).remove(QLatin1Char(')')).remove(QLatin1Char('\''));
    return QStringLiteral("ALTER TABLE ") + tabla + QStringLiteral(" ADD CONSTRAINT ") + tabla + QLatin1Char('_') +
           columna + QStringLiteral("_def_") + v + QStringLiteral(" DEFAULT ") + defecto + QStringLiteral(" FOR ") +
           columna;
}

QString Motor::llamadaSecuencia(const QString& tabla, const QString& campoCod) const
{
    // Both names are quoted with literal: tabla art and campo cod give secuencia('art','cod').
    return QStringLiteral("secuencia(") + literal(tabla) + QLatin1Char(',') + literal(campoCod) + QLatin1Char(')');
}

QString Motor::insertaSiNoExiste(const QString& existe, const QString& tabla, const QString& columnas,
                                 const QString& valores) const
{
    // sinTabla sits between the values and WHERE, so an engine that needs a dummy table still gets
    // a complete SELECT. On an engine without one the result is INSERT INTO t (a) SELECT 1 WHERE
    // NOT EXISTS (q).
    return QStringLiteral("INSERT INTO ") + tabla + QStringLiteral(" (") + columnas + QStringLiteral(") SELECT ") +
           valores + sinTabla() + QStringLiteral(" WHERE NOT EXISTS (") + existe + QLatin1Char(')');
}

QString Motor::selectInto(const QString& destino, const QString& columnas, const QString& origen,
                          const QString& cola) const
{
    // cola is any trailing clause text, appended after the source with one space.
    return QStringLiteral("SELECT ") + columnas + QStringLiteral(" INTO ") + destino + QStringLiteral(" FROM ") +
           origen + QLatin1Char(' ') + cola;
}

QString Motor::fechaInsercion(const QDateTime& d) const
{
    // Day first, 24-hour clock, seconds dropped.
    return detalle::entreComillas(d, QStringLiteral("dd/MM/yyyy HH:mm"));
}

}  // namespace motores

namespace motores::detalle {

int16_t tipoAdoColumna(Catalogo& cat, const QString& tabla, const QString& columna)
{
    // WHERE 1=0 returns no rows, only the column's metadata, so the first field's ADO type is read
    // without fetching data. The type is then narrowed to 16 bits.
    auto r = cat.consulta(QStringLiteral("SELECT ") + columna + QStringLiteral(" FROM ") + tabla +
                          QStringLiteral(" WHERE 1=0"));
    return static_cast<int16_t>(r->Fields().Item(0).Type());
}

}  // namespace motores::detalle
