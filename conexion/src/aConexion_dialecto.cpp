// aConexion: the engine-specific pieces of SQL and the data type catalogue.
// Each member hands the call to the engine of the current connection type,
// with the connection state that the piece depends on.
#include "conexion/aConexion.h"

#include "motores/motor.h"
#include "motores/textoSql.h"

#include <QApplication>

namespace {

// Builds a fresh dialect context from the connection's time zone, server language and Azure flag
// on every call, so an engine sees the connection's state as it is at that moment.
motores::ContextoDialecto contexto(const aConexion& c)
{
    motores::ContextoDialecto x;
    x.zonaHoraria = c.horasZona();
    x.lenguajeServidor = c.lenguajeServidor();
    x.azure = c.esAzure();
    return x;
}

}  // namespace

QString aConexion::fecha(const Variant& d) const
{
    // The value passes through aFecha before the engine sees it, so a value that cannot be read as
    // a date fails here rather than inside the engine.
    return motor().fecha(d.aFecha(), contexto(*this));
}

QString aConexion::fechaHora(const Variant& d) const
{
    return motor().fechaHora(d.aFecha(), contexto(*this));
}

QDateTime aConexion::fechaV(const Variant& d) const
{
    // Uses the shared motores conversion and does not consult the current engine.
    return motores::fechaV(d.aFecha());
}

QString aConexion::between(const Variant& desde, const Variant& hasta) const
{
    return motor().between(desde.aFecha(), hasta.aFecha(), contexto(*this));
}

QString aConexion::ahora() const
{
    return motor().ahora(contexto(*this));
}

QString aConexion::hoy() const
{
    return motor().hoy(contexto(*this));
}

QDateTime aConexion::ahoraSistema()
{
    // Asks the server for its own time; the engine's query must return a column named "ahora". A
    // missing, closed or empty recordset falls back to the local clock, and either result is kept
    // in ultimoAhoraSistema_.
    Recordset r = con_->Execute(motor().consultaAhora(contexto(*this)), nullptr, ado::adOptionUnspecified);
    if (r && r->State() == ado::adStateOpen && !r->Eof())
        ultimoAhoraSistema_ = r->Fields().Item(QStringLiteral("ahora")).Value().aFecha();
    else
        ultimoAhoraSistema_ = Variant(QDateTime::currentDateTime()).aFecha();
    return ultimoAhoraSistema_;
}

QDateTime aConexion::hoySistema()
{
    // Same as ahoraSistema but with the column "hoy". The fallback is the local date, read as a
    // date through Variant.
    Recordset r = con_->Execute(motor().consultaHoy(contexto(*this)), nullptr, ado::adOptionUnspecified);
    if (r && r->State() == ado::adStateOpen && !r->Eof())
        ultimoHoySistema_ = r->Fields().Item(QStringLiteral("hoy")).Value().aFecha();
    else
        ultimoHoySistema_ = Variant(QDate::currentDate()).aFecha();
    return ultimoHoySistema_;
}

QString aConexion::concat(const QString& s) const
{
    return motor().concat(s);
}

QString aConexion::concatena(const QString& lista) const
{
    return motor().concatena(lista);
}

QString aConexion::siNulo(const QString& columna, const QString& valor) const
{
    return motor().siNulo(columna, valor);
}

QString aConexion::condicion(const QString& e, const QString& siCierto, const QString& siFalso) const
{
    return motor().condicion(e, siCierto, siFalso);
}

QString aConexion::sql_like(const QString& columna, const QString& patron) const
{
    return motor().sql_like(columna, patron);
}

// aplana, como, numero, dbl, cur, une, descTipoDato and tipoDatoSqlServerAC call motores functions
// directly and give the same text whatever engine is connected.
QString aConexion::aplana(const QString& s)
{
    return motores::aplana(s);
}

QString aConexion::literal(const QString& texto) const
{
    return motor().literal(texto);
}

QString aConexion::como(const Variant& v)
{
    return motores::como(v);
}

QString aConexion::numero(const Variant& v)
{
    return motores::numero(v);
}

QString aConexion::dbl(double d)
{
    return motores::dbl(d);
}

QString aConexion::cur(const Variant& v)
{
    return motores::cur(v);
}

// bol, bolv, verdad and bolActivo go through the engine, because the way a boolean is written and
// read depends on it.
QString aConexion::bol(bool b) const
{
    return motor().bol(b);
}

aConexion::Variant aConexion::bolv(bool b) const
{
    return motor().bolv(b);
}

aConexion::Variant aConexion::verdad() const
{
    return motor().verdad();
}

bool aConexion::bolActivo(const Variant& v) const
{
    return motor().bolActivo(v);
}

QString aConexion::une(const QString& tabla, const QString& lista)
{
    return motores::une(tabla, lista);
}

void aConexion::update(const QString& tabla, const QString& set, const QString& join, const QString& where)
{
    // An empty text from the engine means it built no statement, and then nothing runs.
    const QString sql = motor().update(tabla, set, join, where);
    if (!sql.isEmpty())
        executeNR(sql);
}

aConexion::Variant aConexion::tipoDato(int32_t codigo, int16_t tamaño) const
{
    return motor().tipoDato(codigo, tamaño);
}

aConexion::Variant aConexion::descTipoDato(int32_t codigo)
{
    return motores::descTipoDato(codigo);
}

int32_t aConexion::datoTipo(const QString& nombreTipo, int16_t tamaño, int16_t decimales) const
{
    return motor().datoTipo(nombreTipo, tamaño, decimales);
}

int32_t aConexion::tipoDatoSqlServerAC(const QString& nombreTipo)
{
    return motores::tipoDatoSqlServerAC(nombreTipo);
}

int32_t aConexion::tipoDatoType(int32_t tipoAdo, int16_t precision, int16_t decimales) const
{
    // An empty result makes the call beep and return 0, so callers get 0 for a field type with no
    // matching column.
    const std::optional<int32_t> codigo = motor().tipoDatoType(tipoAdo, precision, decimales);
    if (!codigo)
        QApplication::beep();  // a field type no engine column stands for
    return codigo.value_or(0);
}
