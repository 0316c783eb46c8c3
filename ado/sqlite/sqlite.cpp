// The SQLite provider: the library called directly, so that a server cursor
// really streams (one row in memory at a time) and a 10240-byte block is one
// copy from the page cache.

#include "../src/proveedor.h"

#include <sqlite3.h>

#include <QDateTime>
#include <QRegularExpression>
#include <QTimeZone>

#include <atomic>
#include <chrono>
#include <set>
#include <unordered_map>

namespace ado::detalle {
namespace {

// Source name attached to every Error this provider throws.
const QString origenSqlite = QStringLiteral("SQLite");

// Monotonic milliseconds for the command time-out; steady_clock means a change of the wall clock
// cannot shorten or stretch a wait.
int64_t ahoraMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Maps a SQLite result code to a five-character SQLSTATE for the error's diagnostics.
QString sqlStateDe(int codigo)
{
    // Masking with 0xff drops the extended-code bits, so an extended constraint or busy code still
    // lands on its primary case.
    switch (codigo & 0xff) {
    case SQLITE_CONSTRAINT: return QStringLiteral("23000");
    // An interrupt, whether from the progress handler's deadline or from interrumpe, and a lock
    // wait are all reported as a time-out state.
    case SQLITE_INTERRUPT: case SQLITE_BUSY: case SQLITE_LOCKED: return QStringLiteral("HYT00");
    case SQLITE_ERROR: return QStringLiteral("42000");
    case SQLITE_CANTOPEN: case SQLITE_NOTADB: return QStringLiteral("08001");
    default: return QStringLiteral("HY000");
    }
}

// Column type description built either from a declared type or from a sample value, then copied
// field by field into a Columna.
struct Tipo {
    int tipo = adVarChar;
    int64_t tamaño = 0;
    int precision = 0;
    int escala = 0;
    bool largo = false;
    bool conocido = false;  // from a declared type; otherwise from the first value
};

// The classic type of a declared column type, by SQLite's own affinity
// rules refined with the names the system's DDL uses.
Tipo tipoDeclarado(const char* decl)
{
    Tipo t;
    // An expression column, or a column declared without a type, yields the default with conocido
    // false, so the cursor falls back to the first row's value.
    if (!decl || !*decl) return t;
    t.conocido = true;
    // Upper-cased so every contains and startsWith test below ignores case.
    const QString d = QString::fromUtf8(decl).toUpper();
    // Captures a "(n)" or "(n, m)" size suffix; "DECIMAL(10, 2)" gives n1 = 10 and n2 = 2, and a
    // type with no suffix gives 0 for both.
    static const QRegularExpression reTam(QStringLiteral(R"(\(\s*(\d+)\s*(?:,\s*(\d+)\s*)?\))"));
    const auto m = reTam.match(d);
    const int n1 = m.hasMatch() ? m.captured(1).toInt() : 0;
    const int n2 = m.hasMatch() && !m.captured(2).isEmpty() ? m.captured(2).toInt() : 0;
    auto pon = [&](int tipo, int64_t tam, int prec = 0, int esc = 0, bool largo = false) {
        t.tipo = tipo; t.tamaño = tam; t.precision = prec; t.escala = esc; t.largo = largo;
    };
    // Size reported for long text and binary columns, the int32 maximum.
    const int64_t max = 2147483647;
    // Order matters: BIGINT, SMALLINT and TINYINT are tested before the generic INT, and DATETIME
    // or TIMESTAMP before DATE and TIME, because the later tests would also match them; "SMALLINT"
    // tested after INT would become adInteger.
    if (d.contains(QLatin1String("BIGINT"))) pon(adBigInt, 8, 19);
    else if (d.contains(QLatin1String("SMALLINT"))) pon(adSmallInt, 2, 5);
    else if (d.contains(QLatin1String("TINYINT"))) pon(adUnsignedTinyInt, 1, 3);
    else if (d.startsWith(QLatin1String("BOOL")) || d == QLatin1String("BIT") || d.startsWith(QLatin1String("YESNO")))
        pon(adBoolean, 2);
    else if (d.contains(QLatin1String("INT"))) pon(adInteger, 4, 10);
    else if (d.contains(QLatin1String("DATETIME")) || d.contains(QLatin1String("TIMESTAMP"))) pon(adDBTimeStamp, 16, 19);
    else if (d.contains(QLatin1String("DATE"))) pon(adDBDate, 6, 10);
    else if (d.contains(QLatin1String("TIME"))) pon(adDBTime, 6, 8);
    else if (d.contains(QLatin1String("MONEY")) || d.contains(QLatin1String("CURRENCY"))) pon(adCurrency, 8, 19, 4);
    else if (d.contains(QLatin1String("CHAR")) || d.contains(QLatin1String("CLOB")) || d.contains(QLatin1String("TEXT"))
             || d.contains(QLatin1String("MEMO"))) {
        // A length gives a bounded VarChar only for CHAR-like names; TEXT and CLOB stay long even
        // with one, so "VARCHAR(50)" gives adVarChar of 50, while "TEXT(50)" and a bare "VARCHAR"
        // give adLongVarChar.
        if (n1 > 0 && !d.contains(QLatin1String("TEXT")) && !d.contains(QLatin1String("CLOB")))
            pon(adVarChar, n1);
        else
            pon(adLongVarChar, max, 0, 0, true);
    } else if (d.contains(QLatin1String("BLOB")) || d.contains(QLatin1String("BINARY")) || d.contains(QLatin1String("IMAGE")))
        pon(adLongVarBinary, max, 0, 0, true);
    else if (d.contains(QLatin1String("SINGLE"))) pon(adSingle, 4, 7);
    else if (d.contains(QLatin1String("REAL")) || d.contains(QLatin1String("FLOA")) || d.contains(QLatin1String("DOUB")))
        pon(adDouble, 8, 15);
    else if (d.contains(QLatin1String("DEC")) || d.contains(QLatin1String("NUMERIC"))) pon(adNumeric, 19, n1 ? n1 : 18, n2);
    else pon(adVarChar, 255);
    return t;
}

// Guesses the type from the value of column i in the current row, for columns with no declared
// type; the statement must already be on a row.
Tipo tipoDeValor(sqlite3_stmt* s, int i)
{
    Tipo t;
    switch (sqlite3_column_type(s, i)) {
    case SQLITE_INTEGER: {
        const sqlite3_int64 v = sqlite3_column_int64(s, i);
        // Only this first value decides: 5 gives adInteger but 3000000000 gives adBigInt, and lee
        // still widens a later value that does not fit.
        if (v >= INT32_MIN && v <= INT32_MAX) { t.tipo = adInteger; t.tamaño = 4; t.precision = 10; }
        else { t.tipo = adBigInt; t.tamaño = 8; t.precision = 19; }
        break;
    }
    case SQLITE_FLOAT: t.tipo = adDouble; t.tamaño = 8; t.precision = 15; break;
    case SQLITE_BLOB: t.tipo = adLongVarBinary; t.tamaño = 2147483647; t.largo = true; break;
    // Text, and any other storage class, becomes a 255-character VarChar.
    default: t.tipo = adVarChar; t.tamaño = 255; break;
    }
    return t;
}

// Parses the text forms SQLite keeps dates in; the first pattern that parses wins, and the result
// is labelled UTC so its fields are taken exactly as written.
QDateTime leeFecha(const QString& s)
{
    static const char* formatos[] = {"yyyy-MM-dd HH:mm:ss.zzz", "yyyy-MM-dd HH:mm:ss", "yyyy-MM-ddTHH:mm:ss.zzz",
                                     "yyyy-MM-ddTHH:mm:ss", "yyyy-MM-dd HH:mm", "yyyy-MM-dd"};
    for (const char* f : formatos) {
        QDateTime d = QDateTime::fromString(s, QLatin1String(f));
        if (d.isValid()) {
            d.setTimeSpec(Qt::UTC);
            return d;
        }
    }
    // A bare time of day is placed on the platform's zero day for dates, so time columns still
    // yield a QDateTime.
    const QTime h = QTime::fromString(s, QStringLiteral("HH:mm:ss"));
    if (h.isValid()) return QDateTime(plataforma::diaCeroFechas(), h, Qt::UTC);
    // An invalid QDateTime tells lee to hand the original text back unchanged.
    return {};
}

class EnlaceSqlite;

// Forward-only cursor over one prepared statement; with a null statement it is a rowless result
// that carries only the affected-row count.
class CursorSqlite final : public Cursor {
public:
    CursorSqlite(EnlaceSqlite* e, sqlite3_stmt* s, int64_t afectados);
    ~CursorSqlite() override;
    const std::vector<Columna>& columnas() const override { return cols_; }
    bool siguiente(std::vector<Variant>& fila) override;
    int64_t filasAfectadas() const override { return afectados_; }
    void suelta();  // the link is closing: finalize now

    bool pendiente_ = false;  // a row was stepped to describe the columns and not handed out yet

private:
    void lee(std::vector<Variant>& fila);
    // Owning link; a cursor with a statement registers in the link's vivos_ set, so the link can
    // finalize it before closing the database.
    EnlaceSqlite* e_;
    // Finalized in suelta; null for a rowless result, or once the link has released it.
    sqlite3_stmt* s_;
    // -1 for a cursor that returns rows.
    int64_t afectados_;
    std::vector<Columna> cols_;
    // Set once the statement reports done or fails, so later siguiente calls return false without
    // stepping again.
    bool fin_ = false;
    friend class EnlaceSqlite;
};

// One SQLite connection: runs statements, keeps up to kMaxPreparadas parameterised statements
// prepared, and enforces the command time-out through the progress handler.
class EnlaceSqlite final : public Enlace {
public:
    EnlaceSqlite(const QString& fichero, bool soloLectura, int tiempoComando) : fichero_(fichero)
    {
        // Read-only mode never creates the file; otherwise a missing file is created.
        const int flags = soloLectura ? SQLITE_OPEN_READONLY : (SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
        const int rc = sqlite3_open_v2(fichero.toUtf8().constData(), &db_, flags, nullptr);
        if (rc != SQLITE_OK) {
            // sqlite3_open_v2 leaves db_ null only when it cannot allocate a handle; any other
            // failure still returns a handle that holds the message and must be closed.
            const QString msg = db_ ? QString::fromUtf8(sqlite3_errmsg(db_)) : QStringLiteral("sin memoria");
            sqlite3_close(db_);
            db_ = nullptr;
            throw Error(errores::conexionPerdida, origenSqlite,
                        QStringLiteral("No se puede abrir la base de datos SQLite '%1': %2").arg(fichero, msg), rc,
                        sqlStateDe(rc));
        }
        // The handler runs every 1000 virtual-machine steps; a nonzero return from progreso makes
        // the running statement fail with SQLITE_INTERRUPT.
        sqlite3_progress_handler(db_, 1000, &EnlaceSqlite::progreso, this);
        fijaTiempoComando(tiempoComando);
        // A file that is not a database fails here rather than on the first statement.
        char* err = nullptr;
        // The handle is closed before throwing, because a constructor that throws never reaches
        // the destructor.
        if (sqlite3_exec(db_, "PRAGMA schema_version", nullptr, nullptr, &err) != SQLITE_OK) {
            const QString msg = QString::fromUtf8(err ? err : sqlite3_errmsg(db_));
            const int rc2 = sqlite3_errcode(db_);
            sqlite3_free(err);
            sqlite3_close(db_);
            db_ = nullptr;
            throw Error(errores::conexionPerdida, origenSqlite,
                        QStringLiteral("No se puede abrir la base de datos SQLite '%1': %2").arg(fichero, msg), rc2,
                        sqlStateDe(rc2));
        }
    }
    ~EnlaceSqlite() override
    {
        // Kept statements and live cursors are finalized before the handle is closed.
        olvidaPreparadas();
        // Iterates over a copy because suelta erases each cursor from vivos_.
        for (CursorSqlite* c : std::set<CursorSqlite*>(vivos_)) c->suelta();
        sqlite3_close_v2(db_);
    }

    Motor motor() const override { return Motor::Sqlite; }

    // Builds the Error to throw from a result code and the handle's current message; an interrupt
    // not requested through interrumpe is reported as a time-out of tiempo_ seconds.
    Error error(int rc) const
    {
        Diagnostico d{sqlStateDe(rc), rc, QString::fromUtf8(sqlite3_errmsg(db_))};
        if (rc == SQLITE_INTERRUPT && !interrumpido_)
            d.mensaje = QStringLiteral("Tiempo de espera agotado (%1 s).").arg(tiempo_);
        return errorDe(d, Motor::Sqlite, origenSqlite);
    }

    // Opens the time-out window for one command or one fetch; with tiempo_ = 30, limite_ is set
    // 30000 ms ahead, and 0 means no deadline.
    void arrancaReloj()
    {
        interrumpido_ = false;
        limite_ = tiempo_ > 0 ? ahoraMs() + int64_t(tiempo_) * 1000 : 0;
    }

    // Runs one or more semicolon-separated statements, binding the parameters in order across
    // them; a final statement that returns rows becomes a streaming cursor, otherwise the summed
    // count of changed rows is returned.
    std::unique_ptr<Cursor> ejecuta(const QString& sql, const std::vector<Variant>& parametros) override
    {
        arrancaReloj();
        if (parametros.empty()) {
            // When cambiaEsquema reports that the text changes the schema, every kept statement is
            // finalized first.
            if (cambiaEsquema(sql)) olvidaPreparadas();
        } else if (auto it = preparadas_.find(sql); it != preparadas_.end()) {
            // A parameterised text that was kept on an earlier call reuses its prepared statement
            // instead of being prepared again.
            return ejecutaPreparada(it, parametros);
        }
        // This UTF-8 copy must outlive every prepare, because resto and cola point into it.
        const QByteArray texto = sql.toUtf8();
        const char* resto = texto.constData();
        const char* fin = resto + texto.size();
        int64_t afectados = 0;
        size_t siguienteParametro = 0;
        bool primera = true;
        for (;;) {
            sqlite3_stmt* s = nullptr;
            const char* cola = nullptr;
            // Prepares only the first statement of the remaining text; cola points just past it,
            // at the next statement.
            int rc = sqlite3_prepare_v2(db_, resto, int(fin - resto), &s, &cola);
            if (rc != SQLITE_OK) throw error(rc);
            resto = cola;
            if (!s) {  // blanks or a comment: nothing to run
                // The loop ends when only blanks or a comment remained.
                if (!*resto || resto >= fin) break;
                continue;
            }
            // Values are consumed in order across statements: with three values, "UPDATE a SET
            // x=?; SELECT * FROM b WHERE y=? AND z=?" binds the first to the UPDATE and the other
            // two to the SELECT.
            const int n = sqlite3_bind_parameter_count(s);
            for (int i = 1; i <= n; ++i) {
                // Fewer values than placeholders is an error; the statement is finalized before
                // throwing so that it is not left open.
                if (siguienteParametro >= parametros.size()) {
                    sqlite3_finalize(s);
                    throw Error(errores::argumentoNoValido, origenSqlite,
                                QStringLiteral("Faltan valores para los parámetros de la sentencia."));
                }
                // A statement with rows steps after this call returns: its
                // values are copied.
                enlaza(s, i, parametros[siguienteParametro++], sqlite3_column_count(s) == 0);
            }
            // Only blanks and semicolons after this statement mark it as the last; "SELECT 1;  ;"
            // counts as a single statement.
            bool masSentencias = false;
            for (const char* p = resto; p < fin; ++p)
                if (!isspace(static_cast<unsigned char>(*p)) && *p != ';') { masSentencias = true; break; }
            // Only the last statement can become a cursor; a row-returning statement earlier in
            // the text is stepped through below and its rows are discarded.
            if (sqlite3_column_count(s) > 0 && !masSentencias) {
                // The last statement returns rows: step once to learn the
                // value types of expression columns; the row is kept.
                rc = sqlite3_step(s);
                // The Error is built before finalizing, while the handle still holds this
                // statement's message.
                if (rc != SQLITE_ROW && rc != SQLITE_DONE) {
                    const Error e = error(rc);
                    sqlite3_finalize(s);
                    throw e;
                }
                // The cursor takes ownership of s; -1 marks a result that returns rows and has no
                // affected count.
                auto c = std::make_unique<CursorSqlite>(this, s, -1);
                // Remembers the row already stepped, so the first siguiente hands it out without
                // stepping again.
                c->pendiente_ = rc == SQLITE_ROW;
                c->fin_ = rc == SQLITE_DONE;
                return c;
            }
            // One parameterised statement without rows (an Update's INSERT
            // or UPDATE, run once per row): kept prepared for the next time.
            if (primera && !masSentencias && !parametros.empty() && n == int(parametros.size())
                && preparadas_.size() < kMaxPreparadas) {
                // A statement is kept only when it is the whole text, every value fills a
                // placeholder and the cache has room; the map then owns s, and the values are
                // already bound, so ejecutaPreparada is told not to bind them again.
                auto it = preparadas_.emplace(sql, s).first;
                return ejecutaPreparada(it, parametros, false);
            }
            // From here on, no later statement of this text can be kept.
            primera = false;
            // The rows of a statement that is not the last are drained and dropped.
            while ((rc = sqlite3_step(s)) == SQLITE_ROW) {}
            if (rc != SQLITE_DONE) {
                const Error e = error(rc);
                sqlite3_finalize(s);
                throw e;
            }
            // Only statements that may write add sqlite3_changes, so a SELECT in the middle does
            // not count the previous write a second time.
            if (sqlite3_stmt_readonly(s) == 0) afectados += sqlite3_changes(db_);
            sqlite3_finalize(s);
            if (!masSentencias) break;
        }
        // The null statement makes a rowless cursor that reports only the summed count.
        return std::make_unique<CursorSqlite>(this, nullptr, afectados);
    }

    // Runs a kept statement: binds, steps to the end, resets. A failure
    // drops it, so the next call prepares the text afresh.
    std::unique_ptr<Cursor> ejecutaPreparada(std::unordered_map<QString, sqlite3_stmt*>::iterator it,
                                             const std::vector<Variant>& parametros, bool enlazar = true)
    {
        sqlite3_stmt* s = it->second;
        if (enlazar) {
            // A count mismatch finalizes and drops the kept statement, then throws the same error
            // as the preparing path.
            if (sqlite3_bind_parameter_count(s) != int(parametros.size())) {
                sqlite3_finalize(s);
                preparadas_.erase(it);
                throw Error(errores::argumentoNoValido, origenSqlite,
                            QStringLiteral("Faltan valores para los parámetros de la sentencia."));
            }
            // enSitio is true because the statement runs to its end inside this call, so a blob
            // can point at the caller's buffer.
            for (size_t i = 0; i < parametros.size(); ++i) enlaza(s, int(i + 1), parametros[i], true);
        }
        int rc;
        while ((rc = sqlite3_step(s)) == SQLITE_ROW) {}
        if (rc != SQLITE_DONE) {
            const Error e = error(rc);
            sqlite3_finalize(s);
            preparadas_.erase(it);
            throw e;
        }
        // A read-only statement reports 0 rather than the count left by an earlier write.
        const int64_t afectados = sqlite3_stmt_readonly(s) == 0 ? sqlite3_changes(db_) : 0;
        // Reset so the next run starts again from the beginning.
        sqlite3_reset(s);
        sqlite3_clear_bindings(s);  // the bound blobs belong to the caller
        return std::make_unique<CursorSqlite>(this, nullptr, afectados);
    }

    // Finalizes every kept statement and empties the map; it runs on a schema change and before
    // the handle closes.
    void olvidaPreparadas()
    {
        for (auto& [texto, s] : preparadas_) sqlite3_finalize(s);
        preparadas_.clear();
    }

    // `enSitio`: the statement runs to its end before the caller's values go,
    // so a blob is bound without a copy.
    void enlaza(sqlite3_stmt* s, int i, const Variant& v, bool enSitio)
    {
        using T = Variant::Tipo;
        switch (v.tipo()) {
        // Empty and Null both bind SQL NULL.
        case T::Empty: case T::Null: sqlite3_bind_null(s, i); break;
        // Booleans are stored as 0 or 1, which lee turns back into a bool when the column's type
        // is adBoolean.
        case T::Booleano: sqlite3_bind_int(s, i, v.aBooleano() ? 1 : 0); break;
        case T::Entero16: case T::Entero32: case T::Entero64: sqlite3_bind_int64(s, i, v.aEntero64()); break;
        case T::Simple: case T::Doble: sqlite3_bind_double(s, i, v.aDoble()); break;
        // Currency is held in ten-thousandths, so 12345 is bound as 1.2345.
        case T::Moneda: sqlite3_bind_double(s, i, double(v.aMonedaDiezMilesimas()) / 10000.0); break;
        // Decimals are bound as text, keeping digits that a double would lose; lee reads text in a
        // NUMERIC column back as a decimal.
        case T::Decimal: {
            const QByteArray t = v.aTexto().toUtf8();
            sqlite3_bind_text(s, i, t.constData(), int(t.size()), SQLITE_TRANSIENT);
            break;
        }
        // Dates are written in a form that leeFecha reads back, with milliseconds only when they
        // are nonzero: 12:30:05.250 gives "yyyy-MM-dd 12:30:05.250", and 12:30:05 gives
        // "yyyy-MM-dd 12:30:05".
        case T::Fecha: {
            const QDateTime f = v.aFecha();
            const QString t = f.time().msec() ? f.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"))
                                              : f.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
            const QByteArray u = t.toUtf8();
            sqlite3_bind_text(s, i, u.constData(), int(u.size()), SQLITE_TRANSIENT);
            break;
        }
        case T::Texto: {
            const QString t = v.aTexto();
            // Bound as UTF-16 straight from the QString's storage; the length is in bytes, two per
            // QChar, and SQLITE_TRANSIENT makes SQLite keep its own copy.
            sqlite3_bind_text16(s, i, t.utf16(), int(t.size() * 2), SQLITE_TRANSIENT);
            break;
        }
        case T::Bytes: {
            // `b` shares the caller's buffer (implicit sharing).
            const QByteArray b = v.aBytes();
            // SQLITE_STATIC needs the buffer to outlive every step; otherwise SQLite copies the
            // bytes.
            sqlite3_bind_blob(s, i, b.constData(), int(b.size()), enSitio ? SQLITE_STATIC : SQLITE_TRANSIENT);
            break;
        }
        }
    }

    // Sets the command time-out in seconds; 0 leaves arrancaReloj with no deadline.
    void fijaTiempoComando(int segundos) override
    {
        tiempo_ = segundos;
        // Waiting on another writer's lock counts against the same time-out.
        sqlite3_busy_timeout(db_, (segundos > 0 ? segundos : kEsperaSinLimite) * 1000);
    }

    // Lists user tables and views from sqlite_master in the shape of a schema rowset, leaving out
    // SQLite's internal sqlite_ tables.
    std::unique_ptr<Cursor> tablas() override
    {
        auto c = ejecuta(QStringLiteral(
                             "SELECT NULL AS TABLE_CATALOG, NULL AS TABLE_SCHEMA, name AS TABLE_NAME, "
                             "CASE type WHEN 'table' THEN 'TABLE' ELSE 'VIEW' END AS TABLE_TYPE, "
                             "NULL AS DESCRIPTION FROM sqlite_master WHERE type IN ('table','view') "
                             "AND name NOT LIKE 'sqlite\\_%' ESCAPE '\\' ORDER BY name"),
                         {});
        auto* cs = static_cast<CursorSqlite*>(c.get());
        // The NULL and CASE columns have no declared type, so every column is set to a
        // 128-character VarChar for a fixed shape.
        for (auto& col : cs->cols_) { col.tipo = adVarChar; col.tamaño = 128; }
        return c;
    }

    // Fills key, nullability and auto-increment flags from the table's metadata, using the
    // column's own table or else the table named by the SQL.
    void completaClaves(std::vector<Columna>& columnas, const QString& tablaDeSql) override
    {
        for (auto& c : columnas) {
            QString tabla = c.tabla.isEmpty() ? tablaDeSql : c.tabla;
            const QString columna = c.columnaBase.isEmpty() ? c.nombre : c.columnaBase;
            if (tabla.isEmpty()) continue;
            const char* tipo = nullptr;
            int noNulo = 0, pk = 0, autoinc = 0;
            // Fails for a name that is not a column of that table, and the entry is then left as
            // it was.
            if (sqlite3_table_column_metadata(db_, nullptr, tabla.toUtf8().constData(), columna.toUtf8().constData(),
                                              &tipo, nullptr, &noNulo, &pk, &autoinc) != SQLITE_OK)
                continue;  // an expression, or a column of another table
            c.tabla = tabla;
            c.columnaBase = columna;
            c.clave = pk != 0;
            c.admiteNulos = noNulo == 0;
            // Only an INTEGER primary key is marked auto-increment, since in SQLite that column
            // aliases the rowid.
            c.autoIncremento = pk && tipo && QString::fromUtf8(tipo).compare(QLatin1String("INTEGER"), Qt::CaseInsensitive) == 0;
        }
    }

    // No informational messages are gathered here, so the list is always empty.
    std::vector<Diagnostico> tomaAvisos() override { return {}; }

    // While a transaction is open its pages stay in memory (up to
    // kCacheTransaccion) rather than spilling to the file: each spill costs
    // syncs of the journal, and takes the lock that keeps readers out before
    // the commit needs it.
    void transaccion(Transaccion t) override
    {
        // Any value other than Empieza or Confirma rolls back.
        const char* sql = t == Transaccion::Empieza ? "BEGIN" : t == Transaccion::Confirma ? "COMMIT" : "ROLLBACK";
        const int rc = sqlite3_exec(db_, sql, nullptr, nullptr, nullptr);
        // A failed BEGIN, COMMIT or ROLLBACK throws before the cache size is changed.
        if (rc != SQLITE_OK)
            throw error(rc);
        sqlite3_exec(db_, t == Transaccion::Empieza ? kCacheTransaccion : kCacheNormal, nullptr, nullptr, nullptr);
    }
    static constexpr const char* kCacheTransaccion = "PRAGMA cache_size=-16384";  // KiB
    static constexpr const char* kCacheNormal = "PRAGMA cache_size=-2000";         // SQLite's default

    // The flag is set before sqlite3_interrupt, so error() reports a cancel rather than a
    // time-out, and progreso keeps stopping work until the next arrancaReloj.
    void interrumpe() override
    {
        interrumpido_ = true;
        sqlite3_interrupt(db_);
    }

    QString cita(const QString& id) const override
    {
        // Doubles any embedded quote: a"b becomes "a""b".
        return '"' + QString(id).replace('"', QStringLiteral("\"\"")) + '"';
    }

    // Returns the last inserted rowid as a 32-bit integer when it fits and as 64-bit otherwise,
    // the same split tipoDeValor uses.
    Variant ultimoId() override
    {
        const sqlite3_int64 v = sqlite3_last_insert_rowid(db_);
        if (v >= INT32_MIN && v <= INT32_MAX) return Variant(int32_t(v));
        return Variant(int64_t(v));
    }

    // Rows are stepped one at a time from the statement instead of being loaded in full.
    bool leeEnFlujo() const override { return true; }

    // Only these three names are answered, compared without case; any other name gives an empty
    // string.
    QString propiedad(const QString& nombre) override
    {
        if (nombre.compare(QLatin1String("Data Source"), Qt::CaseInsensitive) == 0) return fichero_;
        if (nombre.compare(QLatin1String("DBMS Name"), Qt::CaseInsensitive) == 0) return QStringLiteral("SQLite");
        if (nombre.compare(QLatin1String("DBMS Version"), Qt::CaseInsensitive) == 0)
            return QString::fromLatin1(sqlite3_libversion());
        return {};
    }

    // Progress handler: a nonzero return aborts the running statement with SQLITE_INTERRUPT,
    // either after interrumpe or once the deadline set by arrancaReloj has passed.
    static int progreso(void* yo)
    {
        auto* e = static_cast<EnlaceSqlite*>(yo);
        return e->interrumpido_ || (e->limite_ && ahoraMs() > e->limite_) ? 1 : 0;
    }

    sqlite3* db_ = nullptr;
    QString fichero_;
    int tiempo_ = 0;
    // Absolute deadline in steady-clock milliseconds; 0 means none.
    int64_t limite_ = 0;
    // Read by progreso and error, and cleared by arrancaReloj at the start of each command or
    // fetch.
    std::atomic<bool> interrumpido_{false};
    // Cursors that still hold a statement, so the destructor can finalize them before closing the
    // handle.
    std::set<CursorSqlite*> vivos_;
    // Cap on kept statements; once it is reached, a new parameterised text is prepared and
    // finalized on every run.
    static constexpr size_t kMaxPreparadas = 32;
    // Keyed by SQL text; each statement is owned here until olvidaPreparadas runs or a failure
    // erases it.
    std::unordered_map<QString, sqlite3_stmt*> preparadas_;
};

// Describes the columns from the statement; the row stepped in ejecuta, if there is one, supplies
// the types of columns with no declared type.
CursorSqlite::CursorSqlite(EnlaceSqlite* e, sqlite3_stmt* s, int64_t afectados) : e_(e), s_(s), afectados_(afectados)
{
    // A rowless result has no statement and no columns.
    if (!s_) return;
    e_->vivos_.insert(this);
    const int n = sqlite3_column_count(s_);
    cols_.resize(size_t(n));
    for (int i = 0; i < n; ++i) {
        Columna& c = cols_[size_t(i)];
        c.nombre = QString::fromUtf8(sqlite3_column_name(s_, i));
        Tipo t = tipoDeclarado(sqlite3_column_decltype(s_, i));
        // sqlite3_data_count is 0 when the first step returned done, so an empty result keeps the
        // default VarChar for expression columns.
        if (!t.conocido && sqlite3_data_count(s_) > 0) t = tipoDeValor(s_, i);
        c.tipo = t.tipo;
        c.tamaño = t.tamaño;
        c.precision = t.precision;
        c.escala = t.escala;
        c.largo = t.largo;
        // Table and origin names are null for expressions; completaClaves then falls back to the
        // SQL's table and the column's name.
        if (const char* tabla = sqlite3_column_table_name(s_, i)) c.tabla = QString::fromUtf8(tabla);
        if (const char* orig = sqlite3_column_origin_name(s_, i)) c.columnaBase = QString::fromUtf8(orig);
    }
}

// Finalizes the statement unless the link has already done so.
CursorSqlite::~CursorSqlite() { suelta(); }

void CursorSqlite::suelta()
{
    // A second call, after the link or the destructor has finalized the statement, does nothing.
    if (!s_) return;
    sqlite3_finalize(s_);
    s_ = nullptr;
    e_->vivos_.erase(this);
}

// Hands out the row stepped in ejecuta first, then steps one row per call, each step under a fresh
// time-out window.
bool CursorSqlite::siguiente(std::vector<Variant>& fila)
{
    if (!s_ || fin_) return false;
    if (pendiente_) {
        pendiente_ = false;
        lee(fila);
        return true;
    }
    e_->arrancaReloj();
    const int rc = sqlite3_step(s_);
    if (rc == SQLITE_ROW) {
        lee(fila);
        return true;
    }
    // Whether done or failed, the cursor ends here; a failure throws after fin_ is set, so later
    // calls simply return false.
    fin_ = true;
    if (rc != SQLITE_DONE) throw e_->error(rc);
    sqlite3_reset(s_);  // releases the read lock at once
    return false;
}

// Converts the current row into Variants, guided by each column's reported type, because a SQLite
// column can hold values of any storage class.
void CursorSqlite::lee(std::vector<Variant>& fila)
{
    fila.resize(cols_.size());
    for (size_t k = 0; k < cols_.size(); ++k) {
        const int i = int(k);
        const int tipo = cols_[k].tipo;
        Variant& v = fila[k];
        switch (sqlite3_column_type(s_, i)) {
        case SQLITE_NULL: v = Variant::nulo(); break;
        case SQLITE_INTEGER: {
            const sqlite3_int64 n = sqlite3_column_int64(s_, i);
            // Integers follow the column type: 7 in a MONEY column becomes currency of 70000
            // ten-thousandths, 7 in a SMALLINT column becomes int16, and a value outside 16 bits
            // there falls through to int32 or int64.
            if (tipo == adBoolean) v = Variant(n != 0);
            else if (tipo == adCurrency) v = Variant::moneda(n * 10000);
            else if (tipo == adDouble || tipo == adSingle) v = Variant(double(n));
            else if (tipo == adNumeric) v = Variant::decimal(QString::number(n));
            else if (tipo == adSmallInt && n >= INT16_MIN && n <= INT16_MAX) v = Variant(int16_t(n));
            else if (tipo != adBigInt && n >= INT32_MIN && n <= INT32_MAX) v = Variant(int32_t(n));
            else v = Variant(int64_t(n));
            break;
        }
        case SQLITE_FLOAT: {
            const double d = sqlite3_column_double(s_, i);
            // A float in a NUMERIC column is formatted with the column's scale, or with 6 places
            // when the scale is 0, so 1.5 at scale 2 gives "1.50".
            if (tipo == adCurrency) v = Variant::monedaDesdeDoble(d);
            else if (tipo == adSingle) v = Variant(float(d));
            else if (tipo == adNumeric)
                v = Variant::decimal(QString::number(d, 'f', cols_[k].escala > 0 ? cols_[k].escala : 6));
            else v = Variant(d);
            break;
        }
        case SQLITE_TEXT: {
            // Read as UTF-16 so the QString needs no conversion; half the byte count is the
            // character count.
            const auto* p = static_cast<const char16_t*>(sqlite3_column_text16(s_, i));
            const QString t = QString::fromUtf16(p, sqlite3_column_bytes16(s_, i) / 2);
            if (tipo == adDBTimeStamp || tipo == adDBDate || tipo == adDBTime || tipo == adDate) {
                const QDateTime f = leeFecha(t);
                // Text that no date format parses is kept as text instead of being lost.
                v = f.isValid() ? Variant(f) : Variant(t);
            } else if (tipo == adNumeric) {
                v = Variant::decimal(t);
            } else {
                v = Variant(t);
            }
            break;
        }
        case SQLITE_BLOB: {
            const void* p = sqlite3_column_blob(s_, i);
            // The blob is copied because SQLite's pointer is valid only until the next step or
            // reset.
            v = Variant(QByteArray(static_cast<const char*>(p), sqlite3_column_bytes(s_, i)));
            break;
        }
        }
    }
}

}  // namespace

// Opens the database file; the constructor throws an Error when the file cannot be opened or is
// not a database.
std::unique_ptr<Enlace> abreSqlite(const QString& fichero, bool soloLectura, int tiempoComando)
{
    return std::make_unique<EnlaceSqlite>(fichero, soloLectura, tiempoComando);
}

}  // namespace ado::detalle
