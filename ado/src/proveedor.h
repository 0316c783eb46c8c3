#pragma once
// The small interface every provider implements. The public classes speak
// only to this; `odbc/`, `sqlite/` and `mariadb/` implement it and are the only files that
// include a driver header.
//
// Threading: a provider object is used by one thread at a time (the owner's,
// or the connection's worker while it carries an asynchronous call); the
// connection's mutex guarantees it. Only `interrumpe` may be called from
// another thread while a call is running.

#include <ado/constantes.h>
#include <ado/error.h>
#include <plataforma/variant.h>

#include <QString>

#include <cstdint>
#include <memory>
#include <vector>

namespace ado::detalle {

using plataforma::Variant;

enum class Motor { Sqlite, MariaDb, MySql, SqlServer, Oracle, Access, Otro };

// Client-side waits. A frozen server (a dead network looks the same) must end
// in the time-out error, never in a call that blocks for good, so every
// blocking call has a bound on the client derived from the statement
// time-out (CommandTimeout) the connection carries when it opens:
// - a statement time-out of C > 0 seconds: the client waits C + kMargenLectura
//   seconds for the server to say anything, so that a live server's own
//   time-out (which leaves the session usable) always answers first;
// - C = 0 ("none"): the client still gives up after kEsperaSinLimite seconds
//   of silence (SQLite's busy wait has the same bound).
inline constexpr int kMargenLectura = 10;
inline constexpr int kEsperaSinLimite = 3600;
inline int esperaLectura(int tiempoComando)
{
    return tiempoComando > 0 ? tiempoComando + kMargenLectura : kEsperaSinLimite;
}

struct Diagnostico {
    QString sqlState;
    int32_t nativo = 0;
    QString mensaje;
};

// What a result column is, as the Field properties show it, plus what an
// Update needs to write it back.
struct Columna {
    QString nombre;
    int tipo = 200;             // classic type number
    int64_t tamaño = 0;         // DefinedSize
    int precision = 0;
    int escala = 0;
    bool largo = false;         // long data: read in chunks, bound by length
    bool admiteNulos = true;
    QString tabla;              // base table; empty for an expression
    QString columnaBase;        // name in the base table
    bool clave = false;         // part of the base table's primary key
    bool autoIncremento = false;
};

// Columns that name no base table take the statement's own table (a column
// with no base name keeps its result name there). Returns the first table a
// column names: the one whose keys an Update needs.
inline QString asignaTablaBase(std::vector<Columna>& columnas, const QString& tablaDeSql)
{
    QString tabla;
    for (auto& c : columnas) {
        if (c.tabla.isEmpty() && !tablaDeSql.isEmpty() && !c.columnaBase.isEmpty()) c.tabla = tablaDeSql;
        if (c.tabla.isEmpty() && c.columnaBase.isEmpty() && !tablaDeSql.isEmpty()) {
            c.tabla = tablaDeSql;
            c.columnaBase = c.nombre;
        }
        if (tabla.isEmpty()) tabla = c.tabla;
    }
    return tabla;
}

// One executed statement. Rows are read forward, once; `siguiente` fills the
// row with one value per column and returns false after the last row.
class Cursor {
public:
    virtual ~Cursor() = default;
    virtual const std::vector<Columna>& columnas() const = 0;  // empty: no result set
    virtual bool siguiente(std::vector<Variant>& fila) = 0;
    virtual int64_t filasAfectadas() const = 0;                 // -1 when unknown
};

class Enlace {
public:
    virtual ~Enlace() = default;
    virtual Motor motor() const = 0;
    // Runs one statement; parameters (`?` markers) are bound by value, bytes
    // as binary.
    virtual std::unique_ptr<Cursor> ejecuta(const QString& sql,
                                            const std::vector<Variant>& parametros) = 0;
    // Statement time-out in seconds, 0 = none. Never fails.
    virtual void fijaTiempoComando(int segundos) = 0;
    // The tables schema rowset: TABLE_CATALOG, TABLE_SCHEMA, TABLE_NAME, TABLE_TYPE, DESCRIPTION.
    virtual std::unique_ptr<Cursor> tablas() = 0;
    // Fills `tabla`/`clave` for columns whose base table is known but whose
    // key flags are not, so that an Update can find its row.
    virtual void completaClaves(std::vector<Columna>& columnas, const QString& tablaDeSql) = 0;
    // Driver warnings and messages gathered since the last call.
    virtual std::vector<Diagnostico> tomaAvisos() = 0;
    // Transactions: from Empieza until Confirma or Deshace the statements
    // are one unit of work (the engine's autocommit is off meanwhile).
    enum class Transaccion { Empieza, Confirma, Deshace };
    virtual void transaccion(Transaccion t) = 0;
    // Asks a running call to stop; any thread.
    virtual void interrumpe() = 0;
    // The engine's quoting of an identifier ("x", `x`, [x]).
    virtual QString cita(const QString& identificador) const = 0;
    // The key the last INSERT generated (Empty when the provider cannot tell).
    virtual Variant ultimoId() = 0;
    // "Data Source", "DBMS Name", "DBMS Version"; empty when unknown.
    virtual QString propiedad(const QString& nombre) = 0;
    // Whether a forward-only result's rows are read as they arrive, so that
    // memory does not grow with the result (a driver may buffer it whole).
    virtual bool leeEnFlujo() const { return false; }
};

// Whether a statement may change the schema (CREATE, DROP, ALTER, RENAME,
// TRUNCATE): providers drop the statements they keep prepared when one runs.
inline bool cambiaEsquema(const QString& sql)
{
    const QStringView t = QStringView(sql).trimmed();
    for (const char* p : {"CREATE", "DROP", "ALTER", "RENAME", "TRUNCATE"})
        if (t.startsWith(QLatin1String(p), Qt::CaseInsensitive)) return true;
    return false;
}

// Maps a driver's diagnostic to the classic number callers branch on.
int32_t numeroClasico(const Diagnostico& d, Motor motor);
Error errorDe(const Diagnostico& d, Motor motor, const QString& origen);

// Providers.
std::unique_ptr<Enlace> abreSqlite(const QString& fichero, bool soloLectura, int tiempoComando);
std::unique_ptr<Enlace> abreOdbc(const QString& cadenaOdbc, int tiempoConexion, int tiempoComando,
                                 const QString& fuenteDatos);
// `cadena` in the ODBC form the engine writes (Server, Port, Database, Uid,
// Pwd, Stmt, READ_TIMEOUT, WRITE_TIMEOUT, CONN_TIMEOUT); `usuario` and
// `clave`, when given, win over the string's.
std::unique_ptr<Enlace> abreMariaDb(const QString& cadena, const QString& usuario, const QString& clave,
                                    int tiempoConexion, int tiempoComando, const QString& fuenteDatos);

}  // namespace ado::detalle
