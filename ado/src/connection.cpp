/*
 * Implements an ADO-style Connection over a shared Nucleo that holds the database link (enlace),
 * the mutex guarding it, the state flags and the time-outs. Statements and opens run either on the
 * calling thread or on one background Trabajador thread that drains a queue in order. Asynchronous
 * results are posted back to the Connection's thread by a queued Qt invocation, where they update
 * state and emit willExecute, executeComplete, infoMessage and connectComplete. Every use of the
 * link takes Nucleo::mutex. Recordsets hold a shared_ptr to the Nucleo, so it can outlive the
 * Connection; the destructor clears conexion so that later completions emit nothing.
 */
#include "nucleo.h"
#include "recordset_datos.h"
#include "registro.h"

#include <ado/recordset.h>

#include <QCoreApplication>
#include <QMetaObject>

// Warnings and above are enabled by default, so the qCDebug traces in this file appear only when
// the category is turned on.
Q_LOGGING_CATEGORY(lcAdo, "vox9.ado", QtWarningMsg)

namespace ado::detalle {

extern const QString origenAdo;

// Thrown by operations that need an open object; ejecuta also reports it when the link is gone.
Error errorCerrado()
{
    return Error(errores::objetoCerrado, origenAdo,
                 QStringLiteral("No se permite esta operación si el objeto está cerrado."));
}

Error errorSinRegistro()
{
    return Error(errores::noHayRegistroActual, origenAdo,
                 QStringLiteral("BOF o EOF es True, o el registro actual se eliminó. "
                                "La operación solicitada requiere un registro actual."));
}

// --- Trabajador -----------------------------------------------------------

Trabajador::~Trabajador()
{
    {
        // Setting fin_ under the lock means the worker sees it either before or after its
        // predicate check, never between the check and the wait.
        std::lock_guard l(m_);
        fin_ = true;
    }
    cv_.notify_all();
    // bucle returns only when fin_ is set and the queue is empty, so jobs still queued run before
    // this join finishes.
    if (hilo_.joinable()) hilo_.join();
}

void Trabajador::encola(std::function<void()> trabajo)
{
    {
        std::lock_guard l(m_);
        cola_.push_back(std::move(trabajo));
        // The thread starts lazily on the first job and is then reused; only the destructor joins
        // it.
        if (!hilo_.joinable()) hilo_ = std::thread([this] { bucle(); });
    }
    cv_.notify_all();
}

void Trabajador::espera()
{
    std::unique_lock l(m_);
    // ocupado_ covers the window where a job has been popped but has not finished, which an
    // empty-queue test alone would miss. This also waits for jobs queued by other callers.
    cv_.wait(l, [this] { return cola_.empty() && !ocupado_; });
}

void Trabajador::bucle()
{
    std::unique_lock l(m_);
    for (;;) {
        // The predicate is rechecked after every wakeup, so spurious wakeups are harmless.
        cv_.wait(l, [this] { return fin_ || !cola_.empty(); });
        if (cola_.empty()) return;  // fin_ and nothing left
        auto trabajo = std::move(cola_.front());
        cola_.pop_front();
        ocupado_ = true;
        // The lock is released while the job runs, so encola and espera are not blocked by a long
        // statement.
        l.unlock();
        trabajo();
        l.lock();
        ocupado_ = false;
        // Wakes espera callers, which wait on the same condition variable as the worker.
        cv_.notify_all();
    }
}

// --- Nucleo ---------------------------------------------------------------

void Nucleo::exigeAbierta() const
{
    // Tests the open bit, so adStateConnecting, set during an asynchronous Open, fails here.
    if (!(estado & adStateOpen)) throw errorCerrado();
}

// Runs one statement under the link mutex and packs everything into a Resultado instead of
// throwing, so it can run on the worker and be handed back. With cliente set, all rows are read
// now into r.filas; otherwise the live cursor is kept in r.cursor. With sinFilas, any columns are
// ignored.
Resultado Nucleo::ejecuta(const QString& sql, bool cliente, bool sinFilas)
{
    Resultado r;
    r.cliente = cliente;
    std::lock_guard l(mutex);
    // A missing link, after a close or a failed asynchronous open, is reported as a closed-object
    // error.
    if (!enlace) {
        r.error = errorCerrado();
        return r;
    }
    try {
        auto c = enlace->ejecuta(sql, {});
        r.afectados = c->filasAfectadas();
        if (!c->columnas().empty() && !sinFilas) {
            r.tieneFilas = true;
            r.columnas = c->columnas();
            if (cliente) {
                std::vector<Variant> fila;
                while (c->siguiente(fila)) r.filas.push_back(fila);
            } else {
                r.cursor = std::move(c);
            }
        }
    } catch (const Error& e) {
        r.error = e;
    } catch (const std::exception& e) {
        // Exceptions that are not ADO errors become a generic statement error attributed to the
        // provider name.
        r.error = Error(errores::errorSentencia, proveedor, QString::fromUtf8(e.what()));
    }
    // Warnings are drained after both success and failure, so each statement's warnings stay with
    // it; despues turns them into infoMessage events.
    r.avisos = enlace->tomaAvisos();
    return r;
}

// A parameterised form that throws instead of filling a Resultado, and discards the link's
// warnings instead of reporting them.
std::unique_ptr<Cursor> Nucleo::ejecutaParametros(const QString& sql, const std::vector<Variant>& parametros)
{
    std::lock_guard l(mutex);
    if (!enlace) throw errorCerrado();
    auto c = enlace->ejecuta(sql, parametros);
    enlace->tomaAvisos();
    return c;
}

// Runs on the owner's thread before any work is queued, so willExecute is emitted synchronously
// even for asynchronous executes.
void Nucleo::antes(const QString& sql, int cursorType, int lockType, int opciones)
{
    qCDebug(lcAdo).noquote() << "Ejecuta:" << sql;
    if (conexion) emit conexion->willExecute(sql, cursorType, lockType, opciones);
}

void Nucleo::despues(const Resultado& r, Recordset* rs)
{
    if (r.error)
        qCDebug(lcAdo).noquote() << QStringLiteral("Error 0x%1 (nativo %2, SQLSTATE %3): %4")
                                        .arg(static_cast<quint32>(r.error->numero()), 8, 16, QLatin1Char('0'))
                                        .arg(r.error->NativeError())
                                        .arg(r.error->SQLState(), r.error->descripcion());
    else if (r.afectados >= 0)
        qCDebug(lcAdo) << "Filas afectadas:" << r.afectados;
    // conexion is null once the Connection's destructor has run, while the Nucleo may still be
    // held by a recordset or a job.
    if (!conexion) return;
    for (const auto& a : r.avisos) {
        const Error aviso = errorDe(a, motor, proveedor);
        emit conexion->infoMessage(&aviso, adStatusOK);
        // Rechecked after each emission because a slot may destroy the Connection, whose
        // destructor clears conexion.
        if (!conexion) return;
    }
    // The error pointer is valid only during the emission; rs is null when no recordset was made.
    emit conexion->executeComplete(r.afectados, r.error ? &*r.error : nullptr,
                                   r.error ? adStatusErrorsOccurred : adStatusOK, rs);
}

void Nucleo::alDueño(std::function<void()> f)
{
    // The Connection joins its worker before it goes, so it outlives every post.
    QMetaObject::invokeMethod(conexion, std::move(f), Qt::QueuedConnection);
}

}  // namespace ado::detalle

namespace ado {

using namespace detalle;

// The Nucleo is shared so that recordsets and queued jobs can keep it after the Connection is
// gone; conexion points back to this object for events.
Connection::Connection(QObject* parent) : QObject(parent), n_(std::make_shared<Nucleo>())
{
    n_->conexion = this;
}

// The order matters: interrupt, wait for the worker to go idle, drop the link under the mutex, and
// only then clear conexion. Completions already posted then find no owner and emit nothing.
Connection::~Connection()
{
    n_->interrumpe();
    n_->trabajador.espera();
    {
        std::lock_guard l(n_->mutex);
        n_->ponEnlace(nullptr);
    }
    n_->estado = adStateClosed;
    n_->conexion = nullptr;
}

QString Connection::ConnectionString() const { return n_->cadena; }
void Connection::setConnectionString(const QString& cadena)
{
    // The string can change only while the connection is fully closed, not while it is connecting.
    if (n_->estado != adStateClosed)
        throw Error(errores::objetoAbierto, origenAdo,
                    QStringLiteral("No se permite esta operación si el objeto está abierto."));
    n_->cadena = cadena;
}
int Connection::ConnectionTimeout() const { return n_->tiempoConexion; }
// A negative value is clamped to 0; the stored value is used by the next Open.
void Connection::setConnectionTimeout(int s) { n_->tiempoConexion = s < 0 ? 0 : s; }
int Connection::CommandTimeout() const { return n_->tiempoComando; }
void Connection::setCommandTimeout(int s)
{
    n_->tiempoComando = s < 0 ? 0 : s;
    // While open, the new value is pushed to the live link at once; otherwise it is only stored,
    // and Open passes it on as comando.
    if (n_->estado & adStateOpen) {
        std::lock_guard l(n_->mutex);
        if (n_->enlace) n_->enlace->fijaTiempoComando(n_->tiempoComando);
    }
}
int Connection::CursorLocation() const { return n_->ubicacion; }
void Connection::setCursorLocation(int u)
{
    if (u != adUseServer && u != adUseClient)
        throw Error(errores::argumentoNoValido, origenAdo,
                    QStringLiteral("Ubicación de cursor no válida: %1 (2 servidor, 3 cliente).").arg(u));
    n_->ubicacion = u;
}
int Connection::State() const
{
    int e = n_->estado;
    // Executing is never stored in estado. It is derived from the count of pending asynchronous
    // executes, which drops when each completion runs on the owner's thread.
    if (n_->asincronas > 0) e |= adStateExecuting;
    return e;
}

void Connection::Open(const QString& cadena, const QString& usuario, const QString& clave, int opciones)
{
    if (n_->estado != adStateClosed)
        throw Error(errores::objetoAbierto, origenAdo,
                    QStringLiteral("No se permite esta operación si el objeto está abierto."));
    // An empty argument reuses the stored ConnectionString.
    if (!cadena.isEmpty()) n_->cadena = cadena;
    // Translation errors are the caller's: raised at once, before any event.
    CadenaTraducida t = traduceCadena(n_->cadena);
    if (t.clase == CadenaTraducida::Clase::Odbc) {
        // Credentials are appended only to ODBC strings; MariaDB receives them as separate
        // arguments to abreMariaDb, and SQLite does not use them.
        if (!usuario.isEmpty()) t.cadenaOdbc += QStringLiteral(";UID=") + usuario;
        if (!clave.isEmpty()) t.cadenaOdbc += QStringLiteral(";PWD=") + clave;
    }
    n_->traducida = t;
    // The logged string is the result of cadenaSinClaves, not the raw text.
    qCDebug(lcAdo).noquote() << "Abre" << (t.clase == CadenaTraducida::Clase::Sqlite ? QStringLiteral("SQLite") : QStringLiteral("ODBC"))
                             << cadenaSinClaves(t.clase == CadenaTraducida::Clase::Sqlite ? n_->cadena : t.cadenaOdbc)
                             << (opciones != adOptionUnspecified && (opciones & adAsyncConnect) ? "(asíncrona)" : "");
    // A time-out given in the string wins over ConnectionTimeout, and a negative one counts as
    // absent: with t.tiempoConexion -1 and ConnectionTimeout 15, espera is 15.
    const int espera = t.tiempoConexion >= 0 ? t.tiempoConexion : n_->tiempoConexion;
    const int comando = n_->tiempoComando;

    // Runs on the calling thread (synchronous) or on the worker.
    auto abre = [t, espera, comando, usuario, clave]() -> std::pair<std::unique_ptr<Enlace>, std::optional<Error>> {
        try {
            if (t.clase == CadenaTraducida::Clase::Sqlite)
                return {abreSqlite(t.fichero, t.soloLectura, comando), std::nullopt};
            if (t.clase == CadenaTraducida::Clase::MariaDb)
                return {abreMariaDb(t.cadenaOdbc, usuario, clave, espera, comando, t.fuenteDatos), std::nullopt};
            return {abreOdbc(t.cadenaOdbc, espera, comando, t.fuenteDatos), std::nullopt};
        } catch (const Error& e) {
            return {nullptr, e};
        }
    };
    // Installs the link, or null on failure, under the mutex, and records motor and proveedor; it
    // runs on whichever thread performed the open.
    auto instala = [](Nucleo& n, std::unique_ptr<Enlace> e) {
        std::lock_guard l(n.mutex);
        n.ponEnlace(std::move(e));
        if (n.enlace) {
            n.motor = n.enlace->motor();
            switch (n.traducida.clase) {
            case CadenaTraducida::Clase::Sqlite: n.proveedor = QStringLiteral("SQLite"); break;
            case CadenaTraducida::Clase::MariaDb: n.proveedor = QStringLiteral("MariaDB"); break;
            case CadenaTraducida::Clase::Odbc: n.proveedor = QStringLiteral("ODBC"); break;
            }
        }
    };
    // Runs on the owner's thread: it sets the final state, emits warnings left by the open as
    // infoMessage, then emits connectComplete.
    auto termina = [this](const std::optional<Error>& error) {
        n_->estado = error ? adStateClosed : adStateOpen;
        if (error)
            qCDebug(lcAdo).noquote() << "No se abrió:" << error->descripcion();
        else
            qCDebug(lcAdo).noquote() << "Abierta con" << n_->proveedor;
        if (!error) {
            Resultado avisos;
            std::lock_guard l(n_->mutex);
            if (n_->enlace) avisos.avisos = n_->enlace->tomaAvisos();
            for (const auto& a : avisos.avisos) {
                const Error aviso = errorDe(a, n_->motor, n_->proveedor);
                emit infoMessage(&aviso, adStatusOK);
            }
        }
        emit connectComplete(error ? &*error : nullptr, error ? adStatusErrorsOccurred : adStatusOK);
    };

    if (opciones != adOptionUnspecified && (opciones & adAsyncConnect)) {
        // While the state is connecting, Open, setConnectionString and exigeAbierta all reject the
        // connection.
        n_->estado = adStateConnecting;
        // The posted completion holds only a weak pointer, so it does not keep the Nucleo alive.
        // The raw n is used on the worker, which the Connection's destructor waits for.
        std::weak_ptr<Nucleo> debil = n_;
        Nucleo* n = n_.get();
        n_->trabajador.encola([n, abre, instala, termina, debil] {
            auto [enlace, error] = abre();
            instala(*n, std::move(enlace));
            n->alDueño([termina, error, debil] {
                // Skipped when the Nucleo has been freed or the destructor has cleared conexion.
                if (auto fuerte = debil.lock(); fuerte && fuerte->conexion) termina(error);
            });
        });
        // Returns at once; the outcome arrives through connectComplete.
        return;
    }
    auto [enlace, error] = abre();
    instala(*n_, std::move(enlace));
    termina(error);
    // In synchronous mode the error is both reported through connectComplete and thrown.
    if (error) throw *error;
}

void Connection::Close()
{
    // Closing an already closed connection throws; a connecting one passes, and Cancel waits for
    // its open to finish.
    if (n_->estado == adStateClosed) throw errorCerrado();
    qCDebug(lcAdo) << "Cierra";
    // Waits for the worker, so no queued job can use the link while it is dropped below.
    Cancel();
    std::lock_guard l(n_->mutex);
    // An open transaction is rolled back before the link is dropped, and a failing rollback is
    // ignored so that Close still completes.
    if (n_->enTransaccion && n_->enlace) {
        // Closing drops the unfinished work, as it always did.
        try {
            n_->enlace->transaccion(detalle::Enlace::Transaccion::Deshace);
        } catch (const Error&) {
        }
    }
    n_->enTransaccion = false;
    n_->ponEnlace(nullptr);
    n_->estado = adStateClosed;
}

void Connection::Cancel()
{
    // Blocks until the worker's queue is empty and no job is running, so after Cancel returns no
    // job touches the link.
    n_->interrumpe();
    n_->trabajador.espera();
    // Completions already posted run when events are let run; a closed
    // connection drops them.
}

std::shared_ptr<Recordset> Connection::Execute(const QString& sql, int64_t* registrosAfectados, int opciones)
{
    n_->exigeAbierta();
    // Zeroed first, so the count is defined even for asynchronous calls and for statements that
    // throw.
    if (registrosAfectados) *registrosAfectados = 0;
    const bool sinFilas = opciones != adOptionUnspecified && (opciones & adExecuteNoRecords);
    const bool asincrono = opciones != adOptionUnspecified && (opciones & adAsyncExecute);
    const bool cliente = n_->ubicacion == adUseClient;

    std::shared_ptr<Recordset> rs;
    // With adExecuteNoRecords no recordset is made, and the function returns null.
    if (!sinFilas) {
        rs = std::make_shared<Recordset>();
        auto& d = rs->datos();
        d.nucleo = n_;
        d.fuente = sql;
        d.ubicacion = n_->ubicacion;
        // A client location gives a static cursor and a server location a forward-only one; the
        // recordset is read-only either way.
        d.tipoCursor = cliente ? adOpenStatic : adOpenForwardOnly;
        d.bloqueo = adLockReadOnly;
        d.opciones = opciones;
    }
    n_->antes(sql, rs ? rs->CursorType() : adOpenForwardOnly, adLockReadOnly, opciones);

    if (asincrono) {
        // The recordset reports executing until instala runs on the owner's thread.
        if (rs) rs->datos().estado = adStateExecuting;
        ++n_->asincronas;
        std::shared_ptr<Nucleo> n = n_;
        // Taking a shared_ptr keeps the recordset data alive for the job even if the caller drops
        // the Recordset.
        std::shared_ptr<DatosRecordset> d = rs ? rs->datos().shared_from_this() : nullptr;
        n_->trabajador.encola([n, d, sql, cliente, sinFilas] {
            // Held in a shared_ptr so the posted lambda, which captures it, stays copyable as a
            // std::function.
            auto r = std::make_shared<Resultado>(n->ejecuta(sql, cliente, sinFilas));
            n->alDueño([n, d, r] {
                // Decremented before executeComplete, so handlers no longer see adStateExecuting
                // from State.
                --n->asincronas;
                if (d) d->instala(*r);
                n->despues(*r, d ? d->dueño : nullptr);
            });
        });
        return rs;
    }

    Resultado r = n_->ejecuta(sql, cliente, sinFilas);
    // A negative count, meaning unknown, is reported as 0.
    if (registrosAfectados) *registrosAfectados = r.afectados < 0 ? 0 : r.afectados;
    // A streamed result can fail on its first row, read by instala: that
    // error is the statement's too.
    if (rs) rs->datos().instala(r);
    // Read after instala, so an error raised while reading the first row is included.
    std::optional<Error> error = r.error;
    n_->despues(r, rs.get());
    if (error) throw *error;
    return rs;
}

plataforma::Variant Connection::Properties(const QString& nombre) const
{
    // Data Source is answered from the translated string when it names one, without touching the
    // link, even while closed.
    if (nombre.compare(QLatin1String("Data Source"), Qt::CaseInsensitive) == 0
        && !n_->traducida.fuenteDatos.isEmpty())
        return n_->traducida.fuenteDatos;
    std::lock_guard l(n_->mutex);
    // A closed connection yields an empty string instead of throwing.
    if (!n_->enlace) return plataforma::Variant(QString());
    return n_->enlace->propiedad(nombre);
}

bool Connection::leeEnFlujo() const
{
    std::lock_guard l(n_->mutex);
    // Returns false when there is no link.
    return n_->enlace && n_->enlace->leeEnFlujo();
}

int Connection::BeginTrans()
{
    n_->exigeAbierta();
    // Only one transaction level is allowed; nesting is refused, and success always returns level
    // 1.
    if (n_->enTransaccion)
        throw Error(errores::operacionNoPermitida, origenAdo,
                    QStringLiteral("Ya hay una transacción abierta en esta conexión."));
    std::lock_guard l(n_->mutex);
    qCDebug(lcAdo) << "BEGIN";
    n_->enlace->transaccion(detalle::Enlace::Transaccion::Empieza);
    n_->enTransaccion = true;
    return 1;
}

void Connection::CommitTrans()
{
    n_->exigeAbierta();
    if (!n_->enTransaccion)
        throw Error(errores::operacionNoPermitida, origenAdo, QStringLiteral("No hay ninguna transacción abierta."));
    std::lock_guard l(n_->mutex);
    // The flag is cleared before the call, so a failing commit still leaves no transaction marked
    // open.
    n_->enTransaccion = false;
    qCDebug(lcAdo) << "COMMIT";
    n_->enlace->transaccion(detalle::Enlace::Transaccion::Confirma);
}

void Connection::RollbackTrans()
{
    n_->exigeAbierta();
    if (!n_->enTransaccion)
        throw Error(errores::operacionNoPermitida, origenAdo, QStringLiteral("No hay ninguna transacción abierta."));
    std::lock_guard l(n_->mutex);
    // Cleared first for the same reason as in CommitTrans: a failing rollback still ends the
    // transaction.
    n_->enTransaccion = false;
    qCDebug(lcAdo) << "ROLLBACK";
    n_->enlace->transaccion(detalle::Enlace::Transaccion::Deshace);
}

std::shared_ptr<Recordset> Connection::OpenSchema(int esquema)
{
    n_->exigeAbierta();
    // Only the tables schema, 20, is supported.
    if (esquema != adSchemaTables)
        throw Error(errores::argumentoNoValido, origenAdo,
                    QStringLiteral("Esquema no admitido: %1 (sólo tablas, 20).").arg(esquema));
    auto rs = std::make_shared<Recordset>();
    auto& d = rs->datos();
    d.nucleo = n_;
    // Always a client-side static recordset, because every row is read now while the mutex is
    // held.
    d.ubicacion = adUseClient;
    d.tipoCursor = adOpenStatic;
    d.bloqueo = adLockReadOnly;
    Resultado r;
    r.cliente = true;
    {
        std::lock_guard l(n_->mutex);
        try {
            auto c = n_->enlace->tablas();
            r.tieneFilas = true;
            r.columnas = c->columnas();
            std::vector<Variant> fila;
            while (c->siguiente(fila)) r.filas.push_back(fila);
        } catch (const Error&) {
            // Warnings are discarded on both paths, so they do not surface in the next statement's
            // infoMessage events.
            n_->enlace->tomaAvisos();
            throw;
        }
        n_->enlace->tomaAvisos();
    }
    // Installed after the mutex is released.
    d.instala(r);
    return rs;
}

}  // namespace ado
