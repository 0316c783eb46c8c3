// aConexion: statements, the connection's execute events, retries, named
// result sets and the history of recent statements.
#include "conexion/aConexion.h"

#include "motores/motor.h"
#include "motores/textoSql.h"
#include "registro.h"

#include <comun/modTorvask1.h>
#include <plataforma/error.h>
#include <plataforma/eventos.h>
#include <plataforma/interaccion.h>

#include <QScopeGuard>

namespace {

// The history's separator: one middle dot.
const QChar kSeparadorHistorial(0x00B7);

}  // namespace

// ---------------------------------------------------------------------------
// Events of the wrapped connection. They run for every statement, also those
// that fail, before the call that ran the statement returns (or, for
// asynchronous work, while the caller lets events run).
// ---------------------------------------------------------------------------

void aConexion::con_WillExecute(const QString& source, int, int, int)
{
    // Both flags are cleared at the start of each statement, so after Execute returns or throws
    // they describe that statement alone; ejecutaSinTimeout and ejecutaAccion read them.
    errorProtocoloTDS_ = false;
    errorTimeOut_ = false;
    // The wait indicator comes on here unless relojDesactivado_ is set, and con_ExecuteComplete
    // always turns it off.
    if (!relojDesactivado_)
        plataforma::interaccion().reloj(true);
    if (modoDepuracion_)
        inicioQuery_ = contadorMs();
    // Kept because con_ExecuteComplete does not receive the statement text and needs it for the
    // log, the error row and the history.
    queryEnCurso_ = source;
}

void aConexion::con_ExecuteComplete(qint64, const ado::Error* error, int status, ado::Recordset* recordset)
{
    plataforma::interaccion().reloj(false);
    // Copied first: the logging and error-row statements run below fire con_WillExecute again,
    // which overwrites queryEnCurso_.
    const QString comando = queryEnCurso_;
    if (modoDepuracion_)
        anotaSentenciaLog(recordset);
    // registrandoSql_ stops the statement that writes the log from being logged in turn.
    if (modoRegistroSql_ && !registrandoSql_)
        anotaRegistroSql(comando);

    if (status == ado::adStatusErrorsOccurred && error) {
        // Kept so that rs can tell an asynchronous failure from an empty result.
        ultimoError_ = std::make_unique<ado::Error>(*error);
        if (error->numero() == ado::errores::tiempoAgotado) {
            errorTimeOut_ = true;
            qCDebug(lcConexion) << "Tiempo de espera agotado";
        } else if (error->numero() == ado::errores::conexionPerdida) {
            roturaDetectada_ = true;
            qCDebug(lcConexion) << "Conexión rota";
        } else if (motor().esErrorProtocolo(error->descripcion())) {
            errorProtocoloTDS_ = true;
            qCDebug(lcConexion) << "Error de protocolo TDS: se repite sin anotarlo";
            return;
        }
        // Timeouts, broken connections and every other error get an error row, unless the debugger
        // is off or an error row is already being written. The row's own INSERT fires these events
        // too.
        if (!desactivaDepurador_ && !registrandoError_)
            escribeErrorEjecucion(error->descripcion(), comando);
        return;
    }
    // Only statements that succeeded enter the history, and statements run while an error row is
    // written are left out.
    if (!registrandoError_)
        anotaHistorial(comando);
}

void aConexion::escribeErrorEjecucion(const QString& descripcion, const QString& comando)
{
    registrandoError_ = true;
    // The error row is a statement of its own: its events must not change
    // what the flags say about the caller's statement.
    const bool timeOut = errorTimeOut_;
    const bool protocolo = errorProtocoloTDS_;
    try {
        // historialQuerys empties the ring, so each error row carries only the statements since
        // the previous row.
        const QString historial = historialQuerys();
        // With an action description of "Guardar" and an error "x", the text becomes "Guardar x".
        // It is cut to 250 characters.
        const QString texto =
            (descripcionAccion_.isEmpty() ? descripcion : descripcionAccion_ + QLatin1Char(' ') + descripcion).left(250);
        const QString sql = QStringLiteral("INSERT INTO tErrores (fecha,codConexion,error,query,historial) ") +
                            QStringLiteral(" VALUES (") + ahora() + QLatin1Char(',') +
                            QString::number(codConexion_) + QLatin1Char(',') + literal(texto) + QLatin1Char(',') +
                            literal(comando) + QLatin1Char(',') +
                            (historial.isEmpty() ? QStringLiteral("null") : literalAplanado(historial)) +
                            QStringLiteral(" )");
        // Runs directly on con_, so its events fire while registrandoError_ is set and cannot
        // start another error row.
        con_->Execute(sql, nullptr, ado::adExecuteNoRecords);
    } catch (const plataforma::Error& e) {
        // A failed error row must never hide the caller's own failure.
        qCDebug(lcConexion).noquote() << "No se pudo anotar el error en tErrores:" << e.descripcion();
    } catch (...) {
        qCDebug(lcConexion) << "No se pudo anotar el error en tErrores";
    }
    errorTimeOut_ = timeOut;
    errorProtocoloTDS_ = protocolo;
    // Cleared so that a description set by ejecutaAccion labels one error row only.
    descripcionAccion_.clear();
    registrandoError_ = false;
}

// The texts of an error row are trimmed of blanks (as `aplana` does) and
// written as the engine's literal.
QString aConexion::literalAplanado(const QString& texto) const
{
    return literal(motores::detalle::recorta(texto));
}

// Writes an error row on the caller's request. Empty query or history texts are written as null,
// and only the message is cut to 250 characters.
void aConexion::marcaError(const QString& mensajeError, const QString& query, const QString& historial)
{
    if (desactivaDepurador_)
        return;
    executeNR(QStringLiteral("INSERT INTO tErrores (fecha,codConexion,error,query,historial) ") +
              QStringLiteral(" VALUES (") + ahora() + QLatin1Char(',') + QString::number(codConexion_) +
              QLatin1Char(',') + literalAplanado(mensajeError.left(250)) +
              (query.isEmpty() ? QStringLiteral(",null") : QLatin1Char(',') + literalAplanado(query)) +
              (historial.isEmpty() ? QStringLiteral(",null") : QLatin1Char(',') + literalAplanado(historial)) +
              QStringLiteral(" )"));
}

// ---------------------------------------------------------------------------
// History of successful statements: a ring of ten slots.
// ---------------------------------------------------------------------------

void aConexion::anotaHistorial(const QString& texto)
{
    // Index 0 means the ring is empty, and after that it cycles 1 to 10. At 10, 10 % 10 + 1 = 1,
    // so the oldest entry in slot 0 is overwritten.
    indiceHistorial_ = static_cast<int16_t>(indiceHistorial_ % 10 + 1);
    historial_[static_cast<size_t>(indiceHistorial_ - 1)] = texto;
}

QString aConexion::historialQuerys()
{
    if (indiceHistorial_ == 0)
        return QString();
    QStringList lista;
    // Newest first. With index 3 the order is slots 3, 2, 1, then 10 down to 4. Slots never
    // written add empty entries to the join.
    for (int i = indiceHistorial_; i >= 1; --i)
        lista.append(historial_[static_cast<size_t>(i - 1)]);
    for (int i = 10; i > indiceHistorial_; --i)
        lista.append(historial_[static_cast<size_t>(i - 1)]);
    // Reading the history also resets it.
    indiceHistorial_ = 0;
    historial_.fill(QString());
    return lista.join(kSeparadorHistorial);
}

// ---------------------------------------------------------------------------
// Execution members.
// ---------------------------------------------------------------------------

void aConexion::executeNR(const QString& sql)
{
    con_->Execute(sql, nullptr, ado::adExecuteNoRecords);
}

bool aConexion::empiezaTransaccionPropia()
{
    try {
        // When BeginTrans fails with operacionNoPermitida, the result is false, so the caller runs
        // without a transaction of its own. Any other error propagates.
        con_->BeginTrans();
        return true;
    } catch (const ado::Error& e) {
        if (e.numero() == ado::errores::operacionNoPermitida)
            return false;
        throw;
    }
}

void aConexion::deshazTransaccion()
{
    try {
        // A failed rollback is only logged, so the exception that caused it is the one the caller
        // sees.
        con_->RollbackTrans();
    } catch (const plataforma::Error& e) {
        qCDebug(lcConexion).noquote() << "No se pudo deshacer la transacción:" << e.descripcion();
    }
}

void aConexion::enUnaTransaccion(const std::function<void()>& pasos)
{
    // Commits or rolls back only a transaction that this call opened itself. Any exception from
    // pasos is rethrown after the rollback.
    const bool propia = empiezaTransaccionPropia();
    try {
        pasos();
    } catch (...) {
        if (propia)
            deshazTransaccion();
        throw;
    }
    if (propia)
        con_->CommitTrans();
}

void aConexion::executeAsincronoNR(const QString& sql)
{
    // Asks for asynchronous execution and returns without waiting for the statement.
    con_->Execute(sql, nullptr, ado::adExecuteNoRecords | ado::adAsyncExecute);
}

void aConexion::ejecuta(const QString& sql)
{
    // Repeats the statement for as long as the user agrees. Declining returns normally, and the
    // error goes no further.
    for (;;) {
        try {
            con_->Execute(sql, nullptr, ado::adOptionUnspecified);
            return;
        } catch (const plataforma::Error& e) {
            if (!modTorvask1::preguntaSiNo(e.descripcion() + QLatin1Char('\r') +
                                           QStringLiteral("¿Desea repetir la query?")))
                return;
        }
    }
}

void aConexion::ejecutaSinTimeout(const QString& sql, int16_t nVecesMaximo)
{
    int16_t intentos = 0;
    for (;;) {
        // Set on each pass, so failed attempts write no error row. The guard sets it back to false
        // at the end of each pass, including when an error is thrown, whatever it was before.
        desactivaDepurador_ = true;
        const auto restaura = qScopeGuard([this] { desactivaDepurador_ = false; });
        try {
            con_->Execute(sql, nullptr, ado::adOptionUnspecified);
        } catch (const plataforma::Error&) {
            // Only timeouts are retried, as reported by con_ExecuteComplete. With nVecesMaximo 3
            // the statement runs at most three times, and the third timeout is thrown; a value of
            // 0 or 1 allows a single run.
            if (errorTimeOut_) {
                ++intentos;
                if (intentos < nVecesMaximo)
                    continue;
            }
            throw;
        }
        return;
    }
}

aConexion::Recordset aConexion::ejecutaAccion(const QString& sql, const QString& descripcionAccion)
{
    // Set before the statement, so an error row written during its events carries the description
    // as a prefix.
    descripcionAccion_ = descripcionAccion;
    Recordset resultado;
    bool reintentado = false;
    for (;;) {
        try {
            resultado = con_->Execute(sql, nullptr, ado::adOptionUnspecified);
        } catch (const plataforma::Error&) {
            // Errors are not thrown: a failure gives an empty recordset.
            resultado.reset();
        }
        // A protocol error is retried once. A second one returns whatever the retry produced.
        if (errorProtocoloTDS_ && !reintentado) {
            reintentado = true;
            continue;
        }
        return resultado;
    }
}

bool aConexion::rs(Recordset& r, const QString& sql, bool asinc)
{
    for (;;) {
        try {
            // The asynchronous path reuses r or creates it, closes it if open, and opens a
            // server-side, forward-only, read-only cursor. It then polls every 100 ms while events
            // keep running.
            if (asinc) {
                if (!r)
                    r = std::make_shared<ado::Recordset>();
                if (r->State() == ado::adStateOpen)
                    r->Close();
                r->setCursorLocation(ado::adUseServer);
                // Cleared so that an error left over from an earlier statement is not taken as
                // this one's failure.
                ultimoError_.reset();
                r->Open(sql, *con_, ado::adOpenForwardOnly, ado::adLockReadOnly, ado::adAsyncExecute);
                while (r->State() & ado::adStateExecuting) {
                    plataforma::dejaCorrerMensajes();
                    plataforma::duerme(100);
                }
                // An asynchronous statement that failed leaves the recordset
                // closed and tells why only through the execute event: that
                // is a failure, not a result.
                if (r->State() == ado::adStateClosed && ultimoError_)
                    throw ado::Error(*ultimoError_);
            } else {
                r = con_->Execute(sql, nullptr, ado::adOptionUnspecified);
            }
            return true;
        } catch (const plataforma::Error& e) {
            // Without a broken connection the user is asked. On yes, a pending asynchronous open
            // is cancelled, with any error ignored, and the loop starts again.
            if (!roturaDetectada_) {
                if (modTorvask1::preguntaSiNo(QStringLiteral("Error obteniendo datos.") + QLatin1Char('\r') +
                                              e.descripcion() + QLatin1Char('\r') +
                                              QStringLiteral("¿Desea intentarlo otra vez?"))) {
                    if (asinc && r) {
                        try {
                            r->Cancel();
                        } catch (const plataforma::Error&) {
                        }
                    }
                    continue;
                }
                return false;
            }
            // After a broken connection there is no question: it reconnects only if
            // reconectarSiRotura_ is set, and returns false.
            if (reconectarSiRotura_)
                reconecta(false);
            return false;
        }
    }
}

int32_t aConexion::nRegistros(const QString& tabla, const QString& filtro)
{
    // filtro is appended straight after the table name, so it must bring its own leading space, as
    // in " WHERE x=1".
    Recordset r = con_->Execute(QStringLiteral("SELECT count(*) as n FROM ") + tabla + filtro, nullptr,
                                ado::adOptionUnspecified);
    if (!r || r->State() != ado::adStateOpen || r->Eof())
        return 0;
    const Variant n = r->Fields().Item(QStringLiteral("n")).Value();
    // A null or non-positive count is reported as 0, like a missing or empty result.
    if (n.esNull() || n.aDoble() <= 0)
        return 0;
    return n.aEntero32();
}

int32_t aConexion::ERindiceDuplicado() const
{
    return motor().errorIndiceDuplicado();
}

int32_t aConexion::ERtimeOut() const
{
    return motor().errorTimeOut();
}

// ---------------------------------------------------------------------------
// Named result sets.
// ---------------------------------------------------------------------------

aConexion::Recordset aConexion::Buffer(const QString& nombre) const
{
    // Names are lowercased, so "Clientes" and "CLIENTES" refer to the same set. An unknown name
    // gives an empty recordset.
    return buffers_.value(nombre.toLower());
}

void aConexion::cargaBuffer(const QString& nombre, const QString& sql)
{
    const QString clave = nombre.toLower();
    // Loading under an existing name drops the old set and moves the name to the end of the load
    // order. If Execute throws, the old set is already gone.
    buffers_.remove(clave);
    nombresBuffers_.removeOne(clave);
    Recordset r = con_->Execute(sql, nullptr, ado::adOptionUnspecified);
    buffers_.insert(clave, r);
    nombresBuffers_.append(clave);
}

aConexion::Recordset aConexion::datosBuffer(const QString& nombre, const QString& filtro)
{
    Recordset r = Buffer(nombre);
    if (!r)
        throw plataforma::Error(91, QString(),
                                QStringLiteral("No existe el resultado con nombre: ") + nombre);
    // Clearing first means the new filter applies to the full set and not on top of an earlier
    // filter.
    r->setFilter(QString());
    r->setFilter(filtro);
    return r;
}

void aConexion::recargaBuffers()
{
    // Requeries in load order. Names whose entry is empty are skipped.
    for (const QString& clave : std::as_const(nombresBuffers_))
        if (const Recordset& r = buffers_.value(clave))
            r->Requery();
}

void aConexion::vaciaBuffers()
{
    buffers_.clear();
    nombresBuffers_.clear();
}
