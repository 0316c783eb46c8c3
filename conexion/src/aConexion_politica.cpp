// aConexion: the next free code of a table, with an optional database-side
// sequence listed in tSecuencias.
#include "conexion/aConexion.h"

#include <plataforma/error.h>

void aConexion::cargaTablasSecuencia()
{
    // The list is read once per connection; a connection whose database has
    // no sequence table works without it (max()+1 for every code).
    secuencias_.reset();
    auto r = std::make_shared<ado::Recordset>();
    r->setCursorLocation(ado::adUseClient);
    const bool depurador = desactivaDepurador_;
    desactivaDepurador_ = true;  // a missing table is not an error worth a row
    try {
        r->Open(QStringLiteral("SELECT * FROM tSecuencias"), *con_, ado::adOpenStatic, ado::adLockReadOnly);
        secuencias_ = r;
    } catch (const plataforma::Error&) {
    }
    desactivaDepurador_ = depurador;
}

int32_t aConexion::codsiguiente(const QString& tabla, const QString& campoCod, const QString& filtro)
{
    int32_t codigo = 0;
    if (filtro.isEmpty() && secuencias_ && secuencias_->State() == ado::adStateOpen) {
        secuencias_->setFilter(QString());
        secuencias_->setFilter(QStringLiteral("tabla='") + aplana(tabla) + QStringLiteral("' AND campocod='") +
                               aplana(campoCod) + QLatin1Char('\''));
        if (!secuencias_->Eof()) {
            Recordset r = con_->Execute(QStringLiteral("secuencia('") + tabla + QStringLiteral("','") + campoCod +
                                            QStringLiteral("')"),
                                        nullptr, ado::adOptionUnspecified);
            if (r && r->State() == ado::adStateOpen && !r->Eof()) {
                const Variant v = r->Fields().Item(0).Value();
                codigo = v.esNull() ? 0 : v.aEntero32();
            }
        }
    }
    if (codigo == 0) {
        QString sql = QStringLiteral("SELECT max(") + campoCod + QStringLiteral(") as ultCod FROM ") + tabla;
        if (!filtro.isEmpty())
            sql += QStringLiteral(" WHERE ") + filtro;
        Recordset r = con_->Execute(sql, nullptr, ado::adOptionUnspecified);
        if (!r || r->State() != ado::adStateOpen || r->Eof())
            return 1;
        const Variant ultimo = r->Fields().Item(QStringLiteral("ultCod")).Value();
        codigo = ultimo.esNull() ? 1 : ultimo.aEntero32() + 1;
    }
    return codigo;
}
