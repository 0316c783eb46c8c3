// aConexion: creating and altering tables without engine-specific DDL. The
// builder collects column definitions (nuevaTabla / añadeCamposTabla, then
// nuevoCampo per column) and emits one CREATE TABLE (creaTabla) or one
// ALTER TABLE ADD per column (modificaTabla). The engine writes each
// definition and every statement whose form differs between engines.
#include "conexion/aConexion.h"

#include "motores/motor.h"
#include "motores/textoSql.h"

#include <comun/modTorvask1.h>
#include <plataforma/error.h>

#include <QRandomGenerator>

#include <cmath>

namespace {

// Whether a value reads as a date: a date, or a text that converts to one.
bool esFecha(const plataforma::Variant& v)
{
    // A text counts as a date only when aFecha converts it to a valid date. A conversion error
    // means it is not a date.
    if (v.esFecha())
        return true;
    if (!v.esTexto())
        return false;
    try {
        return v.aFecha().isValid();
    } catch (const plataforma::Error&) {
        return false;
    }
}

}  // namespace

// A value written into SQL as it stands: numbers always with "." as the
// decimal separator, booleans as the engine stores them.
static QString comoTexto(const aConexion& c, const plataforma::Variant& v)
{
    // Booleans are checked first and go through the engine. Numbers go through motores::numero.
    // Everything else is written as raw text without quotes.
    if (v.tipo() == plataforma::Variant::Tipo::Booleano)
        return c.bol(v.aBooleano());
    if (v.esNumero())
        return motores::numero(v);
    return v.aTexto();
}

QString aConexion::textoDefecto(int32_t tipo, const Variant& defecto) const
{
    // An empty or null default gives an empty text, which modificaCampo reads as having no
    // default.
    if (defecto.esEmpty() || defecto.esNull())
        return {};
    // Codes 7 and 5 become engine literals. Codes 2 and 10 become engine dates only when the value
    // reads as a date: code 2 with "abc" falls through to comoTexto and is written as raw abc.
    if (tipo == 7 || tipo == 5)
        return literal(defecto.aTexto());
    if ((tipo == 2 || tipo == 10) && esFecha(defecto))
        return fecha(defecto);
    return comoTexto(*this, defecto);
}

void aConexion::ejecutaIgnorandoError(const QString& sql)
{
    // A statement allowed to fail leaves no error row behind.
    const bool depurador = desactivaDepurador_;
    // The previous value is saved and put back afterwards, so nested use keeps the caller's
    // setting.
    desactivaDepurador_ = true;
    try {
        executeNR(sql);
    } catch (const plataforma::Error&) {
    }
    desactivaDepurador_ = depurador;
}

// ---------------------------------------------------------------------------
// The builder.
// ---------------------------------------------------------------------------

void aConexion::nuevaTabla(const QString& tabla, bool eliminaSiExiste)
{
    // Starting a table throws away any definitions and keys left unfinished.
    tablaConstruccion_.clear();
    definicionesCampos_.clear();
    camposClave_.clear();
    // Existence is checked only on an open connection. Otherwise nothing is dropped and the name
    // is simply kept.
    if (conexionAbierta() && existeTabla(tabla)) {
        if (!eliminaSiExiste)
            throw plataforma::Error(errorTablaExiste, motores::origenErrores(),
                                    QStringLiteral("Ya existe una tabla con el mismo nombre en la base de datos."));
        executeNR(QStringLiteral("DROP TABLE ") + tabla);
    }
    tablaConstruccion_ = tabla;
}

void aConexion::nuevoCampo(const QString& nombre, int32_t tipo, int16_t tamaño, bool admiteNulos, bool clavePrimaria,
                           const Variant& defecto, bool autonumerico)
{
    motores::Columna c;
    c.nombre = nombre;
    c.codigo = tipo;
    c.defecto = textoDefecto(tipo, defecto);
    c.admiteNulos = admiteNulos;
    // campoAutonumerico_ is a one-shot flag consumed by the next column defined.
    c.autonumerico = autonumerico || campoAutonumerico_;
    c.tipo = tipoDato(tipo, tamaño).aTextoONulo();  // the engine's size errors reach the caller
    campoAutonumerico_ = false;

    definicionesCampos_ << motor().definicionCampo(c);
    // A key column is left out of the PRIMARY KEY list when it is autonumeric and the engine's
    // autonumericoEsClave is true.
    if (clavePrimaria && !(c.autonumerico && motor().autonumericoEsClave())) {
        if (!camposClave_.isEmpty())
            camposClave_ += QLatin1Char(',');
        camposClave_ += nombre;
    }
}

QString aConexion::sqlCreateTable() const
{
    // With table t, definitions dA and dB and key a, the result is "CREATE TABLE t (dA,dB,PRIMARY
    // KEY (a))".
    return QStringLiteral("CREATE TABLE ") + tablaConstruccion_ + QStringLiteral(" (") +
           definicionesCampos_.join(QLatin1Char(',')) +
           (camposClave_.isEmpty() ? QString() : QStringLiteral(",PRIMARY KEY (") + camposClave_ + QLatin1Char(')')) +
           QLatin1Char(')');
}

void aConexion::creaTabla()
{
    con_->Execute(sqlCreateTable(), nullptr, ado::adExecuteNoRecords);
    // The builder is cleared only after the CREATE succeeds; a failure leaves the definitions in
    // place.
    tablaConstruccion_.clear();
    definicionesCampos_.clear();
    camposClave_.clear();
}

void aConexion::añadeCamposTabla(const QString& tabla, bool silencioso)
{
    // Unlike nuevaTabla, this keeps camposClave_ and does not check the table. Keys collected here
    // are not used by añadeDefiniciones.
    tablaConstruccion_ = tabla;
    definicionesCampos_.clear();
    modificacionSilenciosa_ = silencioso;
}

// One ALTER TABLE ADD per collected column, each whole; a failure does not
// stop the others. Empties the builder and returns what failed.
std::vector<plataforma::Error> aConexion::añadeDefiniciones()
{
    std::vector<plataforma::Error> fallos;
    // Without a table name no statement runs, but the builder is still emptied.
    if (!tablaConstruccion_.isEmpty()) {
        for (const QString& d : std::as_const(definicionesCampos_)) {
            try {
                executeNR(QStringLiteral("ALTER TABLE ") + tablaConstruccion_ + QStringLiteral(" ADD ") + d);
            } catch (const plataforma::Error& e) {
                fallos.push_back(e);
            }
        }
    }
    tablaConstruccion_.clear();
    definicionesCampos_.clear();
    return fallos;
}

bool aConexion::modificaTabla()
{
    const std::vector<plataforma::Error> fallos = añadeDefiniciones();
    QString errores;
    for (const plataforma::Error& e : fallos)
        errores += e.descripcion() + QLatin1Char('\r');
    // Failures are joined with '\r' and shown unless the call was silent. The silent flag applies
    // to one modificaTabla only.
    if (!errores.isEmpty() && !modificacionSilenciosa_)
        modTorvask1::mensajeAplicacion(errores);
    modificacionSilenciosa_ = false;
    return fallos.empty();
}

// ---------------------------------------------------------------------------
// Single statements.
// ---------------------------------------------------------------------------

void aConexion::añadeCampoTabla(const QString& tabla, const QString& campo, int32_t tipo, int16_t tamaño, bool,
                                bool clavePrimaria, const Variant& defecto)
{
    // Does nothing when the table is missing or the column already exists. The nullability
    // argument is ignored, and the column is always created allowing nulls.
    if (!existeTabla(tabla) || existeCampo(tabla, campo))
        return;
    añadeCamposTabla(tabla, false);
    nuevoCampo(campo, tipo, tamaño, true, clavePrimaria, defecto, false);
    // The column's own ALTER is an engine error like the statements below:
    // the caller hears of it, and nothing else runs on a column that is not there.
    const std::vector<plataforma::Error> fallos = añadeDefiniciones();
    modificacionSilenciosa_ = false;
    if (!fallos.empty())
        throw fallos.front();
    // A boolean takes its default in the rows already there and then
    // refuses nulls, as a boolean created with the table does.
    if (tipo == 3 && !defecto.esEmpty() && !defecto.esNull()) {
        executeNR(QStringLiteral("UPDATE ") + tabla + QStringLiteral(" SET ") + campo + QLatin1Char('=') +
                  comoTexto(*this, defecto));
        const QString noNula = motor().columnaBooleanaNoNula(tabla, campo);
        if (!noNula.isEmpty())
            executeNR(noNula);
    }
}

void aConexion::modificaCampo(const QString& tabla, const QString& campo, int32_t tipo, int16_t tamaño,
                              bool admiteNulos, const Variant& defecto)
{
    // The column's default constraints are dropped before the column is altered.
    eliminaConstraints(tabla, campo);
    motores::Columna c;
    c.nombre = campo;
    c.codigo = tipo;
    c.tipo = tipoDato(tipo, tamaño).aTextoONulo();
    c.admiteNulos = admiteNulos;
    // A date column's default must be a date (the conversion error reaches
    // the caller before anything is changed).
    if (!defecto.esEmpty() && !defecto.esNull() && (tipo == 2 || tipo == 10))
        c.defecto = fecha(defecto);
    else
        c.defecto = textoDefecto(tipo, defecto);
    executeNR(motor().alteraColumna(tabla, c));
    if (c.defecto.isEmpty())
        return;
    const QString sql = motor().fijaDefecto(tabla, campo, c.defecto);
    if (sql.isEmpty())
        return;
    // Constraints are dropped again just before fijaDefecto, so the new default is the only one
    // left on the column.
    eliminaConstraints(tabla, campo);
    executeNR(sql);
}

void aConexion::eliminaConstraints(const QString& tabla, const QString& campo)
{
    const QString consulta = motor().consultaRestriccionesDefecto(tabla, campo);
    // An empty query from the engine means there are no default constraints to look for. Each
    // row's Name is dropped as a constraint.
    if (consulta.isEmpty())
        return;
    const auto cat = catalogo();
    auto r = cat->consulta(consulta);
    for (; r && r->State() == ado::adStateOpen && !r->Eof(); r->MoveNext())
        executeNR(QStringLiteral("ALTER TABLE ") + tabla + QStringLiteral(" DROP CONSTRAINT ") +
                  r->Fields().Item(QStringLiteral("Name")).Value().aTextoONulo());
}

void aConexion::eliminaColumna(const QString& tabla, const QString& campo)
{
    eliminaConstraints(tabla, campo);
    executeNR(QStringLiteral("ALTER TABLE ") + tabla + QStringLiteral(" DROP COLUMN ") + campo);
}

void aConexion::creaIndiceOClave(const QString& nombre, const QString& tabla, const QString& campos, bool esClave,
                                 bool agrupada, bool unico)
{
    if (campos.isEmpty()) {
        modTorvask1::mensajeAplicacion(QStringLiteral("No se seleccionaron campos para el índice"));
        return;
    }
    QStringList columnas;
    // Each name is trimmed and passed through the engine's columnaIndice, so "a, b" gives two
    // columns.
    for (const QString& c : campos.split(QLatin1Char(',')))
        columnas << motor().columnaIndice(motores::detalle::recorta(c));
    const QString lista = columnas.join(QLatin1Char(','));
    // Errors here, including a missing table, are shown as messages and never thrown.
    try {
        if (!existeTabla(tabla)) {
            modTorvask1::mensajeAplicacion(QStringLiteral("La tabla: ") + tabla + QStringLiteral(" no existe."));
            return;
        }
        if (esClave) {
            executeNR(motor().clavePrimaria(nombre, tabla, lista, agrupada));
        } else {
            // Any index with the same name is dropped first, and a failure, such as no such index,
            // is ignored.
            ejecutaIgnorandoError(motor().borraIndice(nombre, tabla));
            executeNR(QStringLiteral("CREATE ") + (unico ? QStringLiteral(" UNIQUE ") : QString()) +
                      QStringLiteral(" INDEX ") + nombre + QStringLiteral(" ON ") + tabla + QLatin1Char('(') + lista +
                      QLatin1Char(')'));
        }
    } catch (const plataforma::Error& e) {
        modTorvask1::mensajeAplicacion(e.descripcion());
    }
}

void aConexion::creaClavePrimaria(const QString& nombre, const QString& tabla, const QString& campos, bool agrupada,
                                  bool)
{
    // The last argument is ignored, and a primary key is never unique-flagged here.
    creaIndiceOClave(nombre, tabla, campos, true, agrupada, false);
}

void aConexion::creaIndiceTabla(const QString& nombre, const QString& tabla, const QString& campos, bool, bool unico)
{
    creaIndiceOClave(nombre, tabla, campos, false, false, unico);
}

void aConexion::creaClaveForanea(const QString& tabla, const QString& campo, const QString& tablaRef,
                                 const QString& campoRef)
{
    const auto cat = catalogo();
    motor().creaClaveForanea(*cat, tabla, campo, tablaRef, campoRef);
}

void aConexion::eliminaTabla(const QString& tabla)
{
    // An empty name throws. Errors while checking or dropping the table are swallowed.
    if (tabla.isEmpty())
        throw plataforma::Error(errorTablaSinNombre, motores::origenErrores(),
                                QStringLiteral("Ha intentado eliminar una tabla sin el nombre de la tabla."));
    try {
        if (existeTabla(tabla))
            executeNR(QStringLiteral("DROP TABLE ") + tabla);
    } catch (const plataforma::Error&) {
    }
}

QString aConexion::nuevaTablaTemporal()
{
    // A random value from 0 to 1000 is padded to four digits: 0.4567 gives 457, written as "0457",
    // and the base becomes "temp_<codConexion>_0457" before the engine adapts it.
    const int numero = static_cast<int>(std::lround(QRandomGenerator::global()->generateDouble() * 1000));
    const QString base = QStringLiteral("temp_") + QString::number(codConexion_) + QLatin1Char('_') +
                         QStringLiteral("%1").arg(numero, 4, 10, QLatin1Char('0'));
    motores::ContextoDialecto contexto;
    contexto.zonaHoraria = zonaHoraria_;
    contexto.lenguajeServidor = lenguajeServidor_;
    contexto.azure = azure_;
    const QString nombre = motor().nombreTablaTemporal(base, contexto);
    // For engines whose temporary tables are permanent, any leftover table with that name is
    // dropped, ignoring errors.
    if (motor().tablaTemporalPermanente())
        ejecutaIgnorandoError(QStringLiteral("DROP TABLE ") + nombre);
    return nombre;
}

void aConexion::creaTablaRapida(const QString& tabla, const QString& claves, const QString& campos)
{
    nuevaTabla(tabla, true);
    for (const QString& clave : motores::detalle::divide(claves, QLatin1Char(',')))
        nuevoCampo(clave, 0, -1, false, true);
    static const struct {
        QChar letra;
        int32_t tipo;
    } letras[] = {
        {QLatin1Char('L'), 0}, {QLatin1Char('I'), 1}, {QLatin1Char('S'), 8}, {QLatin1Char('M'), 4},
        {QLatin1Char('D'), 9}, {QLatin1Char('F'), 2}, {QLatin1Char('B'), 3}, {QLatin1Char('T'), 7},
    };
    // Each item reads "name LETTER [length] [N] [default]". "obs T 50 N x" gives code 7, size 50,
    // nullable and default x; "precio F N 0" gives code 2, nullable and default 0. Items with
    // fewer than two words or an unknown letter are skipped.
    for (const QString& item : motores::detalle::divide(campos, QLatin1Char(','))) {
        const QStringList palabras = item.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        if (palabras.size() < 2)
            continue;
        int32_t tipo = -1;
        for (const auto& l : letras)
            if (palabras.at(1) == QString(l.letra))
                tipo = l.tipo;
        if (tipo < 0)
            continue;
        // After the letter: [length of a text] [nullability mark] [default].
        const int primero = tipo == 7 ? 3 : 2;
        const int16_t tamaño = tipo == 7 && palabras.size() > 2 ? palabras.at(2).toShort() : int16_t(-1);
        // Any mark other than "N" makes the column not nullable. The default is read only after
        // the mark, so giving a default needs a mark before it.
        const bool nulos = palabras.size() > primero && palabras.at(primero) == QLatin1String("N");
        const Variant defecto = palabras.size() > primero + 1 ? Variant(palabras.at(primero + 1)) : Variant();
        nuevoCampo(palabras.at(0), tipo, tamaño, nulos, false, defecto, false);
    }
    creaTabla();
}
