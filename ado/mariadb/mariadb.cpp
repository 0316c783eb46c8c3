// The native MariaDB/MySQL provider: MariaDB Connector/C (libmariadb), the
// server's own client library, called directly. The ODBC driver on top of the
// same library sent bound blocks typed as strings and buffered every result
// before the first row; here binary goes as MYSQL_TYPE_BLOB and rows stream.
//
// What it keeps equal to the ODBC path (see odbc/odbc.cpp), because callers
// branch on it:
// - client waits: MYSQL_OPT_CONNECT_TIMEOUT = login time-out, READ/WRITE
//   time-outs = esperaLectura(command time-out) unless the string names its
//   own READ_TIMEOUT; the session's max_statement_time (MariaDB) or
//   max_execution_time (MySQL) kept the margin below the read time-out; a
//   2013 after the whole read time-out is the time-out error and the link
//   then answers "connection lost" at once;
// - NO_BACKSLASH_ESCAPES added to sql_mode right after every connect, utf8mb4;
// - affected rows are the rows found (CLIENT_FOUND_ROWS, as the ODBC strings'
//   Option=3 asks), so an UPDATE that writes the values a row already has
//   still finds its row;
// - the classic type numbers the ODBC driver gave for the same columns, and
//   the error numbers through numeroClasico with the SQLSTATEs it reported
//   for the client's own errors (08S01 for a lost link).
//
// Plain statements go through the text protocol, one round trip, rows read
// with mysql_use_result as they arrive. Statements with parameters (an
// Update's INSERT or UPDATE) are prepared once and kept, parameters bound by
// type; rows they return stream with mysql_stmt_fetch, long values read in
// pieces with mysql_stmt_fetch_column. A result still streaming when the link
// is needed for another statement is read into memory first (the protocol
// carries one result at a time).

#include "../src/proveedor.h"

#include <ado/cadena.h>
#include <plataforma/variant.h>

#include <mysql.h>

#include <QDateTime>
#include <QTimeZone>

#include <atomic>
#include <chrono>
#include <cstring>
#include <deque>
#include <mutex>
#include <set>
#include <unordered_map>

namespace ado::detalle {
namespace {

const QString origenMariaDb = QStringLiteral("MariaDB");

constexpr unsigned kErrPerdida = 2013;   // CR_SERVER_LOST
constexpr unsigned kErrSeFue = 2006;     // CR_SERVER_GONE_ERROR
constexpr unsigned kErrSinPs = 1295;     // ER_UNSUPPORTED_PS
// Binary and text values up to this size are read in one piece; longer ones
// in a second call for the rest, straight into the value.
constexpr unsigned long kTrozo = 65536;
// Parameters longer than this go to the server in pieces (no packet of their size).
constexpr qsizetype kLargoEnTrozos = 1 << 20;

// The client's own errors carry HY000; the ODBC driver reported them with
// the SQLSTATEs below, and callers saw those.
QString estadoCliente(unsigned nativo, const char* estado)
{
    if (nativo == kErrPerdida || nativo == kErrSeFue || nativo == 2055) return QStringLiteral("08S01");
    if (nativo == 2002 || nativo == 2003 || nativo == 2005) return QStringLiteral("08001");
    if (nativo == 1969) return QStringLiteral("HY018");  // the server's statement time-out (70100)
    return QString::fromLatin1(estado);
}

Diagnostico diagnosticoDe(MYSQL* m)
{
    const unsigned n = mysql_errno(m);
    return {estadoCliente(n, mysql_sqlstate(m)), int32_t(n), QString::fromUtf8(mysql_error(m))};
}

Diagnostico diagnosticoDe(MYSQL_STMT* s)
{
    const unsigned n = mysql_stmt_errno(s);
    return {estadoCliente(n, mysql_stmt_sqlstate(s)), int32_t(n), QString::fromUtf8(mysql_stmt_error(s))};
}

// The connection string's keys (any case); the last one given wins, so the
// user and password of Open, added at the end, win over the string's.
struct Datos {
    QByteArray servidor, base, usuario, clave, socket;
    QString inicial;          // Stmt: run after connecting
    unsigned puerto = 3306;
    int lectura = 0;          // READ_TIMEOUT the caller gave; 0: derived
    int escritura = 0;
    int conexion = -1;        // CONN_TIMEOUT the caller gave
};

Datos leeDatos(const QString& cadena, const QString& usuario, const QString& clave)
{
    Datos d;
    auto es = [](const QString& k, std::initializer_list<const char*> nombres) {
        for (const char* n : nombres)
            if (k.compare(QLatin1String(n), Qt::CaseInsensitive) == 0) return true;
        return false;
    };
    auto entero = [](const QString& v, int porDefecto) {
        bool ok = false;
        const int n = v.toInt(&ok);
        return ok && n >= 0 ? n : porDefecto;
    };
    for (const auto& [k, v] : partesCadena(cadena)) {
        if (es(k, {"Server", "Servername", "Host"})) d.servidor = v.toUtf8();
        else if (es(k, {"Port"})) {
            bool ok = false;
            const uint p = v.toUInt(&ok);
            if (ok && p <= 65535) d.puerto = p;
        } else if (es(k, {"Database", "DB"})) d.base = v.toUtf8();
        else if (es(k, {"Uid", "User", "User ID", "Username"})) d.usuario = v.toUtf8();
        else if (es(k, {"Pwd", "Password"})) d.clave = v.toUtf8();
        else if (es(k, {"Socket"})) d.socket = v.toUtf8();
        else if (es(k, {"Stmt", "InitStmt"})) d.inicial = v;
        else if (es(k, {"READ_TIMEOUT", "ReadTimeout"})) d.lectura = entero(v, 0);
        else if (es(k, {"WRITE_TIMEOUT", "WriteTimeout"})) d.escritura = entero(v, 0);
        else if (es(k, {"CONN_TIMEOUT", "ConnectTimeout"})) d.conexion = entero(v, -1);
    }
    if (!usuario.isEmpty()) d.usuario = usuario.toUtf8();
    if (!clave.isEmpty()) d.clave = clave.toUtf8();
    if (d.servidor.isEmpty()) d.servidor = "localhost";
    return d;
}

// A new client session with the layer's options; null (and `error`) when it
// does not connect.
MYSQL* conecta(const Datos& d, int espera, int lectura, int escritura, Diagnostico& error)
{
    MYSQL* m = mysql_init(nullptr);
    if (!m) {
        error = {QStringLiteral("HY001"), 2008, QStringLiteral("Sin memoria para la conexión con el servidor.")};
        return nullptr;
    }
    const unsigned t = unsigned(espera), l = unsigned(lectura), e = unsigned(escritura);
    const my_bool no = 0;
    const unsigned ceroInfile = 0;
    mysql_optionsv(m, MYSQL_OPT_CONNECT_TIMEOUT, &t);
    if (l > 0) mysql_optionsv(m, MYSQL_OPT_READ_TIMEOUT, &l);
    if (e > 0) mysql_optionsv(m, MYSQL_OPT_WRITE_TIMEOUT, &e);
    mysql_optionsv(m, MYSQL_SET_CHARSET_NAME, "utf8mb4");
    mysql_optionsv(m, MYSQL_OPT_RECONNECT, &no);           // a lost session is reported, never silently replaced
    mysql_optionsv(m, MYSQL_OPT_LOCAL_INFILE, &ceroInfile);  // the server cannot ask for client files
    if (!mysql_real_connect(m, d.servidor.constData(), d.usuario.constData(), d.clave.constData(),
                            d.base.isEmpty() ? nullptr : d.base.constData(), d.puerto,
                            d.socket.isEmpty() ? nullptr : d.socket.constData(), CLIENT_FOUND_ROWS)) {
        error = diagnosticoDe(m);
        mysql_close(m);
        return nullptr;
    }
    return m;
}

// How a column's values are read, decided once per result.
enum class Clase { Entero, Real, Simple, Decimal, Fecha, Hora, FechaHora, Bit, Bytes, Texto };

class EnlaceMariaDb;

// What both cursors share: columns, the rows read ahead when the link was
// needed for something else, the link.
class CursorMariaDb : public Cursor {
public:
    CursorMariaDb(EnlaceMariaDb* e, int64_t afectados) : e_(e), afectados_(afectados) {}
    const std::vector<Columna>& columnas() const override { return cols_; }
    int64_t filasAfectadas() const override { return afectados_; }
    bool siguiente(std::vector<Variant>& fila) override;
    // Reads the rest of the result into memory and lets go of the link.
    void almacena();
    // Lets go of the link without reading the rest (the link is going).
    virtual void suelta() = 0;

    std::vector<Columna> cols_;
    std::vector<Clase> clases_;

protected:
    virtual bool lee(std::vector<Variant>& fila) = 0;  // from the wire; false at the end
    virtual void termina() = 0;                          // result done: free it, the link is free again
    EnlaceMariaDb* e_;
    int64_t afectados_;
    bool enCable_ = false;   // rows still on the wire, the link busy with them
    std::deque<std::vector<Variant>> guardadas_;
    friend class EnlaceMariaDb;
};

class CursorTexto final : public CursorMariaDb {
public:
    CursorTexto(EnlaceMariaDb* e, MYSQL_RES* r);
    ~CursorTexto() override;
    void suelta() override;

protected:
    bool lee(std::vector<Variant>& fila) override;
    void termina() override;

private:
    MYSQL_RES* r_;
};

class CursorSentencia final : public CursorMariaDb {
public:
    CursorSentencia(EnlaceMariaDb* e, MYSQL_STMT* s);
    ~CursorSentencia() override;
    void suelta() override;

protected:
    bool lee(std::vector<Variant>& fila) override;
    void termina() override;

private:
    MYSQL_STMT* s_;
    std::vector<MYSQL_BIND> b_;
    struct Hueco {
        int64_t entero = 0;
        double real = 0;
        float simple = 0;
        MYSQL_TIME tiempo{};
        QByteArray bytes;
        unsigned long largo = 0;
        my_bool nulo = 0;
        my_bool error = 0;
    };
    std::vector<Hueco> h_;
};

QDateTime fechaDe(int a, int m, int d, int hh, int mi, int ss, int ms)
{
    const QDate f(a, m, d);
    if (!f.isValid()) return {};  // the server's zero date has no value here
    return QDateTime(f, QTime(hh, mi, ss, ms), Qt::UTC);
}

// A value sent as text (text protocol, or a decimal in either).
Variant deTexto(const char* p, unsigned long n, const Columna& col, Clase c)
{
    if (!p) return Variant::nulo();
    const QByteArray t = QByteArray::fromRawData(p, qsizetype(n));
    switch (c) {
    case Clase::Entero: {
        bool ok = false;
        int64_t v = t.toLongLong(&ok);
        if (!ok) v = int64_t(t.toULongLong(&ok));
        // An unsigned INT above 2^31 keeps its value (as a 64-bit integer).
        if (col.tipo == adInteger) return v == int32_t(v) ? Variant(int32_t(v)) : Variant(v);
        if (col.tipo == adBigInt) return Variant(v);
        return Variant(int16_t(v));
    }
    case Clase::Real: return Variant(t.toDouble());
    case Clase::Simple: return Variant(t.toFloat());
    case Clase::Decimal: return Variant::decimal(QString::fromLatin1(t));
    case Clase::Bit: {
        bool v = false;
        for (char ch : t) v = v || ch != 0;
        return Variant(v);
    }
    case Clase::Fecha: case Clase::FechaHora: {
        // yyyy-mm-dd[ hh:mm:ss[.ffffff]]
        auto num = [&](int desde, int largo) { return t.mid(desde, largo).toInt(); };
        if (t.size() < 10) return Variant::nulo();
        int hh = 0, mi = 0, ss = 0, ms = 0;
        if (t.size() >= 19) {
            hh = num(11, 2);
            mi = num(14, 2);
            ss = num(17, 2);
            if (t.size() > 20) ms = QByteArray(t.mid(20, 3)).leftJustified(3, '0').toInt();
        }
        const QDateTime f = fechaDe(num(0, 4), num(5, 2), num(8, 2), hh, mi, ss, ms);
        return f.isValid() ? Variant(f) : Variant::nulo();
    }
    case Clase::Hora: {
        const QList<QByteArray> partes = t.split(':');
        if (partes.size() < 3) return Variant::nulo();
        return Variant(QDateTime(plataforma::diaCeroFechas(),
                                 QTime(partes[0].toInt() % 24, partes[1].toInt(), int(partes[2].toDouble())), Qt::UTC));
    }
    case Clase::Bytes: return Variant(QByteArray(p, qsizetype(n)));
    case Clase::Texto: return Variant(QString::fromUtf8(p, qsizetype(n)));
    }
    return Variant::nulo();
}

class EnlaceMariaDb final : public Enlace {
public:
    EnlaceMariaDb(const QString& cadena, const QString& usuario, const QString& clave, int tiempoConexion,
                  int tiempoComando, const QString& fuente)
        : datos_(leeDatos(cadena, usuario, clave)), fuente_(fuente)
    {
        espera_ = datos_.conexion >= 0 ? datos_.conexion : (tiempoConexion > 0 ? tiempoConexion : 15);
        if (espera_ == 0) espera_ = 15;
        lectura_ = datos_.lectura > 0 ? datos_.lectura : esperaLectura(tiempoComando);
        const int escritura = datos_.escritura > 0 ? datos_.escritura : lectura_;
        Diagnostico d;
        m_ = conecta(datos_, espera_, lectura_, escritura, d);
        // A failed login is a failed connection for the callers.
        if (!m_) throw Error(errores::conexionPerdida, origenMariaDb, d.mensaje, d.nativo, d.sqlState);
        hilo_ = mysql_thread_id(m_);
        version_ = QString::fromUtf8(mysql_get_server_info(m_));
        motor_ = version_.contains(QLatin1String("MariaDB"), Qt::CaseInsensitive) ? Motor::MariaDb : Motor::MySql;
        dbms_ = motor_ == Motor::MariaDb ? QStringLiteral("MariaDB") : QStringLiteral("MySQL");
        sinEscapesDeBarra();
        if (!datos_.inicial.trimmed().isEmpty()) {
            try {
                ejecuta(datos_.inicial, {});
            } catch (const Error& e) {
                mysql_close(m_);
                m_ = nullptr;
                throw Error(errores::conexionPerdida, origenMariaDb, e.Description(), e.NativeError(), e.SQLState());
            }
        }
        fijaTiempoComando(tiempoComando);
    }

    ~EnlaceMariaDb() override
    {
        for (CursorMariaDb* c : std::set<CursorMariaDb*>(vivos_)) c->suelta();
        olvidaPreparadas();
        if (m_) mysql_close(m_);
    }

    // NO_BACKSLASH_ESCAPES added to the session's sql_mode (what it already
    // has is kept). Without it quoting would not be exact: the open fails.
    void sinEscapesDeBarra()
    {
        static const QByteArray sql =
            "SET SESSION sql_mode=CONCAT_WS(',',NULLIF(@@SESSION.sql_mode,''),'NO_BACKSLASH_ESCAPES')";
        if (mysql_real_query(m_, sql.constData(), sql.size()) == 0) return;
        const Diagnostico d = diagnosticoDe(m_);
        mysql_close(m_);
        m_ = nullptr;
        throw Error(errores::conexionPerdida, origenMariaDb,
                    QStringLiteral("La sesión no admite el modo NO_BACKSLASH_ESCAPES, necesario para escribir "
                                   "los textos sin riesgo: %1").arg(d.mensaje),
                    d.nativo, d.sqlState);
    }

    Motor motor() const override { return motor_; }

    // A call that may wait on the server starts here: the link must be free
    // (a result still streaming is read into memory, unless it is the one
    // asking), the clock of the read time-out starts, and a link the read
    // time-out already dropped is refused.
    void empieza(CursorMariaDb* propio = nullptr)
    {
        if (caida_)
            throw Error(errores::conexionPerdida, origenMariaDb,
                        QStringLiteral("La conexión se cerró al agotarse el tiempo de espera de %1 s sin respuesta "
                                       "del servidor; hay que volver a conectar.").arg(lectura_),
                        2013, QStringLiteral("08S01"));
        // As the ODBC driver answers once its link is gone.
        if (perdida_)
            throw Error(errores::conexionPerdida, origenMariaDb, QStringLiteral("Connection not open"), 0,
                        QStringLiteral("08003"));
        if (activo_ && activo_ != propio) {
            CursorMariaDb* c = activo_;
            c->almacena();
        }
        inicio_ = std::chrono::steady_clock::now();
    }

    bool esperaAgotada(const Diagnostico& d) const
    {
        if (lectura_ <= 0 || d.nativo != int32_t(kErrPerdida)) return false;
        const auto transcurrido = std::chrono::steady_clock::now() - inicio_;
        return transcurrido >= std::chrono::seconds(lectura_) - std::chrono::seconds(1);
    }

    [[noreturn]] void falla(Diagnostico d)
    {
        if (cancelado_ && numeroClasico(d, motor_) != errores::conexionPerdida)
            d.mensaje = QStringLiteral("Operación cancelada. ") + d.mensaje;
        if (esperaAgotada(d)) {
            caida_ = true;
            throw Error(errores::tiempoAgotado, origenMariaDb,
                        QStringLiteral("Tiempo de espera agotado: el servidor no respondió en %1 s. %2")
                            .arg(lectura_)
                            .arg(d.mensaje),
                        d.nativo, QStringLiteral("HYT00"));
        }
        if (d.nativo == int32_t(kErrPerdida) || d.nativo == int32_t(kErrSeFue) || d.nativo == 2055) perdida_ = true;
        throw errorDe(d, motor_, origenMariaDb);
    }

    // Marks the span of a call the owner's thread may interrupt.
    struct EnCurso {
        explicit EnCurso(EnlaceMariaDb& e) : e_(e) { e_.enCurso_ = true; }
        ~EnCurso() { e_.enCurso_ = false; }
        EnlaceMariaDb& e_;
    };

    std::unique_ptr<Cursor> ejecuta(const QString& sql, const std::vector<Variant>& parametros) override
    {
        empieza();
        cancelado_ = false;
        if (!parametros.empty()) return ejecutaPreparada(sql, parametros);
        if (cambiaEsquema(sql)) olvidaPreparadas();
        return directa(sql);
    }

    // Text protocol: one round trip; rows stream as they arrive.
    std::unique_ptr<Cursor> directa(const QString& sql)
    {
        const QByteArray u = sql.toUtf8();
        {
            EnCurso ec(*this);
            if (mysql_real_query(m_, u.constData(), (unsigned long)u.size()) != 0) falla(diagnosticoDe(m_));
        }
        return resultados(0);
    }

    // The first result with columns as a cursor, or the rows affected.
    std::unique_ptr<Cursor> resultados(int64_t afectados)
    {
        for (;;) {
            if (mysql_field_count(m_) > 0) {
                MYSQL_RES* r = mysql_use_result(m_);
                if (!r) falla(diagnosticoDe(m_));
                auto c = std::make_unique<CursorTexto>(this, r);
                c->afectados_ = -1;
                describe(*c, r);
                activo_ = c.get();
                return c;
            }
            const my_ulonglong n = mysql_affected_rows(m_);
            if (n != my_ulonglong(-1)) afectados += int64_t(n);
            if (!mysql_more_results(m_)) break;
            EnCurso ec(*this);
            const int st = mysql_next_result(m_);
            if (st > 0) falla(diagnosticoDe(m_));
            if (st < 0) break;
        }
        return sinFilas(afectados);
    }

    std::unique_ptr<Cursor> sinFilas(int64_t afectados)
    {
        auto c = std::make_unique<CursorTexto>(this, nullptr);
        c->afectados_ = afectados;
        return c;
    }

    // After a streamed result: the results that follow it (a procedure's) are
    // read and dropped, so that the link is free.
    void acabaResultados()
    {
        while (mysql_more_results(m_)) {
            if (mysql_next_result(m_) != 0) break;
            if (MYSQL_RES* r = mysql_store_result(m_)) mysql_free_result(r);
        }
    }

    // A parameterised statement is prepared once per text and kept while it
    // gives no rows (an Update's INSERT or UPDATE, run once per row).
    std::unique_ptr<Cursor> ejecutaPreparada(const QString& sql, const std::vector<Variant>& parametros)
    {
        MYSQL_STMT* s = nullptr;
        bool guardada = false;
        if (auto it = preparadas_.find(sql); it != preparadas_.end()) {
            s = it->second;
            guardada = true;
        } else {
            s = mysql_stmt_init(m_);
            if (!s) falla(diagnosticoDe(m_));
            const QByteArray u = sql.toUtf8();
            EnCurso ec(*this);
            if (mysql_stmt_prepare(s, u.constData(), (unsigned long)u.size()) != 0) {
                const Diagnostico d = diagnosticoDe(s);
                mysql_stmt_close(s);
                falla(d);
            }
        }
        auto desecha = [&](const Diagnostico& d) {
            if (guardada) olvida(s);
            mysql_stmt_close(s);
            falla(d);
        };
        if (mysql_stmt_param_count(s) != parametros.size())
            desecha({QStringLiteral("07002"), 0,
                     QStringLiteral("La sentencia espera %1 parámetros y se dieron %2.")
                         .arg(mysql_stmt_param_count(s))
                         .arg(parametros.size())});
        Enlazados e;
        enlaza(parametros, e);
        if (mysql_stmt_bind_param(s, e.b.data())) desecha(diagnosticoDe(s));
        for (size_t k = 0; k < parametros.size(); ++k) {
            if (!e.b[k].long_data_used) continue;
            const QByteArray& v = e.largos[k];
            for (qsizetype desde = 0; desde < v.size(); desde += kLargoEnTrozos) {
                const qsizetype n = std::min<qsizetype>(kLargoEnTrozos, v.size() - desde);
                if (mysql_stmt_send_long_data(s, unsigned(k), v.constData() + desde, (unsigned long)n))
                    desecha(diagnosticoDe(s));
            }
        }
        {
            EnCurso ec(*this);
            if (mysql_stmt_execute(s) != 0) desecha(diagnosticoDe(s));
        }
        if (mysql_stmt_field_count(s) > 0) {
            if (guardada) olvida(s);
            auto c = std::make_unique<CursorSentencia>(this, s);  // the statement goes with its cursor
            activo_ = c.get();
            return c;
        }
        const my_ulonglong n = mysql_stmt_affected_rows(s);
        const int64_t afectados = n == my_ulonglong(-1) ? 0 : int64_t(n);
        if (!guardada) {
            if (preparadas_.size() < kMaxPreparadas) preparadas_.emplace(sql, s);
            else mysql_stmt_close(s);
        }
        return sinFilas(afectados);
    }

    struct Enlazados {
        std::vector<MYSQL_BIND> b;
        std::vector<int64_t> enteros;
        std::vector<double> reales;
        std::vector<MYSQL_TIME> tiempos;
        std::vector<QByteArray> textos;
        std::vector<QByteArray> largos;     // by parameter: values sent in pieces
        std::vector<unsigned long> medidas;
    };

    static void enlaza(const std::vector<Variant>& ps, Enlazados& e)
    {
        const size_t n = ps.size();
        e.b.assign(n, MYSQL_BIND{});
        e.enteros.reserve(n);
        e.reales.reserve(n);
        e.tiempos.reserve(n);
        e.textos.reserve(n);
        e.largos.assign(n, QByteArray());
        e.medidas.assign(n, 0);
        using T = Variant::Tipo;
        for (size_t k = 0; k < n; ++k) {
            const Variant& v = ps[k];
            MYSQL_BIND& b = e.b[k];
            auto bytes = [&](enum_field_types tipo, QByteArray datos) {
                e.textos.push_back(std::move(datos));
                const QByteArray& t = e.textos.back();
                b.buffer_type = tipo;
                b.buffer = const_cast<char*>(t.constData());
                b.buffer_length = (unsigned long)t.size();
                e.medidas[k] = (unsigned long)t.size();
                b.length = &e.medidas[k];
            };
            switch (v.tipo()) {
            case T::Empty: case T::Null:
                b.buffer_type = MYSQL_TYPE_NULL;
                break;
            case T::Booleano: case T::Entero16: case T::Entero32: case T::Entero64:
                e.enteros.push_back(v.tipo() == T::Booleano ? (v.aBooleano() ? 1 : 0) : v.aEntero64());
                b.buffer_type = MYSQL_TYPE_LONGLONG;
                b.buffer = &e.enteros.back();
                break;
            case T::Simple: case T::Doble:
                e.reales.push_back(v.aDoble());
                b.buffer_type = MYSQL_TYPE_DOUBLE;
                b.buffer = &e.reales.back();
                break;
            case T::Moneda:
                bytes(MYSQL_TYPE_NEWDECIMAL,
                      QString::number(double(v.aMonedaDiezMilesimas()) / 10000.0, 'f', 4).toLatin1());
                break;
            case T::Decimal:
                bytes(MYSQL_TYPE_NEWDECIMAL, v.aTexto().toLatin1());
                break;
            case T::Fecha: {
                const QDateTime f = v.aFecha();
                MYSQL_TIME t{};
                t.year = unsigned(f.date().year());
                t.month = unsigned(f.date().month());
                t.day = unsigned(f.date().day());
                t.hour = unsigned(f.time().hour());
                t.minute = unsigned(f.time().minute());
                t.second = unsigned(f.time().second());
                t.second_part = (unsigned long)f.time().msec() * 1000ul;
                t.time_type = MYSQL_TIMESTAMP_DATETIME;
                e.tiempos.push_back(t);
                b.buffer_type = MYSQL_TYPE_DATETIME;
                b.buffer = &e.tiempos.back();
                break;
            }
            case T::Texto:
                bytes(MYSQL_TYPE_STRING, v.aTexto().toUtf8());
                break;
            case T::Bytes: {
                QByteArray d = v.aBytes();
                if (d.size() > kLargoEnTrozos) {
                    e.largos[k] = std::move(d);
                    b.buffer_type = MYSQL_TYPE_BLOB;
                    b.long_data_used = 1;
                    break;
                }
                bytes(MYSQL_TYPE_BLOB, std::move(d));
                break;
            }
            }
        }
    }

    // Removes `s` from the kept statements (it is not closed here).
    void olvida(MYSQL_STMT* s)
    {
        for (auto it = preparadas_.begin(); it != preparadas_.end(); ++it)
            if (it->second == s) {
                preparadas_.erase(it);
                return;
            }
    }

    void olvidaPreparadas()
    {
        for (auto& [texto, s] : preparadas_) mysql_stmt_close(s);
        preparadas_.clear();
    }

    // The classic type numbers the ODBC driver reported for the same columns
    // (its SQL types through the ODBC path's mapping; text is "narrow", as the
    // classic ANSI driver's was).
    static Clase clasifica(const MYSQL_FIELD& f, Columna& col)
    {
        const bool binario = f.charsetnr == 63;
        const bool sinSigno = f.flags & UNSIGNED_FLAG;
        // Characters, not bytes, for text: the session's character set is utf8mb4.
        const int64_t caracteres = binario ? int64_t(f.length) : int64_t(f.length / 4);
        int64_t tam = caracteres;
        Clase c = Clase::Texto;
        switch (f.type) {
        case MYSQL_TYPE_TINY: col.tipo = sinSigno ? adUnsignedTinyInt : adTinyInt; c = Clase::Entero; break;
        case MYSQL_TYPE_SHORT: case MYSQL_TYPE_YEAR: col.tipo = adSmallInt; c = Clase::Entero; break;
        case MYSQL_TYPE_INT24: case MYSQL_TYPE_LONG: col.tipo = adInteger; c = Clase::Entero; break;
        case MYSQL_TYPE_LONGLONG: col.tipo = adBigInt; c = Clase::Entero; break;
        case MYSQL_TYPE_FLOAT: col.tipo = adSingle; c = Clase::Simple; break;
        case MYSQL_TYPE_DOUBLE: col.tipo = adDouble; c = Clase::Real; break;
        case MYSQL_TYPE_DECIMAL: case MYSQL_TYPE_NEWDECIMAL:
            col.tipo = adNumeric;
            c = Clase::Decimal;
            tam = int64_t(f.length) - (sinSigno ? 0 : 1) - (f.decimals > 0 ? 1 : 0);
            break;
        case MYSQL_TYPE_DATE: case MYSQL_TYPE_NEWDATE: col.tipo = adDBDate; c = Clase::Fecha; break;
        case MYSQL_TYPE_TIME: col.tipo = adDBTime; c = Clase::Hora; break;
        case MYSQL_TYPE_DATETIME: case MYSQL_TYPE_TIMESTAMP: col.tipo = adDBTimeStamp; c = Clase::FechaHora; break;
        case MYSQL_TYPE_BIT:
            if (f.length == 1) {
                col.tipo = adBoolean;
                c = Clase::Bit;
            } else {
                col.tipo = adBinary;
                c = Clase::Bytes;
                tam = (int64_t(f.length) + 7) / 8;
            }
            break;
        case MYSQL_TYPE_STRING: case MYSQL_TYPE_ENUM: case MYSQL_TYPE_SET:
            col.tipo = binario ? adBinary : adChar;
            c = binario ? Clase::Bytes : Clase::Texto;
            break;
        case MYSQL_TYPE_VAR_STRING: case MYSQL_TYPE_VARCHAR:
            col.tipo = binario ? adVarBinary : adVarChar;
            c = binario ? Clase::Bytes : Clase::Texto;
            break;
        case MYSQL_TYPE_TINY_BLOB: case MYSQL_TYPE_MEDIUM_BLOB: case MYSQL_TYPE_LONG_BLOB: case MYSQL_TYPE_BLOB:
        case MYSQL_TYPE_GEOMETRY:
            col.tipo = binario ? adLongVarBinary : adLongVarChar;
            c = binario ? Clase::Bytes : Clase::Texto;
            break;
        default:  // JSON and whatever else: text
            col.tipo = adLongVarChar;
            break;
        }
        const bool largoTipo = col.tipo == adLongVarChar || col.tipo == adLongVarBinary || tam == 0 || tam > 8000;
        col.largo = largoTipo && (col.tipo == adLongVarChar || col.tipo == adLongVarBinary || col.tipo == adVarChar
                                  || col.tipo == adVarBinary);
        col.tamaño = tam > 2147483647 || tam <= 0 ? 2147483647 : tam;
        switch (col.tipo) {
        case adSmallInt: col.precision = 5; col.tamaño = 2; break;
        case adInteger: col.precision = 10; col.tamaño = 4; break;
        case adBigInt: col.precision = 19; col.tamaño = 8; break;
        case adTinyInt: case adUnsignedTinyInt: col.precision = 3; col.tamaño = 1; break;
        case adBoolean: col.tamaño = 2; break;
        case adSingle: col.precision = 7; col.tamaño = 4; break;
        case adDouble: col.precision = 15; col.tamaño = 8; break;
        case adNumeric: col.precision = int(tam); col.escala = int(f.decimals); col.tamaño = 19; break;
        case adDBTimeStamp: col.precision = 19; col.tamaño = 16; break;
        case adDBTime: col.tamaño = 8; break;  // hh:mm:ss, as the ODBC driver gave it
        default: break;
        }
        col.nombre = QString::fromUtf8(f.name, qsizetype(f.name_length));
        col.tabla = QString::fromUtf8(f.org_table, qsizetype(f.org_table_length));
        col.columnaBase = QString::fromUtf8(f.org_name, qsizetype(f.org_name_length));
        col.admiteNulos = !(f.flags & NOT_NULL_FLAG);
        col.autoIncremento = f.flags & AUTO_INCREMENT_FLAG;
        return c;
    }

    static void describe(CursorMariaDb& c, MYSQL_RES* r)
    {
        const unsigned n = mysql_num_fields(r);
        const MYSQL_FIELD* fs = mysql_fetch_fields(r);
        c.cols_.resize(n);
        c.clases_.resize(n);
        for (unsigned i = 0; i < n; ++i) c.clases_[i] = clasifica(fs[i], c.cols_[i]);
    }

    void fijaTiempoComando(int segundos) override
    {
        if (caida_ || !m_) return;
        // The server must answer before the client stops listening: its
        // statement time-out stays the read time-out's margin below it.
        const int tope = lectura_ > kMargenLectura ? lectura_ - kMargenLectura : std::max(1, lectura_ / 2);
        if (lectura_ > 0 && (segundos == 0 || segundos > tope)) segundos = tope;
        const QByteArray sql = motor_ == Motor::MariaDb
                                   ? QByteArray("SET SESSION max_statement_time=") + QByteArray::number(segundos)
                                   : QByteArray("SET SESSION max_execution_time=") + QByteArray::number(qint64(segundos) * 1000);
        try {
            empieza();
        } catch (const Error&) {
            return;
        }
        // A refusal is not an error.
        mysql_real_query(m_, sql.constData(), (unsigned long)sql.size());
    }

    std::unique_ptr<Cursor> tablas() override
    {
        auto c = ejecuta(QStringLiteral(
                             "SELECT TABLE_SCHEMA AS TABLE_CATALOG, CAST(NULL AS CHAR(64)) AS TABLE_SCHEMA, TABLE_NAME,"
                             " CASE TABLE_TYPE WHEN 'BASE TABLE' THEN 'TABLE' ELSE TABLE_TYPE END AS TABLE_TYPE,"
                             " TABLE_COMMENT AS DESCRIPTION FROM information_schema.TABLES"
                             " WHERE TABLE_SCHEMA=DATABASE() AND TABLE_TYPE IN ('BASE TABLE','VIEW')"
                             " ORDER BY TABLE_TYPE, TABLE_NAME"),
                         {});
        return c;
    }

    void completaClaves(std::vector<Columna>& columnas, const QString& tablaDeSql) override
    {
        const QString tabla = asignaTablaBase(columnas, tablaDeSql);
        if (tabla.isEmpty() || caida_) return;
        std::set<QString> claves;
        try {
            auto c = ejecuta(QStringLiteral("SHOW KEYS FROM %1 WHERE Key_name='PRIMARY'").arg(cita(tabla)), {});
            size_t col = 0;
            for (; col < c->columnas().size(); ++col)
                if (c->columnas()[col].nombre.compare(QLatin1String("Column_name"), Qt::CaseInsensitive) == 0) break;
            std::vector<Variant> fila;
            while (c->siguiente(fila))
                if (col < fila.size()) claves.insert(fila[col].aTexto().toLower());
        } catch (const Error&) {
            return;  // as the ODBC path: no key known, the row is found by its values
        }
        for (auto& c : columnas)
            if (c.tabla.compare(tabla, Qt::CaseInsensitive) == 0)
                c.clave = claves.count((c.columnaBase.isEmpty() ? c.nombre : c.columnaBase).toLower()) > 0;
    }

    std::vector<Diagnostico> tomaAvisos() override { return std::exchange(avisos_, {}); }

    void transaccion(Transaccion t) override
    {
        empieza();
        my_bool fallo = 0;
        if (t == Transaccion::Empieza) {
            fallo = mysql_autocommit(m_, 0);
        } else {
            fallo = t == Transaccion::Confirma ? mysql_commit(m_) : mysql_rollback(m_);
            // Back to one statement at a time, whatever the end of the unit did.
            const Diagnostico d = diagnosticoDe(m_);
            mysql_autocommit(m_, 1);
            if (fallo) falla(d);
            return;
        }
        if (fallo) falla(diagnosticoDe(m_));
    }

    // Stops the running statement and keeps the session, as the ODBC
    // driver's cancel does: KILL QUERY from a session of its own.
    void interrumpe() override
    {
        cancelado_ = true;
        if (!enCurso_) return;  // nothing running on the server for this link
        Diagnostico d;
        MYSQL* otra = conecta(datos_, std::min(espera_, 5), 10, 10, d);
        if (!otra) return;
        const QByteArray sql = "KILL QUERY " + QByteArray::number(qulonglong(hilo_));
        mysql_real_query(otra, sql.constData(), (unsigned long)sql.size());
        mysql_close(otra);
    }

    QString cita(const QString& id) const override
    {
        return '`' + QString(id).replace(QStringLiteral("`"), QStringLiteral("``")) + '`';
    }

    Variant ultimoId() override
    {
        try {
            auto c = ejecuta(QStringLiteral("SELECT LAST_INSERT_ID()"), {});
            std::vector<Variant> fila;
            if (c->siguiente(fila) && !fila.empty()) return fila[0];
        } catch (const Error&) {
        }
        return {};
    }

    bool leeEnFlujo() const override { return true; }

    QString propiedad(const QString& nombre) override
    {
        if (nombre.compare(QLatin1String("Data Source"), Qt::CaseInsensitive) == 0)
            return fuente_.isEmpty() ? QString::fromUtf8(datos_.servidor) : fuente_;
        if (nombre.compare(QLatin1String("DBMS Name"), Qt::CaseInsensitive) == 0) return dbms_;
        if (nombre.compare(QLatin1String("DBMS Version"), Qt::CaseInsensitive) == 0) return version_;
        return {};
    }

    MYSQL* m_ = nullptr;
    Datos datos_;
    unsigned long hilo_ = 0;
    Motor motor_ = Motor::MariaDb;
    QString fuente_, dbms_, version_;
    int espera_ = 15;
    int lectura_ = 0;
    bool caida_ = false;
    bool perdida_ = false;   // the session is gone (killed, server restarted): reopen
    std::chrono::steady_clock::time_point inicio_;
    std::vector<Diagnostico> avisos_;
    std::atomic<bool> enCurso_{false};
    std::atomic<bool> cancelado_{false};
    CursorMariaDb* activo_ = nullptr;      // the result streaming on the link, if any
    std::set<CursorMariaDb*> vivos_;
    static constexpr size_t kMaxPreparadas = 32;
    std::unordered_map<QString, MYSQL_STMT*> preparadas_;
};

// --- cursors ----------------------------------------------------------------

bool CursorMariaDb::siguiente(std::vector<Variant>& fila)
{
    if (!guardadas_.empty()) {
        fila = std::move(guardadas_.front());
        guardadas_.pop_front();
        return true;
    }
    if (!enCable_) return false;
    e_->empieza(this);
    bool hay = false;
    {
        EnlaceMariaDb::EnCurso ec(*e_);
        hay = lee(fila);
    }
    if (!hay) termina();
    return hay;
}

void CursorMariaDb::almacena()
{
    std::vector<Variant> fila;
    EnlaceMariaDb::EnCurso ec(*e_);
    while (enCable_ && lee(fila)) guardadas_.push_back(std::move(fila));
    if (enCable_) termina();
}

CursorTexto::CursorTexto(EnlaceMariaDb* e, MYSQL_RES* r) : CursorMariaDb(e, 0), r_(r)
{
    if (r_) {
        enCable_ = true;
        e_->vivos_.insert(this);
    }
}

CursorTexto::~CursorTexto() { suelta(); }

void CursorTexto::suelta()
{
    if (!r_) return;
    // Whatever is left on the wire is read and dropped by the library.
    mysql_free_result(r_);
    r_ = nullptr;
    enCable_ = false;
    if (e_->activo_ == this) {
        e_->activo_ = nullptr;
        if (e_->m_) e_->acabaResultados();
    }
    e_->vivos_.erase(this);
}

void CursorTexto::termina() { suelta(); }

bool CursorTexto::lee(std::vector<Variant>& fila)
{
    MYSQL_ROW r = mysql_fetch_row(r_);
    if (!r) {
        if (mysql_errno(e_->m_) != 0) {
            const Diagnostico d = diagnosticoDe(e_->m_);
            suelta();
            e_->falla(d);
        }
        return false;
    }
    const unsigned long* largos = mysql_fetch_lengths(r_);
    fila.resize(cols_.size());
    for (size_t i = 0; i < cols_.size(); ++i) fila[i] = deTexto(r[i], largos[i], cols_[i], clases_[i]);
    return true;
}

CursorSentencia::CursorSentencia(EnlaceMariaDb* e, MYSQL_STMT* s) : CursorMariaDb(e, -1), s_(s)
{
    enCable_ = true;
    e_->vivos_.insert(this);
    MYSQL_RES* meta = mysql_stmt_result_metadata(s_);
    if (meta) {
        EnlaceMariaDb::describe(*this, meta);
        mysql_free_result(meta);
    }
    const size_t n = cols_.size();
    b_.assign(n, MYSQL_BIND{});
    h_.resize(n);
    for (size_t i = 0; i < n; ++i) {
        MYSQL_BIND& b = b_[i];
        Hueco& h = h_[i];
        b.is_null = &h.nulo;
        b.error = &h.error;
        b.length = &h.largo;
        switch (clases_[i]) {
        case Clase::Entero: case Clase::Bit:
            b.buffer_type = MYSQL_TYPE_LONGLONG;
            b.buffer = &h.entero;
            break;
        case Clase::Real: b.buffer_type = MYSQL_TYPE_DOUBLE; b.buffer = &h.real; break;
        case Clase::Simple: b.buffer_type = MYSQL_TYPE_FLOAT; b.buffer = &h.simple; break;
        case Clase::Fecha: case Clase::Hora: case Clase::FechaHora:
            b.buffer_type = MYSQL_TYPE_DATETIME;
            b.buffer = &h.tiempo;
            break;
        default: {
            // A sensible buffer; what does not fit is read in a second call.
            h.bytes.resize(qsizetype(std::min<int64_t>(std::max<int64_t>(cols_[i].tamaño * 4, 64), kTrozo)));
            b.buffer_type = clases_[i] == Clase::Bytes ? MYSQL_TYPE_BLOB : MYSQL_TYPE_STRING;
            b.buffer = h.bytes.data();
            b.buffer_length = (unsigned long)h.bytes.size();
            break;
        }
        }
    }
    if (n && mysql_stmt_bind_result(s_, b_.data())) {
        const Diagnostico d = diagnosticoDe(s_);
        suelta();
        e_->falla(d);
    }
}

CursorSentencia::~CursorSentencia() { suelta(); }

void CursorSentencia::suelta()
{
    if (!s_) return;
    mysql_stmt_close(s_);
    s_ = nullptr;
    enCable_ = false;
    if (e_->activo_ == this) e_->activo_ = nullptr;
    e_->vivos_.erase(this);
}

void CursorSentencia::termina()
{
    // The statement is not kept (it gave rows); its result is done.
    suelta();
}

bool CursorSentencia::lee(std::vector<Variant>& fila)
{
    const int rc = mysql_stmt_fetch(s_);
    if (rc == MYSQL_NO_DATA) return false;
    if (rc == 1) {
        const Diagnostico d = diagnosticoDe(s_);
        suelta();
        e_->falla(d);
    }
    fila.resize(cols_.size());
    for (size_t i = 0; i < cols_.size(); ++i) {
        Hueco& h = h_[i];
        if (h.nulo) {
            fila[i] = Variant::nulo();
            continue;
        }
        const Columna& col = cols_[i];
        switch (clases_[i]) {
        case Clase::Entero:
            if (col.tipo == adInteger)
                fila[i] = h.entero == int32_t(h.entero) ? Variant(int32_t(h.entero)) : Variant(h.entero);
            else if (col.tipo == adBigInt) fila[i] = Variant(h.entero);
            else fila[i] = Variant(int16_t(h.entero));
            break;
        case Clase::Bit: fila[i] = Variant(h.entero != 0); break;
        case Clase::Real: fila[i] = Variant(h.real); break;
        case Clase::Simple: fila[i] = Variant(h.simple); break;
        case Clase::Fecha: case Clase::FechaHora: {
            const MYSQL_TIME& t = h.tiempo;
            const QDateTime f = fechaDe(int(t.year), int(t.month), int(t.day), int(t.hour), int(t.minute),
                                        int(t.second), int(t.second_part / 1000));
            fila[i] = f.isValid() ? Variant(f) : Variant::nulo();
            break;
        }
        case Clase::Hora:
            fila[i] = Variant(QDateTime(plataforma::diaCeroFechas(),
                                        QTime(int(h.tiempo.hour % 24), int(h.tiempo.minute), int(h.tiempo.second)),
                                        Qt::UTC));
            break;
        default: {
            const unsigned long total = h.largo;
            const unsigned long tengo = std::min<unsigned long>(total, (unsigned long)h.bytes.size());
            QByteArray v(qsizetype(total), Qt::Uninitialized);
            std::memcpy(v.data(), h.bytes.constData(), tengo);
            if (total > tengo) {
                MYSQL_BIND resto{};
                unsigned long largo = 0;
                resto.buffer_type = b_[i].buffer_type;
                resto.buffer = v.data() + tengo;
                resto.buffer_length = total - tengo;
                resto.length = &largo;
                if (mysql_stmt_fetch_column(s_, &resto, unsigned(i), tengo)) {
                    const Diagnostico d = diagnosticoDe(s_);
                    suelta();
                    e_->falla(d);
                }
            }
            if (clases_[i] == Clase::Bytes) fila[i] = Variant(v);
            else fila[i] = deTexto(v.constData(), (unsigned long)v.size(), col, clases_[i]);
            break;
        }
        }
    }
    return true;
}

}  // namespace

std::unique_ptr<Enlace> abreMariaDb(const QString& cadena, const QString& usuario, const QString& clave,
                                    int tiempoConexion, int tiempoComando, const QString& fuenteDatos)
{
    return std::make_unique<EnlaceMariaDb>(cadena, usuario, clave, tiempoConexion, tiempoComando, fuenteDatos);
}

}  // namespace ado::detalle
