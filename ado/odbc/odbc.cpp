// The ODBC provider: the ODBC 3 C API, wide-character entry points (the
// same code builds against unixODBC and the system driver manager on
// Windows; SQLWCHAR is UTF-16 on both, like QString).
//
// Driver quirks hidden here:
// - MariaDB/MySQL ignore SQL_ATTR_QUERY_TIMEOUT (01S02, then run on): the
//   session's max_statement_time (MariaDB) or max_execution_time (MySQL)
//   carries the time-out instead; its error 1969 (HY018) / 3024 is a time-out.
// - MariaDB ignores SQL_ATTR_LOGIN_TIMEOUT against a silent host: CONN_TIMEOUT
//   goes into its connection string as well.
// - FreeTDS honours SQL_ATTR_LOGIN_TIMEOUT and waits for ever without one, so
//   a login time-out is always set. With its default TDS version ("auto") it
//   still waits for ever on a listener that accepts and never answers (a
//   frozen server); with a version named it honours the login time-out, so
//   TDS_Version=7.4 goes into its string unless the caller names one (a
//   server that speaks an older 7.x answers with its own version).
// - A frozen MariaDB/MySQL server: the driver's READ_TIMEOUT and WRITE_TIMEOUT
//   (seconds) bound every wait on the socket (see esperaLectura). The driver
//   reports an expired read as a lost connection (08S01, native 2013) and
//   drops the link; a 2013 that comes after the read time-out has run out is
//   the time-out error here, and the link answers "connection lost" from then
//   on. The session's statement time-out is kept below the read time-out
//   (raising CommandTimeout after opening cannot make the client wait longer
//   than the read time-out fixed when it opened), so that a live server
//   always ends a slow statement itself and the session survives.
// - Every MariaDB/MySQL session runs with NO_BACKSLASH_ESCAPES added to its
//   sql_mode, set right after connecting (so on every open and reopen): a
//   string literal with its quotes doubled is then exact whatever the
//   server's global mode, and a backslash is an ordinary character. An open
//   whose session refuses it fails.

#include "../src/proveedor.h"

#ifdef _WIN32
#include <windows.h>
#endif
#include <sql.h>
#include <sqlext.h>

#include <QDateTime>
#include <QTimeZone>

#include <atomic>
#include <chrono>
#include <mutex>
#include <set>
#include <unordered_map>

namespace ado::detalle {
namespace {

const QString origenOdbc = QStringLiteral("ODBC");

SQLWCHAR* w(const QString& s) { return reinterpret_cast<SQLWCHAR*>(const_cast<char16_t*>(reinterpret_cast<const char16_t*>(s.utf16()))); }
QString q(const SQLWCHAR* p, qsizetype n = -1)
{
    if (n < 0) {
        n = 0;
        while (p[n]) ++n;
    }
    return QString::fromUtf16(reinterpret_cast<const char16_t*>(p), n);
}

// One environment for the process, made on first use.
SQLHENV entorno()
{
    static SQLHENV env = [] {
        SQLHENV e = SQL_NULL_HENV;
        SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &e);
        SQLSetEnvAttr(e, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
        return e;
    }();
    return env;
}

// MariaDB's ODBC driver starts its messages with its own version and the
// server's ("[ma-3.1.15][10.11.6-MariaDB]Duplicate entry..."): dropped, so the
// message is the server's, as the native provider gives it.
QString sinPrefijoMariaDb(QString m)
{
    if (!m.startsWith(QLatin1String("[ma-"))) return m;
    qsizetype fin = m.indexOf(']');
    if (fin > 0 && fin + 1 < m.size() && m[fin + 1] == '[') {
        const qsizetype otro = m.indexOf(']', fin + 1);
        if (otro > 0) fin = otro;
    }
    return fin > 0 ? m.mid(fin + 1) : m;
}

std::vector<Diagnostico> diagnosticos(SQLSMALLINT tipo, SQLHANDLE h)
{
    std::vector<Diagnostico> r;
    for (SQLSMALLINT i = 1;; ++i) {
        SQLWCHAR estado[6] = {};
        SQLINTEGER nativo = 0;
        SQLWCHAR msg[1024];
        SQLSMALLINT largo = 0;
        const SQLRETURN rc = SQLGetDiagRecW(tipo, h, i, estado, &nativo, msg, SQLSMALLINT(std::size(msg)), &largo);
        if (!SQL_SUCCEEDED(rc)) break;
        r.push_back({q(estado, 5), nativo, sinPrefijoMariaDb(q(msg, std::min<qsizetype>(largo, qsizetype(std::size(msg)) - 1)))});
    }
    return r;
}


class EnlaceOdbc;

class CursorOdbc final : public Cursor {
public:
    CursorOdbc(EnlaceOdbc* e, SQLHSTMT s, int64_t afectados);
    ~CursorOdbc() override { suelta(); }
    const std::vector<Columna>& columnas() const override { return cols_; }
    bool siguiente(std::vector<Variant>& fila) override;
    int64_t filasAfectadas() const override { return afectados_; }
    void suelta();

    std::vector<Columna> cols_;
    std::vector<SQLSMALLINT> tiposSql_;

private:
    Variant lee(SQLUSMALLINT i);
    EnlaceOdbc* e_;
    SQLHSTMT s_;
    int64_t afectados_;
    bool fin_ = false;
    std::vector<char> buf_;
};

class EnlaceOdbc final : public Enlace {
public:
    EnlaceOdbc(const QString& cadena, int tiempoConexion, int tiempoComando, const QString& fuente)
        : fuente_(fuente)
    {
        if (SQLAllocHandle(SQL_HANDLE_DBC, entorno(), &dbc_) != SQL_SUCCESS)
            throw Error(errores::conexionPerdida, origenOdbc,
                        QStringLiteral("No se pudo preparar la conexión ODBC (¿está instalado el gestor de controladores?)."));
        QString texto = cadena;
        // A login time-out always: FreeTDS would wait for ever on a silent host.
        const int espera = tiempoConexion > 0 ? tiempoConexion : 15;
        SQLSetConnectAttrW(dbc_, SQL_ATTR_LOGIN_TIMEOUT, reinterpret_cast<SQLPOINTER>(SQLULEN(espera)), 0);
        const QString driver = valorDe(cadena, QStringLiteral("Driver"));
        // A key the caller did not give, added to the string.
        auto añade = [&](const char* clave, const QString& valor) {
            if (!valorDe(cadena, QLatin1String(clave)).isEmpty()) return;
            if (!texto.endsWith(';')) texto += ';';
            texto += QLatin1String(clave) + '=' + valor;
        };
        if (driver.contains(QLatin1String("maria"), Qt::CaseInsensitive)
            || driver.contains(QLatin1String("mysql"), Qt::CaseInsensitive)) {
            añade("CONN_TIMEOUT", QString::number(espera));
            bool ok = false;
            lectura_ = valorDe(cadena, QStringLiteral("READ_TIMEOUT")).toInt(&ok);
            if (!ok || lectura_ <= 0) lectura_ = esperaLectura(tiempoComando);
            añade("READ_TIMEOUT", QString::number(lectura_));
            añade("WRITE_TIMEOUT", QString::number(lectura_));
        } else if (driver.contains(QLatin1String("FreeTDS"), Qt::CaseInsensitive)
                   || driver.contains(QLatin1String("tdsodbc"), Qt::CaseInsensitive)) {
            añade("TDS_Version", QStringLiteral("7.4"));
        }
        SQLWCHAR salida[2048];
        SQLSMALLINT largo = 0;
        const SQLRETURN rc = SQLDriverConnectW(dbc_, nullptr, w(texto), SQL_NTS, salida, SQLSMALLINT(std::size(salida)),
                                               &largo, SQL_DRIVER_NOPROMPT);
        if (!SQL_SUCCEEDED(rc)) {
            auto d = diagnosticos(SQL_HANDLE_DBC, dbc_);
            SQLFreeHandle(SQL_HANDLE_DBC, dbc_);
            dbc_ = SQL_NULL_HDBC;
            Diagnostico pri = d.empty() ? Diagnostico{QStringLiteral("08001"), 0,
                                                      QStringLiteral("No se pudo conectar con el origen de datos.")}
                                        : d.front();
            if (pri.sqlState == QLatin1String("IM002"))
                pri.mensaje = QStringLiteral("No se encuentra el controlador ODBC '%1': %2").arg(driver, pri.mensaje);
            Error e = errorDe(pri, Motor::Otro, origenOdbc);
            // A failed login is a failed connection for the callers.
            if (e.Number() != errores::proveedorNoEncontrado)
                throw Error(errores::conexionPerdida, origenOdbc, pri.mensaje, pri.nativo, pri.sqlState);
            throw e;
        }
        conectado_ = true;
        if (rc == SQL_SUCCESS_WITH_INFO) avisos_ = diagnosticos(SQL_HANDLE_DBC, dbc_);
        dbms_ = info(SQL_DBMS_NAME);
        version_ = info(SQL_DBMS_VER);
        servidor_ = info(SQL_SERVER_NAME);
        comilla_ = info(SQL_IDENTIFIER_QUOTE_CHAR).trimmed();
        auto borra = [this](SQLUSMALLINT que) {
            SQLUSMALLINT v = SQL_CB_DELETE;  // when the driver does not say, assume the worst
            SQLGetInfoW(dbc_, que, &v, sizeof(v), nullptr);
            return v == SQL_CB_DELETE;
        };
        borraAlConfirmar_ = borra(SQL_CURSOR_COMMIT_BEHAVIOR);
        borraAlDeshacer_ = borra(SQL_CURSOR_ROLLBACK_BEHAVIOR);
        const QString nombreDriver = info(SQL_DRIVER_NAME);
        if (dbms_.contains(QLatin1String("MariaDB"), Qt::CaseInsensitive)
            || version_.contains(QLatin1String("MariaDB"), Qt::CaseInsensitive))
            motor_ = Motor::MariaDb;
        else if (dbms_.contains(QLatin1String("MySQL"), Qt::CaseInsensitive))
            motor_ = nombreDriver.contains(QLatin1String("maodbc"), Qt::CaseInsensitive)
                             && version_.contains(QLatin1String("-MariaDB"), Qt::CaseInsensitive)
                         ? Motor::MariaDb
                         : Motor::MySql;
        else if (dbms_.contains(QLatin1String("SQL Server"), Qt::CaseInsensitive))
            motor_ = Motor::SqlServer;
        else if (dbms_.contains(QLatin1String("Oracle"), Qt::CaseInsensitive))
            motor_ = Motor::Oracle;
        else if (dbms_.contains(QLatin1String("ACCESS"), Qt::CaseInsensitive) || dbms_.contains(QLatin1String("MDB")))
            motor_ = Motor::Access;
        if (sesionTiempo()) sinEscapesDeBarra();
        fijaTiempoComando(tiempoComando);
    }

    // NO_BACKSLASH_ESCAPES added to the session's sql_mode (what the session
    // already has is kept). Without it quoting would not be exact: the open fails.
    void sinEscapesDeBarra()
    {
        const QString sql = QStringLiteral(
            "SET SESSION sql_mode=CONCAT_WS(',',NULLIF(@@SESSION.sql_mode,''),'NO_BACKSLASH_ESCAPES')");
        SQLHSTMT s = SQL_NULL_HSTMT;
        SQLRETURN rc = SQLAllocHandle(SQL_HANDLE_STMT, dbc_, &s);
        std::vector<Diagnostico> d;
        if (SQL_SUCCEEDED(rc)) {
            rc = SQLExecDirectW(s, w(sql), SQL_NTS);
            if (!SQL_SUCCEEDED(rc)) d = diagnosticos(SQL_HANDLE_STMT, s);
            SQLFreeHandle(SQL_HANDLE_STMT, s);
        } else {
            d = diagnosticos(SQL_HANDLE_DBC, dbc_);
        }
        if (SQL_SUCCEEDED(rc)) return;
        const QString motivo = d.empty() ? QString() : d.front().mensaje;
        SQLDisconnect(dbc_);
        SQLFreeHandle(SQL_HANDLE_DBC, dbc_);
        dbc_ = SQL_NULL_HDBC;
        conectado_ = false;
        throw Error(errores::conexionPerdida, origenOdbc,
                    QStringLiteral("La sesión no admite el modo NO_BACKSLASH_ESCAPES, necesario para escribir "
                                   "los textos sin riesgo: %1").arg(motivo),
                    d.empty() ? 0 : d.front().nativo, d.empty() ? QString() : d.front().sqlState);
    }

    ~EnlaceOdbc() override
    {
        olvidaPreparadas();
        for (CursorOdbc* c : std::set<CursorOdbc*>(vivos_)) c->suelta();
        if (dbc_) {
            if (conectado_) SQLDisconnect(dbc_);
            SQLFreeHandle(SQL_HANDLE_DBC, dbc_);
        }
    }

    static QString valorDe(const QString& cadena, const QString& clave)
    {
        for (const QString& p : cadena.split(';')) {
            const qsizetype i = p.indexOf('=');
            if (i > 0 && p.left(i).trimmed().compare(clave, Qt::CaseInsensitive) == 0) {
                QString v = p.mid(i + 1).trimmed();
                if (v.startsWith('{') && v.endsWith('}')) v = v.mid(1, v.size() - 2);
                return v;
            }
        }
        return {};
    }

    QString info(SQLUSMALLINT que)
    {
        SQLWCHAR b[512] = {};
        SQLSMALLINT largo = 0;
        if (!SQL_SUCCEEDED(SQLGetInfoW(dbc_, que, b, sizeof(b), &largo))) return {};
        return q(b, std::min<qsizetype>(largo / 2, qsizetype(std::size(b)) - 1));
    }

    Motor motor() const override { return motor_; }

    // A call that may wait on the server starts here: the clock of the read
    // time-out, and the refusal of a link the driver already dropped.
    void empieza()
    {
        if (caida_)
            throw Error(errores::conexionPerdida, origenOdbc,
                        QStringLiteral("La conexión se cerró al agotarse el tiempo de espera de %1 s sin respuesta "
                                       "del servidor; hay que volver a conectar.").arg(lectura_),
                        2013, QStringLiteral("08S01"));
        inicio_ = std::chrono::steady_clock::now();
    }

    // Whether a lost link is the driver's read time-out: the call waited the
    // whole read time-out (a second of slack) before the driver gave up.
    bool esperaAgotada(const Diagnostico& d) const
    {
        if (lectura_ <= 0 || d.nativo != 2013) return false;
        const auto transcurrido = std::chrono::steady_clock::now() - inicio_;
        return transcurrido >= std::chrono::seconds(lectura_) - std::chrono::seconds(1);
    }

    [[noreturn]] void falla(SQLSMALLINT tipo, SQLHANDLE h, SQLHSTMT liberar = SQL_NULL_HSTMT)
    {
        auto d = diagnosticos(tipo, h);
        if (liberar) {
            actual_ = SQL_NULL_HSTMT;
            olvida(liberar);
            SQLFreeHandle(SQL_HANDLE_STMT, liberar);
        }
        Diagnostico pri = d.empty() ? Diagnostico{QStringLiteral("HY000"), 0, QStringLiteral("Error ODBC sin diagnóstico.")}
                                    : d.front();
        // The driver's first record is not always the cause: prefer a time-out
        // or a link failure if any record says so.
        for (const auto& x : d)
            if (numeroClasico(x, motor_) == errores::tiempoAgotado || numeroClasico(x, motor_) == errores::conexionPerdida) {
                pri = x;
                break;
            }
        if (cancelado_ && numeroClasico(pri, motor_) != errores::conexionPerdida)
            pri.mensaje = QStringLiteral("Operación cancelada. ") + pri.mensaje;
        if (sesionTiempo() && esperaAgotada(pri)) {
            caida_ = true;
            throw Error(errores::tiempoAgotado, origenOdbc,
                        QStringLiteral("Tiempo de espera agotado: el servidor no respondió en %1 s. %2")
                            .arg(lectura_)
                            .arg(pri.mensaje),
                        pri.nativo, QStringLiteral("HYT00"));
        }
        throw errorDe(pri, motor_, origenOdbc);
    }

    void apuntaAvisos(SQLSMALLINT tipo, SQLHANDLE h)
    {
        for (auto& d : diagnosticos(tipo, h))
            if (d.sqlState != QLatin1String("01004") && d.sqlState != QLatin1String("01S02")) avisos_.push_back(d);
    }

    struct Enlazados {
        // Buffers must not move until the statement has run.
        std::vector<QString> textos;
        std::vector<QByteArray> bytes;
        std::vector<SQL_TIMESTAMP_STRUCT> fechas;
        std::vector<int64_t> enteros;
        std::vector<double> dobles;
        std::vector<SQLLEN> indicadores;
    };

    void enlaza(SQLHSTMT s, const std::vector<Variant>& ps, Enlazados& e)
    {
        e.textos.reserve(ps.size());
        e.bytes.reserve(ps.size());
        e.fechas.reserve(ps.size());
        e.enteros.reserve(ps.size());
        e.dobles.reserve(ps.size());
        e.indicadores.reserve(ps.size());
        using T = Variant::Tipo;
        for (size_t k = 0; k < ps.size(); ++k) {
            const Variant& v = ps[k];
            const auto n = SQLUSMALLINT(k + 1);
            SQLRETURN rc = SQL_SUCCESS;
            switch (v.tipo()) {
            case T::Empty: case T::Null:
                e.indicadores.push_back(SQL_NULL_DATA);
                rc = SQLBindParameter(s, n, SQL_PARAM_INPUT, SQL_C_CHAR, SQL_VARCHAR, 1, 0, nullptr, 0, &e.indicadores.back());
                break;
            case T::Booleano: case T::Entero16: case T::Entero32: case T::Entero64:
                e.enteros.push_back(v.tipo() == T::Booleano ? (v.aBooleano() ? 1 : 0) : v.aEntero64());
                e.indicadores.push_back(0);
                rc = SQLBindParameter(s, n, SQL_PARAM_INPUT, SQL_C_SBIGINT, SQL_BIGINT, 19, 0, &e.enteros.back(), 0,
                                      &e.indicadores.back());
                break;
            case T::Simple: case T::Doble:
                e.dobles.push_back(v.aDoble());
                e.indicadores.push_back(0);
                rc = SQLBindParameter(s, n, SQL_PARAM_INPUT, SQL_C_DOUBLE, SQL_DOUBLE, 15, 0, &e.dobles.back(), 0,
                                      &e.indicadores.back());
                break;
            case T::Moneda: case T::Decimal: {
                QString t = v.tipo() == T::Moneda ? QString::number(double(v.aMonedaDiezMilesimas()) / 10000.0, 'f', 4)
                                                  : v.aTexto();
                const qsizetype punto = t.indexOf('.');
                const int escala = punto < 0 ? 0 : int(t.size() - punto - 1);
                e.textos.push_back(t);
                e.indicadores.push_back(SQLLEN(t.size() * 2));
                rc = SQLBindParameter(s, n, SQL_PARAM_INPUT, SQL_C_WCHAR, SQL_DECIMAL, SQLULEN(std::max<qsizetype>(t.size(), 1)),
                                      SQLSMALLINT(escala), w(e.textos.back()), SQLLEN(t.size() * 2), &e.indicadores.back());
                break;
            }
            case T::Fecha: {
                const QDateTime f = v.aFecha();
                SQL_TIMESTAMP_STRUCT ts{};
                ts.year = SQLSMALLINT(f.date().year());
                ts.month = SQLUSMALLINT(f.date().month());
                ts.day = SQLUSMALLINT(f.date().day());
                ts.hour = SQLUSMALLINT(f.time().hour());
                ts.minute = SQLUSMALLINT(f.time().minute());
                ts.second = SQLUSMALLINT(f.time().second());
                ts.fraction = SQLUINTEGER(f.time().msec()) * 1000000u;
                e.fechas.push_back(ts);
                e.indicadores.push_back(sizeof(ts));
                rc = SQLBindParameter(s, n, SQL_PARAM_INPUT, SQL_C_TYPE_TIMESTAMP, SQL_TYPE_TIMESTAMP, 23,
                                      ts.fraction ? 3 : 0, &e.fechas.back(), sizeof(ts), &e.indicadores.back());
                break;
            }
            case T::Texto: {
                e.textos.push_back(v.aTexto());
                const QString& t = e.textos.back();
                e.indicadores.push_back(SQLLEN(t.size() * 2));
                rc = SQLBindParameter(s, n, SQL_PARAM_INPUT, SQL_C_WCHAR, t.size() > 4000 ? SQL_WLONGVARCHAR : SQL_WVARCHAR,
                                      SQLULEN(std::max<qsizetype>(t.size(), 1)), 0, w(t), SQLLEN(t.size() * 2),
                                      &e.indicadores.back());
                break;
            }
            case T::Bytes: {
                e.bytes.push_back(v.aBytes());
                QByteArray& b = e.bytes.back();
                e.indicadores.push_back(SQLLEN(b.size()));
                rc = SQLBindParameter(s, n, SQL_PARAM_INPUT, SQL_C_BINARY, b.size() > 8000 ? SQL_LONGVARBINARY : SQL_VARBINARY,
                                      SQLULEN(std::max<qsizetype>(b.size(), 1)), 0, b.data(), SQLLEN(b.size()),
                                      &e.indicadores.back());
                break;
            }
            }
            if (!SQL_SUCCEEDED(rc)) falla(SQL_HANDLE_STMT, s, s);
        }
    }

    SQLHSTMT nuevaSentencia()
    {
        SQLHSTMT s = SQL_NULL_HSTMT;
        if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_STMT, dbc_, &s))) falla(SQL_HANDLE_DBC, dbc_);
        // "No time-out" still has the client's bound (FreeTDS times the
        // statement on the client).
        if (!sesionTiempo())
            SQLSetStmtAttrW(s, SQL_ATTR_QUERY_TIMEOUT,
                            reinterpret_cast<SQLPOINTER>(SQLULEN(tiempo_ > 0 ? tiempo_ : kEsperaSinLimite)), 0);
        return s;
    }

    std::unique_ptr<Cursor> ejecuta(const QString& sql, const std::vector<Variant>& parametros) override
    {
        empieza();
        cancelado_ = false;
        if (parametros.empty()) {
            if (cambiaEsquema(sql)) olvidaPreparadas();
        } else {
            return ejecutaPreparada(sql, parametros);
        }
        SQLHSTMT s = nuevaSentencia();
        actual_ = s;
        SQLRETURN rc = SQLExecDirectW(s, w(sql), SQL_NTS);
        if (rc == SQL_ERROR || rc == SQL_INVALID_HANDLE) falla(SQL_HANDLE_STMT, s, s);
        if (rc == SQL_SUCCESS_WITH_INFO) apuntaAvisos(SQL_HANDLE_STMT, s);
        return resultados(s, rc);
    }

    // A parameterised statement is prepared once per text and kept while it
    // gives no rows (an Update's INSERT or UPDATE, run once per row): each
    // later call only binds and executes, with no new handle and, on a
    // server that prepares, no new round trip to prepare it.
    std::unique_ptr<Cursor> ejecutaPreparada(const QString& sql, const std::vector<Variant>& parametros)
    {
        SQLHSTMT s = SQL_NULL_HSTMT;
        bool guardada = false;
        if (auto it = preparadas_.find(sql); it != preparadas_.end()) {
            s = it->second;
            guardada = true;
        } else {
            s = nuevaSentencia();
            actual_ = s;
            const SQLRETURN rc = SQLPrepareW(s, w(sql), SQL_NTS);
            if (!SQL_SUCCEEDED(rc)) falla(SQL_HANDLE_STMT, s, s);
            if (rc == SQL_SUCCESS_WITH_INFO) apuntaAvisos(SQL_HANDLE_STMT, s);
        }
        Enlazados e;
        enlaza(s, parametros, e);  // a failure frees the statement and forgets it
        actual_ = s;
        const SQLRETURN rc = SQLExecute(s);
        if (rc == SQL_ERROR || rc == SQL_INVALID_HANDLE) falla(SQL_HANDLE_STMT, s, s);
        if (rc == SQL_SUCCESS_WITH_INFO) apuntaAvisos(SQL_HANDLE_STMT, s);
        SQLSMALLINT ncols = 0;
        if (rc != SQL_NO_DATA) SQLNumResultCols(s, &ncols);
        if (ncols > 0 || (!guardada && preparadas_.size() >= kMaxPreparadas)) {
            if (guardada) olvida(s);
            return resultados(s, rc);  // the statement goes with its cursor
        }
        SQLLEN n = 0;
        const int64_t afectados = rc != SQL_NO_DATA && SQL_SUCCEEDED(SQLRowCount(s, &n)) && n > 0 ? int64_t(n) : 0;
        const SQLRETURN mas = SQLMoreResults(s);
        if (mas != SQL_NO_DATA) {
            // More than one result: not a single INSERT or UPDATE, not kept.
            if (mas == SQL_ERROR) falla(SQL_HANDLE_STMT, s, s);
            if (mas == SQL_SUCCESS_WITH_INFO) apuntaAvisos(SQL_HANDLE_STMT, s);
            if (guardada) olvida(s);
            return resultados(s, mas, afectados);
        }
        // The statement stays prepared; its parameters are bound again on
        // each call, before it executes.
        SQLFreeStmt(s, SQL_CLOSE);
        actual_ = SQL_NULL_HSTMT;
        if (!guardada) preparadas_.emplace(sql, s);
        return std::make_unique<CursorOdbc>(this, SQLHSTMT(SQL_NULL_HSTMT), afectados);
    }

    // Removes `s` from the kept statements (it is not freed here).
    void olvida(SQLHSTMT s)
    {
        for (auto it = preparadas_.begin(); it != preparadas_.end(); ++it)
            if (it->second == s) {
                preparadas_.erase(it);
                return;
            }
    }

    void olvidaPreparadas()
    {
        for (auto& [texto, s] : preparadas_) {
            if (actual_.load() == s) actual_ = SQL_NULL_HSTMT;
            SQLFreeHandle(SQL_HANDLE_STMT, s);
        }
        preparadas_.clear();
    }

    // The results of an executed statement: a cursor over the first result
    // set that has columns (it takes `s`), or the rows affected (`s` freed).
    std::unique_ptr<Cursor> resultados(SQLHSTMT s, SQLRETURN rc, int64_t afectados = 0)
    {
        for (;;) {
            SQLSMALLINT ncols = 0;
            if (rc != SQL_NO_DATA) SQLNumResultCols(s, &ncols);
            if (ncols > 0) {
                auto c = std::make_unique<CursorOdbc>(this, s, -1);
                describe(*c, s, ncols);
                return c;
            }
            SQLLEN n = 0;
            if (rc != SQL_NO_DATA && SQL_SUCCEEDED(SQLRowCount(s, &n)) && n > 0) afectados += n;
            rc = SQLMoreResults(s);
            if (rc == SQL_NO_DATA) break;
            if (rc == SQL_ERROR) falla(SQL_HANDLE_STMT, s, s);
            if (rc == SQL_SUCCESS_WITH_INFO) apuntaAvisos(SQL_HANDLE_STMT, s);
        }
        actual_ = SQL_NULL_HSTMT;
        SQLFreeHandle(SQL_HANDLE_STMT, s);
        return std::make_unique<CursorOdbc>(this, SQLHSTMT(SQL_NULL_HSTMT), afectados);
    }

    int tipoClasico(SQLSMALLINT t, bool sinSigno, const QString& nombreTipo) const
    {
        const bool estrecho = motor_ == Motor::MariaDb || motor_ == Motor::MySql;  // the classic driver was ANSI
        const QString nt = nombreTipo.toLower();
        switch (t) {
        case SQL_SMALLINT: return adSmallInt;
        case SQL_INTEGER: return adInteger;
        case SQL_BIGINT: return adBigInt;
        case SQL_TINYINT: return sinSigno ? adUnsignedTinyInt : adTinyInt;
        case SQL_BIT: return adBoolean;
        case SQL_REAL: return adSingle;
        case SQL_FLOAT: case SQL_DOUBLE: return adDouble;
        case SQL_DECIMAL: case SQL_NUMERIC:
            return nt.contains(QLatin1String("money")) ? adCurrency : adNumeric;
        case SQL_TYPE_DATE: case SQL_DATE: return adDBDate;
        case SQL_TYPE_TIME: case SQL_TIME: return adDBTime;
        case SQL_TYPE_TIMESTAMP: case SQL_TIMESTAMP: return adDBTimeStamp;
        case SQL_CHAR: return adChar;
        case SQL_VARCHAR: return adVarChar;
        case SQL_LONGVARCHAR: return adLongVarChar;
        case SQL_WCHAR: return estrecho ? adChar : adWChar;
        case SQL_WVARCHAR: return estrecho ? adVarChar : adVarWChar;
        case SQL_WLONGVARCHAR: return estrecho ? adLongVarChar : adLongVarWChar;
        case SQL_BINARY: return adBinary;
        case SQL_VARBINARY: return adVarBinary;
        case SQL_LONGVARBINARY: return adLongVarBinary;
        case SQL_GUID: return adGUID;
        default: return adVarChar;
        }
    }

    void describe(CursorOdbc& c, SQLHSTMT s, SQLSMALLINT ncols)
    {
        c.cols_.resize(size_t(ncols));
        c.tiposSql_.resize(size_t(ncols));
        for (SQLUSMALLINT i = 1; i <= SQLUSMALLINT(ncols); ++i) {
            SQLWCHAR nombre[256] = {};
            SQLSMALLINT largo = 0, tipo = 0, decimales = 0, nulos = 0;
            SQLULEN tam = 0;
            SQLDescribeColW(s, i, nombre, SQLSMALLINT(std::size(nombre)), &largo, &tipo, &tam, &decimales, &nulos);
            Columna& col = c.cols_[i - 1];
            col.nombre = q(nombre, std::min<qsizetype>(largo, 255));
            SQLLEN sinSigno = 0, autoinc = 0;
            SQLColAttributeW(s, i, SQL_DESC_UNSIGNED, nullptr, 0, nullptr, &sinSigno);
            SQLColAttributeW(s, i, SQL_DESC_AUTO_UNIQUE_VALUE, nullptr, 0, nullptr, &autoinc);
            auto texto = [&](SQLUSMALLINT campo) {
                SQLWCHAR b[256] = {};
                SQLSMALLINT l = 0;
                if (!SQL_SUCCEEDED(SQLColAttributeW(s, i, campo, b, sizeof(b), &l, nullptr))) return QString();
                return q(b, std::min<qsizetype>(l / 2, 255));
            };
            const QString nombreTipo = texto(SQL_DESC_TYPE_NAME);
            col.tabla = texto(SQL_DESC_BASE_TABLE_NAME);
            col.columnaBase = texto(SQL_DESC_BASE_COLUMN_NAME);
            col.tipo = tipoClasico(tipo, sinSigno == SQL_TRUE, nombreTipo);
            col.autoIncremento = autoinc == SQL_TRUE;
            col.admiteNulos = nulos != SQL_NO_NULLS;
            c.tiposSql_[i - 1] = tipo;
            const bool largoTipo = tipo == SQL_LONGVARCHAR || tipo == SQL_WLONGVARCHAR || tipo == SQL_LONGVARBINARY
                || tam == 0 || tam > 8000;
            col.largo = largoTipo && (col.tipo == adLongVarChar || col.tipo == adLongVarWChar || col.tipo == adLongVarBinary
                                      || col.tipo == adVarChar || col.tipo == adVarBinary || col.tipo == adVarWChar);
            col.tamaño = tam > 2147483647u || tam == 0 ? 2147483647 : int64_t(tam);
            switch (col.tipo) {
            case adSmallInt: col.precision = 5; col.tamaño = 2; break;
            case adInteger: col.precision = 10; col.tamaño = 4; break;
            case adBigInt: col.precision = 19; col.tamaño = 8; break;
            case adTinyInt: case adUnsignedTinyInt: col.precision = 3; col.tamaño = 1; break;
            case adBoolean: col.tamaño = 2; break;
            case adSingle: col.precision = 7; col.tamaño = 4; break;
            case adDouble: col.precision = 15; col.tamaño = 8; break;
            case adNumeric: case adCurrency: col.precision = int(tam); col.escala = decimales; col.tamaño = 19; break;
            case adDBTimeStamp: col.precision = 19; col.tamaño = 16; break;
            default: break;
            }
        }
    }

    void fijaTiempoComando(int segundos) override
    {
        tiempo_ = segundos;
        if (!sesionTiempo()) {
            olvidaPreparadas();  // they carry the old statement attribute
            return;
        }
        if (caida_) return;
        // The server must answer before the client stops listening: its
        // statement time-out stays the read time-out's margin below it.
        const int tope = lectura_ > kMargenLectura ? lectura_ - kMargenLectura : std::max(1, lectura_ / 2);
        if (lectura_ > 0 && (segundos == 0 || segundos > tope)) segundos = tope;
        // The session variable carries the time-out; a refusal is not an error.
        const QString sql = motor_ == Motor::MariaDb
                                ? QStringLiteral("SET SESSION max_statement_time=%1").arg(segundos)
                                : QStringLiteral("SET SESSION max_execution_time=%1").arg(qint64(segundos) * 1000);
        SQLHSTMT s = SQL_NULL_HSTMT;
        if (SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_STMT, dbc_, &s))) {
            SQLExecDirectW(s, w(sql), SQL_NTS);
            SQLFreeHandle(SQL_HANDLE_STMT, s);
        }
    }

    bool sesionTiempo() const { return motor_ == Motor::MariaDb || motor_ == Motor::MySql; }

    std::unique_ptr<Cursor> tablas() override
    {
        empieza();
        SQLHSTMT s = nuevaSentencia();
        actual_ = s;
        const QString tipos = QStringLiteral("TABLE,VIEW");
        SQLRETURN rc = SQLTablesW(s, nullptr, 0, nullptr, 0, w(QStringLiteral("%")), SQL_NTS, w(tipos), SQL_NTS);
        if (!SQL_SUCCEEDED(rc)) falla(SQL_HANDLE_STMT, s, s);
        SQLSMALLINT ncols = 0;
        SQLNumResultCols(s, &ncols);
        auto c = std::make_unique<CursorOdbc>(this, s, -1);
        describe(*c, s, ncols);
        static const char* nombres[] = {"TABLE_CATALOG", "TABLE_SCHEMA", "TABLE_NAME", "TABLE_TYPE", "DESCRIPTION"};
        for (size_t i = 0; i < c->cols_.size() && i < 5; ++i) c->cols_[i].nombre = QLatin1String(nombres[i]);
        return c;
    }

    void completaClaves(std::vector<Columna>& columnas, const QString& tablaDeSql) override
    {
        const QString tabla = asignaTablaBase(columnas, tablaDeSql);
        if (tabla.isEmpty() || caida_) return;
        inicio_ = std::chrono::steady_clock::now();
        SQLHSTMT s = SQL_NULL_HSTMT;
        if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_STMT, dbc_, &s))) return;
        std::set<QString> claves;
        if (SQL_SUCCEEDED(SQLPrimaryKeysW(s, nullptr, 0, nullptr, 0, w(tabla), SQL_NTS))) {
            SQLWCHAR b[256];
            SQLLEN ind = 0;
            while (SQL_SUCCEEDED(SQLFetch(s)))
                if (SQL_SUCCEEDED(SQLGetData(s, 4, SQL_C_WCHAR, b, sizeof(b), &ind)) && ind >= 0)
                    claves.insert(q(b, std::min<qsizetype>(ind / 2, 255)).toLower());
        }
        SQLFreeHandle(SQL_HANDLE_STMT, s);
        for (auto& c : columnas)
            if (c.tabla.compare(tabla, Qt::CaseInsensitive) == 0)
                c.clave = claves.count((c.columnaBase.isEmpty() ? c.nombre : c.columnaBase).toLower()) > 0;
    }

    std::vector<Diagnostico> tomaAvisos() override { return std::exchange(avisos_, {}); }

    void transaccion(Transaccion t) override
    {
        empieza();
        SQLRETURN rc;
        if (t == Transaccion::Empieza) {
            rc = SQLSetConnectAttrW(dbc_, SQL_ATTR_AUTOCOMMIT, reinterpret_cast<SQLPOINTER>(SQLULEN(SQL_AUTOCOMMIT_OFF)),
                                    SQL_IS_UINTEGER);
        } else {
            rc = SQLEndTran(SQL_HANDLE_DBC, dbc_, t == Transaccion::Confirma ? SQL_COMMIT : SQL_ROLLBACK);
            if (t == Transaccion::Confirma ? borraAlConfirmar_ : borraAlDeshacer_) olvidaPreparadas();
            // Back to one statement at a time, whatever the end of the unit did.
            SQLSetConnectAttrW(dbc_, SQL_ATTR_AUTOCOMMIT, reinterpret_cast<SQLPOINTER>(SQLULEN(SQL_AUTOCOMMIT_ON)),
                               SQL_IS_UINTEGER);
        }
        if (!SQL_SUCCEEDED(rc)) {
            const auto d = diagnosticos(SQL_HANDLE_DBC, dbc_);
            throw errorDe(d.empty() ? Diagnostico{QStringLiteral("HY000"), 0, QStringLiteral("Error de transacción")} : d.front(),
                          motor_, origenOdbc);
        }
    }

    void interrumpe() override
    {
        cancelado_ = true;
        if (SQLHSTMT s = actual_.load()) SQLCancel(s);
    }

    QString cita(const QString& id) const override
    {
        if (comilla_.isEmpty()) return id;
        return comilla_ + QString(id).replace(comilla_, comilla_ + comilla_) + comilla_;
    }

    Variant ultimoId() override
    {
        QString sql;
        if (motor_ == Motor::MariaDb || motor_ == Motor::MySql) sql = QStringLiteral("SELECT LAST_INSERT_ID()");
        else if (motor_ == Motor::SqlServer || motor_ == Motor::Access) sql = QStringLiteral("SELECT @@IDENTITY");
        else return {};
        try {
            auto c = ejecuta(sql, {});
            std::vector<Variant> fila;
            if (c->siguiente(fila) && !fila.empty()) return fila[0];
        } catch (const Error&) {
        }
        return {};
    }

    QString propiedad(const QString& nombre) override
    {
        if (nombre.compare(QLatin1String("Data Source"), Qt::CaseInsensitive) == 0)
            return fuente_.isEmpty() ? servidor_ : fuente_;
        if (nombre.compare(QLatin1String("DBMS Name"), Qt::CaseInsensitive) == 0) return dbms_;
        if (nombre.compare(QLatin1String("DBMS Version"), Qt::CaseInsensitive) == 0) return version_;
        return {};
    }

    SQLHDBC dbc_ = SQL_NULL_HDBC;
    bool conectado_ = false;
    Motor motor_ = Motor::Otro;
    QString fuente_, dbms_, version_, servidor_, comilla_;
    int tiempo_ = 0;
    int lectura_ = 0;        // the driver's read/write time-out, seconds; 0: none set here
    bool caida_ = false;     // the driver dropped the link when the read time-out ran out
    std::chrono::steady_clock::time_point inicio_;
    std::vector<Diagnostico> avisos_;
    std::atomic<SQLHSTMT> actual_{SQL_NULL_HSTMT};
    std::atomic<bool> cancelado_{false};
    std::set<CursorOdbc*> vivos_;
    static constexpr size_t kMaxPreparadas = 32;
    std::unordered_map<QString, SQLHSTMT> preparadas_;
    // The driver deletes prepared statements when a transaction ends.
    bool borraAlConfirmar_ = false, borraAlDeshacer_ = false;
};

CursorOdbc::CursorOdbc(EnlaceOdbc* e, SQLHSTMT s, int64_t afectados) : e_(e), s_(s), afectados_(afectados)
{
    if (s_) e_->vivos_.insert(this);
}

void CursorOdbc::suelta()
{
    if (!s_) return;
    if (e_->actual_.load() == s_) e_->actual_ = SQL_NULL_HSTMT;
    SQLFreeHandle(SQL_HANDLE_STMT, s_);
    s_ = SQL_NULL_HSTMT;
    e_->vivos_.erase(this);
}

bool CursorOdbc::siguiente(std::vector<Variant>& fila)
{
    if (!s_ || fin_) return false;
    e_->empieza();
    e_->actual_ = s_;
    const SQLRETURN rc = SQLFetch(s_);
    if (rc == SQL_NO_DATA) {
        fin_ = true;
        SQLFreeStmt(s_, SQL_CLOSE);
        return false;
    }
    if (!SQL_SUCCEEDED(rc)) {
        fin_ = true;
        e_->falla(SQL_HANDLE_STMT, s_);
    }
    fila.resize(cols_.size());
    for (size_t i = 0; i < cols_.size(); ++i) fila[i] = lee(SQLUSMALLINT(i + 1));
    return true;
}

Variant CursorOdbc::lee(SQLUSMALLINT i)
{
    const Columna& col = cols_[i - 1];
    SQLLEN ind = 0;
    auto comprueba = [&](SQLRETURN rc) {
        if (!SQL_SUCCEEDED(rc)) e_->falla(SQL_HANDLE_STMT, s_);
    };
    switch (col.tipo) {
    case adSmallInt: case adTinyInt: case adUnsignedTinyInt: {
        SQLSMALLINT v = 0;
        comprueba(SQLGetData(s_, i, SQL_C_SSHORT, &v, 0, &ind));
        return ind == SQL_NULL_DATA ? Variant::nulo() : Variant(int16_t(v));
    }
    case adInteger: {
        // Read wide: an unsigned INT above 2^31 keeps its value (as a 64-bit integer).
        SQLBIGINT v = 0;
        comprueba(SQLGetData(s_, i, SQL_C_SBIGINT, &v, 0, &ind));
        if (ind == SQL_NULL_DATA) return Variant::nulo();
        return v == int32_t(v) ? Variant(int32_t(v)) : Variant(int64_t(v));
    }
    case adBigInt: {
        SQLBIGINT v = 0;
        comprueba(SQLGetData(s_, i, SQL_C_SBIGINT, &v, 0, &ind));
        return ind == SQL_NULL_DATA ? Variant::nulo() : Variant(int64_t(v));
    }
    case adBoolean: {
        unsigned char v = 0;
        comprueba(SQLGetData(s_, i, SQL_C_BIT, &v, 0, &ind));
        return ind == SQL_NULL_DATA ? Variant::nulo() : Variant(v != 0);
    }
    case adSingle: {
        float v = 0;
        comprueba(SQLGetData(s_, i, SQL_C_FLOAT, &v, 0, &ind));
        return ind == SQL_NULL_DATA ? Variant::nulo() : Variant(v);
    }
    case adDouble: {
        double v = 0;
        comprueba(SQLGetData(s_, i, SQL_C_DOUBLE, &v, 0, &ind));
        return ind == SQL_NULL_DATA ? Variant::nulo() : Variant(v);
    }
    case adDBTimeStamp: case adDBDate: case adDBTime: {
        SQL_TIMESTAMP_STRUCT ts{};
        comprueba(SQLGetData(s_, i, SQL_C_TYPE_TIMESTAMP, &ts, sizeof(ts), &ind));
        if (ind == SQL_NULL_DATA) return Variant::nulo();
        if (col.tipo == adDBTime)
            return Variant(QDateTime(plataforma::diaCeroFechas(), QTime(ts.hour, ts.minute, ts.second), Qt::UTC));
        return Variant(QDateTime(QDate(ts.year, ts.month, ts.day),
                                 QTime(ts.hour, ts.minute, ts.second, int(ts.fraction / 1000000u)), Qt::UTC));
    }
    case adBinary: case adVarBinary: case adLongVarBinary: {
        // Straight into the value, in chunks: the first call tells the total
        // when the driver knows it, and the rest goes in one more call.
        QByteArray r(qsizetype(16384), Qt::Uninitialized);
        qsizetype leidos = 0;
        for (;;) {
            const SQLRETURN rc = SQLGetData(s_, i, SQL_C_BINARY, r.data() + leidos, SQLLEN(r.size() - leidos), &ind);
            if (rc == SQL_NO_DATA) break;
            comprueba(rc);
            if (ind == SQL_NULL_DATA) return Variant::nulo();
            if (rc == SQL_SUCCESS) {
                leidos += qsizetype(ind);
                break;
            }
            const qsizetype trozo = r.size() - leidos;
            const qsizetype total = ind != SQL_NO_TOTAL ? leidos + qsizetype(ind) : 0;
            leidos += trozo;
            r.resize(std::max(total, r.size() * 2));
        }
        r.resize(leidos);
        return Variant(r);
    }
    default: {  // text, decimals, GUIDs: as UTF-16 text, in chunks
        QString r;
        if (buf_.size() < 65536) buf_.resize(65536);
        const qsizetype capacidad = qsizetype(buf_.size() / sizeof(SQLWCHAR));
        for (;;) {
            const SQLRETURN rc = SQLGetData(s_, i, SQL_C_WCHAR, buf_.data(), SQLLEN(buf_.size()), &ind);
            if (rc == SQL_NO_DATA) break;
            comprueba(rc);
            if (ind == SQL_NULL_DATA) return Variant::nulo();
            const auto* p = reinterpret_cast<const SQLWCHAR*>(buf_.data());
            if (rc == SQL_SUCCESS) {
                r += q(p, qsizetype(ind) / qsizetype(sizeof(SQLWCHAR)));
                break;
            }
            r += q(p, capacidad - 1);  // a full buffer ends with its terminator
        }
        if (col.tipo == adNumeric) return Variant::decimal(r);
        if (col.tipo == adCurrency) {
            bool ok = false;
            const double d = r.toDouble(&ok);
            return ok ? Variant::monedaDesdeDoble(d) : Variant(r);
        }
        return Variant(r);
    }
    }
}

}  // namespace

std::unique_ptr<Enlace> abreOdbc(const QString& cadenaOdbc, int tiempoConexion, int tiempoComando, const QString& fuenteDatos)
{
    return std::make_unique<EnlaceOdbc>(cadenaOdbc, tiempoConexion, tiempoComando, fuenteDatos);
}

}  // namespace ado::detalle
