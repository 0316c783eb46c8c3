/*
 * Implements the Recordset and its Fields/Field views over a DatosRecordset shared by shared_ptr,
 * which holds the columns, the rows, the position and any pending edit. Open settles the cursor
 * type and lock, then Requery runs the statement through the connection's Nucleo, either directly
 * or as a job on its worker whose completion is posted back to the owner's thread; both paths hand
 * the Resultado to instala. A client cursor keeps every row and moves an index over `visibles`,
 * the rows the filter admits, while a forward-only cursor keeps one row in `actual` and reads the
 * next under the connection's mutex. Field assignments and AddNew collect values in
 * `pendiente`/`asignado` until Update writes them as a parameterized INSERT or UPDATE, and every
 * move saves a pending edit first.
 */
#include "recordset_datos.h"

#include <ado/connection.h>

#include <QRegularExpression>
#include <QScopeGuard>

namespace ado::detalle {

// The extern declaration gives this namespace-scope const external linkage, so other files can use
// the same error source.
extern const QString origenAdo;
const QString origenAdo = QStringLiteral("ADO");

namespace {

// `que` names the rejected operation inside the message.
Error noPermitido(const QString& que)
{
    return Error(errores::operacionNoPermitida, origenAdo,
                 QStringLiteral("La operación solicitada no está permitida en este contexto: %1.").arg(que));
}
}  // namespace

DatosRecordset::~DatosRecordset() { cierraCursor(); }

// Destroying a provider cursor is provider code, so it runs under the connection mutex like every
// other call into the link; without a nucleo there is no lock to take.
void DatosRecordset::cierraCursor()
{
    if (!cursor) return;
    if (nucleo) {
        std::lock_guard l(nucleo->mutex);
        cursor.reset();
    } else {
        cursor.reset();
    }
}

// Checked before the open bit so that a running statement reports its own error rather than
// "object closed".
void DatosRecordset::exigeAbierto() const
{
    if (estado == adStateExecuting)
        throw Error(errores::operacionNoPermitida, origenAdo,
                    QStringLiteral("No se permite esta operación mientras el objeto se está ejecutando."));
    if (!(estado & adStateOpen)) throw errorCerrado();
}

// Clears every per-result field first, including the cached INSERT and the key flag, so nothing of
// an earlier row, edit or table carries over. On error or a rowless result the recordset stays
// closed and r.error is left for the caller.
void DatosRecordset::instala(Resultado& r)
{
    cierraCursor();
    filas.clear();
    visibles.clear();
    actual.clear();
    modo = adEditNone;
    movido = false;
    clavesCompletas = false;
    insercion.clear();
    if (r.error || !r.tieneFilas) {
        estado = adStateClosed;  // a statement without rows gives a closed recordset
        return;
    }
    columnas = std::move(r.columnas);
    cliente = r.cliente;
    // A client result takes all rows at once; aplicaFiltro rebuilds `visibles` and puts the
    // position on the first visible row.
    if (cliente) {
        filas = std::move(r.filas);
        estado = adStateOpen;
        aplicaFiltro();
        return;
    }
    cursor = std::move(r.cursor);
    try {
        // `nucleo` must be set here; Open assigns it before Requery runs.
        std::lock_guard l(nucleo->mutex);
        // Reading the first row now lets eof() answer before any MoveNext: an empty result sets
        // finServidor at once. A failure is stored in r.error and closes the recordset.
        finServidor = !cursor->siguiente(actual);
    } catch (const Error& e) {
        r.error = e;
        cursor.reset();
        estado = adStateClosed;
        return;
    }
    estado = adStateOpen;
}

// `visibles` lists indices into `filas`, in order. Example: five rows where the filter admits rows
// 1 and 3 give visibles = {1, 3}, and pos 0 shows filas[1]. With no filter every row is listed.
void DatosRecordset::aplicaFiltro()
{
    visibles.clear();
    visibles.reserve(filas.size());
    for (size_t i = 0; i < filas.size(); ++i)
        if (!filtro || filtro->cumple(filas[i])) visibles.push_back(i);
    pos = 0;  // the first visible row, or EOF when there is none
}

// While AddNew is pending the new row counts as current, so neither end is reported. Client
// example: two visible rows and pos 2 give EOF.
bool DatosRecordset::eof() const
{
    if (estado != adStateOpen) return true;
    if (modo == adEditAdd) return false;
    return cliente ? pos >= qsizetype(visibles.size()) : finServidor;
}

// A client cursor is at BOF after MovePrevious from the first row (pos -1) or when no row is
// visible. A server cursor is at BOF only when the result was empty and no move has happened.
bool DatosRecordset::bof() const
{
    if (estado != adStateOpen) return true;
    if (modo == adEditAdd) return false;
    if (cliente) return pos < 0 || visibles.empty();
    return finServidor && !movido;
}

// During an edit the pending copy is returned, so Field::Value shows unsaved values; with no
// current row it throws errorSinRegistro.
const std::vector<Variant>& DatosRecordset::filaActual() const
{
    exigeAbierto();
    if (modo != adEditNone) return pendiente;
    if (cliente) {
        if (pos < 0 || pos >= qsizetype(visibles.size())) throw errorSinRegistro();
        return filas[visibles[size_t(pos)]];
    }
    if (finServidor) throw errorSinRegistro();
    return actual;
}

// The same lookup without the state and edit checks and without throwing: null when there is no
// current row. Update uses it for the WHERE values and to store the saved row.
std::vector<Variant>* DatosRecordset::filaActualMutable()
{
    if (cliente) {
        if (pos < 0 || pos >= qsizetype(visibles.size())) return nullptr;
        return &filas[visibles[size_t(pos)]];
    }
    return finServidor ? nullptr : &actual;
}

// Linear, case-insensitive search; with duplicate names the first column wins.
int DatosRecordset::indice(const QString& nombre) const
{
    for (size_t i = 0; i < columnas.size(); ++i)
        if (columnas[i].nombre.compare(nombre, Qt::CaseInsensitive) == 0) return int(i);
    return -1;
}

}  // namespace ado::detalle

namespace ado {

using namespace detalle;

namespace {

Error noEncontrado(const QString& que)
{
    return Error(errores::elementoNoEncontrado, origenAdo,
                 QStringLiteral("No se encontró el elemento en la colección que corresponde al nombre "
                                "o al ordinal pedido: %1.").arg(que));
}

// The table an Update writes to when the driver could not say: the first
// name after FROM in the statement.
QString tablaDeSql(const QString& sql)
{
    // Built once. Example: "SELECT * FROM [dbo].[Clientes] WHERE x=1" captures "[dbo].[Clientes]"
    // and returns "dbo.Clientes". Only the first FROM in the text counts, and the result is empty
    // when there is none.
    static const QRegularExpression re(QStringLiteral(R"(\bFROM\s+([\[\]`"\w.]+))"),
                                       QRegularExpression::CaseInsensitiveOption);
    const auto m = re.match(sql);
    if (!m.hasMatch()) return {};
    QString t = m.captured(1);
    t.remove('[').remove(']').remove('`').remove('"');
    return t;
}
}  // namespace

// `dueño` lets an asynchronous completion pass this Recordset to the after-event; Fields sees the
// shared data directly.
Recordset::Recordset() : d_(std::make_shared<DatosRecordset>()), campos_(d_.get()) { d_->dueño = this; }

Recordset::~Recordset()
{
    if (d_->estado == adStateExecuting && d_->nucleo) {
        // The job holds the data alive; let it finish before the recordset goes.
        d_->nucleo->interrumpe();
        d_->nucleo->trabajador.espera();
    }
    // A posted completion can still run after this object is gone; clearing `dueño` makes it
    // report a null recordset.
    d_->dueño = nullptr;
}

void Recordset::Open(const QString& source, Connection& conexion, int cursorType, int lockType, int opciones)
{
    if (d_->estado != adStateClosed)
        throw Error(errores::objetoAbierto, origenAdo,
                    QStringLiteral("No se permite esta operación si el objeto está abierto."));
    auto n = conexion.nucleo();
    n->exigeAbierta();
    if (source.trimmed().isEmpty())
        throw Error(errores::argumentoNoValido, origenAdo, QStringLiteral("No se indicó la sentencia del Recordset."));
    d_->nucleo = n;
    d_->fuente = source;
    // Unspecified cursor type and lock become forward-only and read-only.
    d_->tipoCursor = cursorType == adOpenUnspecified ? adOpenForwardOnly : cursorType;
    d_->bloqueo = lockType == adLockUnspecified ? adLockReadOnly : lockType;
    d_->opciones = opciones;
    // Example: adOpenKeyset at the server becomes adOpenStatic; any type at the client becomes
    // adOpenStatic. Requery reads every row for any type but forward-only, so static means a
    // client cursor.
    if (d_->tipoCursor != adOpenForwardOnly && d_->ubicacion == adUseServer) d_->tipoCursor = adOpenStatic;
    if (d_->ubicacion == adUseClient) d_->tipoCursor = adOpenStatic;
    // The filter is dropped because the new statement's columns may differ.
    d_->filtroTexto.clear();
    d_->filtro.reset();
    Requery(opciones);
}

void Recordset::Requery(int opciones)
{
    auto n = d_->nucleo;
    if (!n) throw errorCerrado();
    n->exigeAbierta();
    if (d_->estado == adStateExecuting) throw noPermitido(QStringLiteral("Requery durante la ejecución"));
    const bool cliente = d_->tipoCursor != adOpenForwardOnly;
    // The unspecified value is excluded before the bit test, so it never counts as asynchronous.
    const bool asincrono = opciones != adOptionUnspecified && (opciones & adAsyncExecute);
    d_->cierraCursor();
    // The recordset is closed before the before-event, so a failing execution leaves it closed.
    d_->estado = adStateClosed;
    n->antes(d_->fuente, d_->tipoCursor, d_->bloqueo, asincrono ? adAsyncExecute : adOptionUnspecified);
    auto reponFiltro = [](DatosRecordset& d) {
        if (d.estado == adStateOpen && d.cliente && d.filtro) d.aplicaFiltro();
    };
    if (asincrono) {
        // Executing and `asincronas` stay raised until the posted completion runs on the owner's
        // thread.
        d_->estado = adStateExecuting;
        ++n->asincronas;
        std::shared_ptr<DatosRecordset> d = d_;
        const QString sql = d_->fuente;
        // The job captures the shared data and a copy of the SQL, never `this`, so it stays valid
        // if the Recordset is destroyed. The result is wrapped in a shared_ptr to reach the posted
        // completion, and errors go to despues rather than being thrown.
        n->trabajador.encola([n, d, sql, cliente, reponFiltro] {
            auto r = std::make_shared<Resultado>(n->ejecuta(sql, cliente, false));
            n->alDueño([n, d, r, reponFiltro] {
                --n->asincronas;
                d->instala(*r);
                reponFiltro(*d);
                n->despues(*r, d->dueño);
            });
        });
        return;
    }
    Resultado r = n->ejecuta(d_->fuente, cliente, false);
    d_->instala(r);
    reponFiltro(*d_);
    // The after-event sees the error before it is rethrown to the caller.
    n->despues(r, this);
    if (r.error) throw *r.error;
}

// Closing a closed recordset is an error; a running statement is cancelled first. Columns, filter
// and cursor settings are kept.
void Recordset::Close()
{
    if (d_->estado == adStateClosed) throw errorCerrado();
    if (d_->estado == adStateExecuting) Cancel();
    d_->cierraCursor();
    d_->filas.clear();
    d_->visibles.clear();
    d_->actual.clear();
    d_->modo = adEditNone;
    d_->estado = adStateClosed;
}

// Outside execution, Cancel only discards a pending edit.
void Recordset::Cancel()
{
    if (d_->estado == adStateExecuting && d_->nucleo) {
        d_->nucleo->interrumpe();
        d_->nucleo->trabajador.espera();
        // The completion is posted; until it runs the recordset shows closed.
        d_->estado = adStateClosed;
        return;
    }
    if (d_->modo != adEditNone) CancelUpdate();
}

void Recordset::CancelUpdate()
{
    d_->modo = adEditNone;
    d_->pendiente.clear();
    d_->asignado.clear();
}

int Recordset::State() const { return d_->estado; }
bool Recordset::Eof() const { d_->exigeAbierto(); return d_->eof(); }
bool Recordset::Bof() const { d_->exigeAbierto(); return d_->bof(); }

// Forward-only cursors report -1; client cursors count only the rows the filter admits.
int64_t Recordset::RecordCount() const
{
    d_->exigeAbierto();
    return d_->cliente ? int64_t(d_->visibles.size()) : -1;
}

// One-based: pos 0 reports 1.
int64_t Recordset::AbsolutePosition() const
{
    d_->exigeAbierto();
    if (!d_->cliente) return adPosUnknown;
    if (d_->visibles.empty() || d_->pos < 0) return adPosBOF;
    if (d_->pos >= qsizetype(d_->visibles.size())) return adPosEOF;
    return d_->pos + 1;
}

// Example: with three visible rows, 0 and 4 are rejected. A pending edit is saved before moving;
// if that save throws, the position is unchanged.
void Recordset::setAbsolutePosition(int64_t posicion)
{
    d_->exigeAbierto();
    if (!d_->cliente) throw noPermitido(QStringLiteral("AbsolutePosition en un cursor de solo avance"));
    if (posicion < 1 || posicion > int64_t(d_->visibles.size()))
        throw Error(errores::argumentoNoValido, origenAdo,
                    QStringLiteral("La posición %1 no existe en el Recordset.").arg(posicion));
    if (d_->modo != adEditNone) Update();
    d_->pos = qsizetype(posicion - 1);
}

// Until the first MoveNext a forward-only cursor is still on its first row, so the statement is
// not run again.
void Recordset::MoveFirst()
{
    d_->exigeAbierto();
    if (d_->modo != adEditNone) Update();
    if (d_->cliente) {
        d_->pos = 0;
        return;
    }
    // Forward-only: back to the first row means running the statement again.
    if (d_->movido) Requery();
}

void Recordset::MoveNext()
{
    d_->exigeAbierto();
    if (d_->modo != adEditNone) Update();
    if (d_->eof()) throw errorSinRegistro();
    if (d_->cliente) {
        ++d_->pos;
        return;
    }
    // Set before the read, so MoveFirst re-runs the statement even when this read fails.
    d_->movido = true;
    std::lock_guard l(d_->nucleo->mutex);
    // A closed connection has no link to read from; the cursor is marked ended so eof() turns
    // true.
    if (!d_->nucleo->enlace) {
        d_->finServidor = true;
        throw errorCerrado();
    }
    // A cursor that failed to move is at its end.
    auto alFinal = qScopeGuard([this] { d_->finServidor = true; });
    d_->finServidor = !d_->cursor->siguiente(d_->actual);
    alFinal.dismiss();
}

// From the first row pos becomes -1, which is BOF; a second call then throws.
void Recordset::MovePrevious()
{
    d_->exigeAbierto();
    if (!d_->cliente) throw noPermitido(QStringLiteral("MovePrevious en un cursor de sólo avance"));
    if (d_->modo != adEditNone) Update();
    if (d_->bof()) throw errorSinRegistro();
    --d_->pos;
}

void Recordset::MoveLast()
{
    d_->exigeAbierto();
    if (!d_->cliente) throw noPermitido(QStringLiteral("MoveLast en un cursor de sólo avance"));
    if (d_->modo != adEditNone) Update();
    // With no visible row pos stays 0, which eof() reports as EOF.
    d_->pos = qsizetype(d_->visibles.size()) - 1;
    if (d_->pos < 0) d_->pos = 0;
}

Fields& Recordset::Fields() { return campos_; }
QString Recordset::Source() const { return d_->fuente; }
int Recordset::EditMode() const { return d_->modo; }

// Every field starts as Null and unassigned, so only fields set afterwards go into the INSERT.
void Recordset::AddNew()
{
    d_->exigeAbierto();
    if (d_->bloqueo == adLockReadOnly) throw noPermitido(QStringLiteral("AddNew en un Recordset de sólo lectura"));
    if (d_->modo != adEditNone) Update();
    d_->modo = adEditAdd;
    d_->pendiente.assign(d_->columnas.size(), Variant::nulo());
    d_->asignado.assign(d_->columnas.size(), false);
}

void Recordset::Update()
{
    auto& d = *d_;
    d.exigeAbierto();
    if (d.modo == adEditNone) return;
    auto n = d.nucleo;
    if (!n || !n->enlace) throw errorCerrado();

    std::vector<Columna>& cols = d.columnas;
    // Key flags are asked for once per result; instala resets the flag.
    if (!d.clavesCompletas) {
        std::lock_guard l(n->mutex);
        n->enlace->completaClaves(cols, tablaDeSql(d.fuente));
        d.clavesCompletas = true;
    }
    QString tabla;
    // All assigned fields must name the same base table; when none names one, the FROM table is
    // used.
    for (size_t i = 0; i < cols.size(); ++i)
        if (d.asignado[i] && !cols[i].tabla.isEmpty()) {
            if (!tabla.isEmpty() && tabla.compare(cols[i].tabla, Qt::CaseInsensitive) != 0)
                throw noPermitido(QStringLiteral("Update de campos de varias tablas"));
            tabla = cols[i].tabla;
        }
    if (tabla.isEmpty()) tabla = tablaDeSql(d.fuente);
    if (tabla.isEmpty())
        throw Error(errores::operacionNoPermitida, origenAdo,
                    QStringLiteral("No se puede saber en qué tabla guardar la fila de: %1").arg(d.fuente));

    auto cita = [&](const QString& s) { return n->enlace->cita(s); };
    auto nombreBase = [&](size_t i) { return cols[i].columnaBase.isEmpty() ? cols[i].nombre : cols[i].columnaBase; };
    std::vector<Variant> parametros;
    QString sql;
    if (d.modo == adEditAdd) {
        for (size_t i = 0; i < cols.size(); ++i)
            if (d.asignado[i]) parametros.push_back(d.pendiente[i]);
        // The INSERT text is cached with the assignment pattern it was built for. Example: columns
        // a, b, c with a and c assigned give "INSERT INTO t (a,c) VALUES (?,?)"; no assignment
        // gives DEFAULT VALUES.
        if (d.insercion.isEmpty() || d.asignadoInsercion != d.asignado) {
            QStringList nombres, marcas;
            for (size_t i = 0; i < cols.size(); ++i)
                if (d.asignado[i]) {
                    nombres << cita(nombreBase(i));
                    marcas << QStringLiteral("?");
                }
            d.insercion = nombres.isEmpty() ? QStringLiteral("INSERT INTO %1 DEFAULT VALUES").arg(cita(tabla))
                                            : QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                                                  .arg(cita(tabla), nombres.join(','), marcas.join(','));
            d.asignadoInsercion = d.asignado;
        }
        sql = d.insercion;
    } else {
        // The original values come from the stored row, not the pending copy, so the WHERE matches
        // what was read.
        const std::vector<Variant>* original = d.filaActualMutable();
        if (!original) throw errorSinRegistro();
        QStringList sets, donde;
        for (size_t i = 0; i < cols.size(); ++i)
            if (d.asignado[i]) {
                sets << cita(nombreBase(i)) + QStringLiteral("=?");
                parametros.push_back(d.pendiente[i]);
            }
        // Nothing assigned: the edit is just dropped.
        if (sets.isEmpty()) {
            CancelUpdate();
            return;
        }
        // With any key column only key columns go into the WHERE; otherwise it skips long columns
        // and those with a base name but no table. Null or Empty originals use IS NULL, since "=?"
        // never matches Null. Example: key id and assigned nombre give "UPDATE t SET nombre=?
        // WHERE id=?" with parameters {new nombre, old id}.
        bool hayClave = false;
        for (const auto& c : cols) hayClave = hayClave || c.clave;
        for (size_t i = 0; i < cols.size(); ++i) {
            if (hayClave ? !cols[i].clave : (cols[i].largo || (cols[i].tabla.isEmpty() && !cols[i].columnaBase.isEmpty())))
                continue;
            const Variant& v = (*original)[i];
            if (v.esNull() || v.esEmpty()) {
                donde << cita(nombreBase(i)) + QStringLiteral(" IS NULL");
            } else {
                donde << cita(nombreBase(i)) + QStringLiteral("=?");
                parametros.push_back(v);
            }
        }
        sql = QStringLiteral("UPDATE %1 SET %2 WHERE %3").arg(cita(tabla), sets.join(','), donde.join(QStringLiteral(" AND ")));
    }

    auto c = n->ejecutaParametros(sql, parametros);  // throws; the edit stays pending
    // Zero affected rows on an edit means the row changed or is gone since it was read; the error
    // leaves the edit pending.
    if (d.modo == adEditInProgress && c->filasAfectadas() == 0)
        throw Error(int32_t(0x80040E38), origenAdo,
                    QStringLiteral("No se encuentra la fila para actualizar. Algunos valores pueden haber "
                                   "cambiado desde que se leyó por última vez."));
    c.reset();

    if (d.modo == adEditAdd) {
        for (size_t i = 0; i < cols.size(); ++i)
            if (cols[i].autoIncremento && !d.asignado[i]) {
                std::lock_guard l(n->mutex);
                d.pendiente[i] = n->enlace->ultimoId();
            }
        // The new row is appended to `visibles` whatever the filter says and becomes current.
        if (d.cliente) {
            d.filas.push_back(d.pendiente);
            d.visibles.push_back(d.filas.size() - 1);
            d.pos = qsizetype(d.visibles.size()) - 1;
        } else {
            // A forward-only cursor does not show added rows; the new row
            // stays readable as the current one until the next move.
            d.actual = d.pendiente;
            d.finServidor = false;
        }
    } else if (auto* fila = d.filaActualMutable()) {
        *fila = d.pendiente;
    }
    d.modo = adEditNone;
    d.pendiente.clear();
    d.asignado.clear();
}

QString Recordset::Filter() const { return d_->filtroTexto; }

// The filter is parsed before any state changes, so a malformed one throws and leaves the old
// filter and any edit untouched. Empty text clears the filter, and that is the only filter a
// forward-only cursor accepts.
void Recordset::setFilter(const QString& filtro)
{
    d_->exigeAbierto();
    if (!d_->cliente && !filtro.trimmed().isEmpty())
        throw noPermitido(QStringLiteral("Filter necesita un cursor de cliente o estático"));
    std::unique_ptr<Filtro> nuevo;
    if (!filtro.trimmed().isEmpty()) nuevo = std::make_unique<Filtro>(filtro, d_->columnas);
    if (d_->modo != adEditNone) Update();
    d_->filtro = std::move(nuevo);
    d_->filtroTexto = filtro;
    if (d_->cliente) d_->aplicaFiltro();
}

int Recordset::CursorLocation() const { return d_->ubicacion; }
// Only while closed; the next Open uses it to settle the cursor type.
void Recordset::setCursorLocation(int u)
{
    if (d_->estado != adStateClosed)
        throw Error(errores::objetoAbierto, origenAdo,
                    QStringLiteral("No se permite esta operación si el objeto está abierto."));
    if (u != adUseServer && u != adUseClient)
        throw Error(errores::argumentoNoValido, origenAdo,
                    QStringLiteral("Ubicación de cursor no válida: %1 (2 servidor, 3 cliente).").arg(u));
    d_->ubicacion = u;
}
int Recordset::CursorType() const { return d_->tipoCursor; }
int Recordset::LockType() const { return d_->bloqueo; }

// --- Fields ----------------------------------------------------------------

int Fields::Count() const { return rs_->estado == adStateOpen ? int(rs_->columnas.size()) : 0; }

int Fields::indiceDe(const QString& nombre) const { return rs_->indice(nombre); }

// Ordinals are zero-based and are checked against the current columns.
Field Fields::Item(int indice) const
{
    if (rs_->estado != adStateOpen) throw errorCerrado();
    if (indice < 0 || indice >= int(rs_->columnas.size())) throw noEncontrado(QString::number(indice));
    return Field(rs_, indice);
}

// Case-insensitive; with duplicate names the first column wins.
Field Fields::Item(const QString& nombre) const
{
    if (rs_->estado != adStateOpen) throw errorCerrado();
    const int i = rs_->indice(nombre);
    if (i < 0) throw noEncontrado(nombre);
    return Field(rs_, i);
}

// These accessors check no state; they index `columnas` with the ordinal Item validated.
QString Field::Name() const { return rs_->columnas[size_t(i_)].nombre; }
int Field::Type() const { return rs_->columnas[size_t(i_)].tipo; }
int64_t Field::DefinedSize() const { return rs_->columnas[size_t(i_)].tamaño; }
int Field::Precision() const { return rs_->columnas[size_t(i_)].precision; }
int Field::NumericScale() const { return rs_->columnas[size_t(i_)].escala; }

// Binary and text report their current length, Null and Empty report 0, and other types report the
// defined size.
int64_t Field::ActualSize() const
{
    const Variant v = Value();
    if (v.esNull() || v.esEmpty()) return 0;
    if (v.esBytes()) return v.aBytes().size();
    if (v.esTexto()) return v.aTexto().size();
    return DefinedSize();
}

// Reads through filaActual, so during an edit it shows the pending value and at BOF/EOF it throws.
plataforma::Variant Field::Value() const { return rs_->filaActual()[size_t(i_)]; }

// The first assignment starts an edit by copying the current row, so it throws when there is none;
// after AddNew the pending row already exists. Empty is stored as Null.
void Field::setValue(const plataforma::Variant& valor)
{
    auto& d = *rs_;
    d.exigeAbierto();
    if (d.bloqueo == adLockReadOnly)
        throw Error(errores::operacionNoPermitida, origenAdo,
                    QStringLiteral("No se puede modificar el campo '%1': el Recordset es de sólo lectura.")
                        .arg(Name()));
    if (d.modo == adEditNone) {
        d.pendiente = d.filaActual();  // throws without a current row
        d.asignado.assign(d.columnas.size(), false);
        d.modo = adEditInProgress;
    }
    d.pendiente[size_t(i_)] = valor.esEmpty() ? Variant::nulo() : valor;
    d.asignado[size_t(i_)] = true;
}

}  // namespace ado
