// aConexion: reading single values and saving records, with the failures
// written to the error table or shown, so that callers need not handle the
// data-access errors themselves.
#include "conexion/aConexion.h"

#include <comun/modTorvask1.h>
#include <plataforma/error.h>

// Stores the field name and the recordset's source in ultimoCampoAsignado_ before reading, so if
// Item or Value throws, the member still names the field being accessed.
aConexion::Variant aConexion::campo(ado::Recordset& r, const QString& nombre)
{
    ultimoCampoAsignado_ = nombre + QStringLiteral(" en ") + r.Source();
    return r.Fields().Item(nombre).Value();
}

// Same bookkeeping as the reading overload, done before the write so that a failing setValue still
// leaves the field name behind.
void aConexion::campo(ado::Recordset& r, const QString& nombre, const Variant& valor)
{
    ultimoCampoAsignado_ = nombre + QStringLiteral(" en ") + r.Source();
    r.Fields().Item(nombre).setValue(valor);
}

// Unlike campo, a plataforma::Error from the lookup is caught here. It is logged with marcaError
// and an empty Variant is returned, and a second failure while logging is swallowed as well.
aConexion::Variant aConexion::r(ado::Recordset& rs, const QString& nombre)
{
    try {
        return rs.Fields().Item(nombre).Value();
    } catch (const plataforma::Error& e) {
        try {
            marcaError(QStringLiteral("Error accediendo a campo: ") + nombre + QStringLiteral(": ") + e.descripcion(),
                       rs.Source(), QString());
        } catch (const plataforma::Error&) {
            // Reading a field never fails for the caller.
        }
        return Variant();
    }
}

// For a missing field the user is shown a message naming the field and the source, and
// Variant::nulo() is returned rather than the empty Variant that r gives.
aConexion::Variant aConexion::dato(ado::Recordset& rs, const QString& nombre)
{
    try {
        return rs.Fields().Item(nombre).Value();
    } catch (const plataforma::Error&) {
        modTorvask1::mensajeAplicacion(QStringLiteral("No se encuentra el campo '") + nombre +
                                       QStringLiteral("' en el resultado: ") + rs.Source());
        return Variant::nulo();
    }
}

// Throws errorQuerySinResultados when the execution gives no recordset, a closed one or one with
// no rows. Otherwise it returns the named field of the first row.
aConexion::Variant aConexion::contenido(const QString& nombre, const QString& query)
{
    Recordset r = con_->Execute(query, nullptr, ado::adOptionUnspecified);
    if (!r || r->State() != ado::adStateOpen || r->Eof())
        throw plataforma::Error(errorQuerySinResultados, QString(),
                                QStringLiteral("La query no devolvió resultados: ") + query);
    return r->Fields().Item(nombre).Value();
}

aConexion::Variant aConexion::valorCampo(const QString& nombre, const QString& query)
{
    // Unlike contenido, only a null recordset is turned into errorQuerySinResultados.
    Recordset r = con_->Execute(query, nullptr, ado::adOptionUnspecified);
    if (!r)
        throw plataforma::Error(errorQuerySinResultados, QString(),
                                QStringLiteral("La query no devolvió resultados: ") + query);
    // With no row this raises the data-access layer's "no current record".
    return r->Fields().Item(nombre).Value();
}

// Builds comma-joined "name=value" pairs. For example, fields a="x,y" and b="50%" give
// "a=x%44y,b=50%37".
QString aConexion::contenidoRegistro(ado::Recordset& rs)
{
    QString texto;
    ado::Fields& campos = rs.Fields();
    const int n = campos.Count();
    for (int i = 0; i < n; ++i) {
        const ado::Field f = campos.Item(i);
        QString valor;
        try {
            valor = f.Value().aTextoONulo();
        } catch (const plataforma::Error&) {
            valor.clear();
        }
        // '%' is escaped before ',' because doing it the other way round would turn each "%44"
        // just added into "%3744".
        valor.replace(QLatin1Char('%'), QStringLiteral("%37"));
        valor.replace(QLatin1Char(','), QStringLiteral("%44"));
        texto += f.Name() + QLatin1Char('=') + valor + QLatin1Char(',');
    }
    // Drops the trailing comma. With zero fields the text stays empty.
    if (texto.endsWith(QLatin1Char(',')))
        texto.chop(1);
    return texto;
}

// Returns true on success. On failure it logs the record dump and the edit mode and then rethrows,
// so it never returns false.
bool aConexion::actualiza(ado::Recordset& rs)
{
    try {
        rs.Update();
        return true;
    } catch (const plataforma::Error& e) {
        const QString descripcion = contenidoRegistro(rs);
        const int modo = rs.EditMode();
        QString mensaje;
        // The prefix tells a failed new row from a failed edit, and gives any other mode as its
        // number.
        if (modo == ado::adEditAdd)
            mensaje = QStringLiteral("Añadir Recordset: ") + e.descripcion();
        else if (modo == ado::adEditInProgress)
            mensaje = QStringLiteral("Actualizar Recordset: ") + e.descripcion();
        else
            mensaje = QStringLiteral("Edit mode=") + QString::number(modo) + QStringLiteral(" Recordset: ") +
                      e.descripcion();
        try {
            marcaError(mensaje, aplana(descripcion), QString());
        } catch (const plataforma::Error&) {
            // The caller is told the save's own failure, below.
        }
        throw;
    }
}

// Returns the code of the row whose campoDes equals valorCampo, adding a row with the next code
// from codsiguiente when none exists. Blank or whitespace-only input returns null without
// querying. tabla and campoDes are joined into the statement as they are.
aConexion::Variant aConexion::nuevoElemento(const QString& tabla, const QString& campoCod,
                                            const QString& campoDes, const QString& valorCampo)
{
    if (valorCampo.trimmed().isEmpty())
        return Variant::nulo();
    // The value is data: written as a literal it can neither break nor
    // change the statement.
    auto r = std::make_shared<ado::Recordset>();
    r->Open(QStringLiteral("SELECT * FROM ") + tabla + QStringLiteral(" WHERE ") + campoDes + QLatin1Char('=') +
                literal(valorCampo),
            *con_, ado::adOpenForwardOnly, ado::adLockOptimistic);
    Variant codigo = Variant::nulo();
    if (r->Eof()) {
        r->AddNew();
        const int32_t nuevo = codsiguiente(tabla, campoCod, QString());
        r->Fields().Item(campoCod).setValue(Variant(nuevo));
        r->Fields().Item(campoDes).setValue(Variant(valorCampo));
        // If the save fails, actualiza logs and rethrows, so the recordset is not closed and no
        // code is returned.
        actualiza(*r);
        codigo = Variant(nuevo);
    } else {
        codigo = r->Fields().Item(campoCod).Value();
    }
    r->Close();
    return codigo;
}
