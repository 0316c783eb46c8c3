// aConexion: what the database holds. Each question goes to the engine, which
// knows its catalogue (or raises error 20000 where it has none); the lists of
// tables, columns and foreign keys stay in the connection to be read back by
// index after one call.
#include "conexion/aConexion.h"

#include "motores/motor.h"
#include "motores/textoSql.h"

#include <plataforma/error.h>

namespace {

// Raises the shared out-of-range error with the engines' error source. Being [[noreturn]], it lets
// entrada end in a plain return with no value after the check.
[[noreturn]] void fueraDeRango()
{
    throw plataforma::Error(plataforma::errores::indiceFueraDeRango, motores::origenErrores(),
                            QStringLiteral("Subíndice fuera del intervalo"));
}

// Reads the lists kept by the connection with indexes that start at 1. Index 1 gives element 0.
// With three entries, index 3 gives element 2, while 0, negative values or 4 raise. It returns a
// reference into the list, so it stays usable only until the next call that refills that list.
template <typename Lista>
const auto& entrada(const Lista& lista, int16_t indice)
{
    if (indice < 1 || static_cast<size_t>(indice) > static_cast<size_t>(lista.size()))
        fueraDeRango();
    return lista[static_cast<size_t>(indice - 1)];
}

}  // namespace

// Uses the connection's own catalogue when one is set. Otherwise each call builds a new
// CatalogoAdo over the ADO connection with the connection type and login from the settings, so
// each question reads the database again.
std::shared_ptr<motores::Catalogo> aConexion::catalogo()
{
    if (catalogoPropio_)
        return catalogoPropio_;
    return std::make_shared<motores::CatalogoAdo>(*con_, ajustes_.tipoConexion, ajustes_.login);
}

bool aConexion::existeTabla(const QString& tabla)
{
    // The shared pointer is held for the whole call because the engine works on the dereferenced
    // catalogue.
    const auto cat = catalogo();
    return motor().existeTabla(*cat, tabla);
}

bool aConexion::existeCampo(const QString& tabla, const QString& campo)
{
    const auto cat = catalogo();
    return motor().existeCampo(*cat, tabla, campo);
}

bool aConexion::existeIndice(const QString& tabla, const QString& indice)
{
    const auto cat = catalogo();
    return motor().existeIndice(*cat, tabla, indice);
}

bool aConexion::existeProcedimiento(const QString& nombre)
{
    const auto cat = catalogo();
    return motor().existeProcedimiento(*cat, nombre);
}

// Writes the engine's table names into tablas_ by position: existing slots are overwritten and
// further names are appended. It returns the count from this call, which bounds the indexes the
// caller is meant to pass to tabla().
int32_t aConexion::nTablas()
{
    const auto cat = catalogo();
    const QStringList nombres = motor().tablas(*cat);
    for (qsizetype i = 0; i < nombres.size(); ++i) {
        if (i < tablas_.size())
            tablas_[i] = nombres.at(i);
        else
            tablas_.append(nombres.at(i));
    }
    return static_cast<int32_t>(nombres.size());
}

// Reads by 1-based index the names stored by the last call to nTablas.
QString aConexion::tabla(int16_t indice) const
{
    return entrada(tablas_, indice);
}

// The engine fills campos_ with one description per column and returns their number.
// parametroCampo then reads them by 1-based index.
aConexion::Variant aConexion::nCampos(const QString& tabla)
{
    const auto cat = catalogo();
    return Variant(motor().nCampos(*cat, tabla, campos_));
}

// Picks one property of a column described by the last nCampos call. 0 is the name, 1 the type, 2
// the length, 3 the default, 4 nullable, 5 primary key and 6 the type code. Flags come back as "S"
// or "N", and any other number gives empty text. selectInto relies on these numbers.
QString aConexion::parametroCampo(int16_t indice, int32_t campo) const
{
    const motores::DescripcionCampo& d = entrada(campos_, indice);
    const auto sn = [](bool b) { return b ? QStringLiteral("S") : QStringLiteral("N"); };
    switch (campo) {
    case 0: return d.nombre;
    case 1: return d.tipo;
    case 2: return d.longitud;
    case 3: return d.defecto;
    case 4: return sn(d.admiteNulos);
    case 5: return sn(d.clavePrimaria);
    case 6: return QString::number(d.codigo);
    default: return {};
    }
}

// The engine fills clavesForaneas_ for the table and returns how many it found, for
// parametroClaveForanea to read.
int32_t aConexion::nClavesForaneas(const QString& tabla)
{
    const auto cat = catalogo();
    return motor().clavesForaneas(*cat, tabla, clavesForaneas_);
}

// Selects a property of a stored foreign key by its name. Any name other than the four checked
// gives empty text.
QString aConexion::parametroClaveForanea(int16_t indice, const QString& campo) const
{
    const motores::ClaveForanea& c = entrada(clavesForaneas_, indice);
    if (campo == QLatin1String("campoOrigen"))
        return c.campoOrigen;
    if (campo == QLatin1String("campoDestino"))
        return c.campoDestino;
    if (campo == QLatin1String("tablaDestino"))
        return c.tablaDestino;
    if (campo == QLatin1String("claveForanea"))
        return c.nombre;
    return {};
}

aConexion::Variant aConexion::maxLength(const QString& tabla, const QString& campo)
{
    const auto cat = catalogo();
    return motor().maxLength(*cat, tabla, campo);
}

int16_t aConexion::tamañoCampo(const QString& tabla, const QString& campo)
{
    const auto cat = catalogo();
    return motor().tamañoCampo(*cat, tabla, campo);
}

int16_t aConexion::tipoDatoCampo(const QString& tabla, const QString& campo)
{
    const auto cat = catalogo();
    return motor().tipoDatoCampo(*cat, tabla, campo);
}

void aConexion::añadeDefectoCampo(const QString& tabla, const QString& campo, const QString& defecto)
{
    const auto cat = catalogo();
    executeNR(motor().añadeDefectoCampo(*cat, tabla, campo, defecto));
}

// Looks up the code of the row whose reference column equals valor, which is written as a literal
// of the engine. It returns -1 when the result is missing, closed or empty. When several rows
// match, only the first one's code is returned.
int32_t aConexion::codRef(const QString& tabla, const QString& campoRef, const QString& campoCod,
                          const Variant& valor)
{
    Recordset r = con_->Execute(QStringLiteral("SELECT ") + campoCod + QStringLiteral(" FROM ") + tabla +
                                    QStringLiteral(" WHERE ") + campoRef + QLatin1Char('=') +
                                    literal(valor.aTextoONulo()),
                                nullptr, ado::adOptionUnspecified);
    if (!r || r->State() != ado::adStateOpen || r->Eof())
        return -1;
    return r->Fields().Item(campoCod).Value().aEntero32();
}

void aConexion::añadeReferenciaExterna(const QString& tablaOrigen, const QString& camposOrigen,
                                       const QString& tablaDestino, const QString& camposDestino)
{
    using motores::detalle::recorta;
    // The four names are trimmed before both the lookup and the insert, so names that differ only
    // in surrounding spaces count as the same reference.
    const QString to = recorta(tablaOrigen), co = recorta(camposOrigen);
    const QString td = recorta(tablaDestino), cd = recorta(camposDestino);
    auto r = std::make_shared<ado::Recordset>();
    r->Open(QStringLiteral("SELECT * FROM tReferenciasExternas WHERE tablaOrigen=") + literal(to) +
                QStringLiteral(" AND camposOrigen=") + literal(co) + QStringLiteral(" AND tablaDestino=") + literal(td) +
                QStringLiteral(" AND camposDestino=") + literal(cd),
            *con_, ado::adOpenStatic, ado::adLockOptimistic);
    // A row is added only when no identical one exists, so calling again with the same names adds
    // no second row.
    if (r->Eof()) {
        r->AddNew();
        r->Fields().Item(QStringLiteral("tablaOrigen")).setValue(Variant(to));
        r->Fields().Item(QStringLiteral("camposOrigen")).setValue(Variant(co));
        r->Fields().Item(QStringLiteral("tablaDestino")).setValue(Variant(td));
        r->Fields().Item(QStringLiteral("camposDestino")).setValue(Variant(cd));
        actualiza(*r);
    }
    r->Close();
}
