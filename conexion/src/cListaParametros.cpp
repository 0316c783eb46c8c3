/*
 * Keeps one process-wide, case-insensitive parameter store. Setting a value lowercases the name,
 * records it in nombres_ in insertion order and stores the value in valores_, and parametro
 * returns names by 1-based position.
 */
#include "conexion/cListaParametros.h"

#include <plataforma/error.h>

cListaParametros& cListaParametros::instancia()
{
    static cListaParametros lista;
    return lista;
}

void cListaParametros::valor(const QString& nombre, const plataforma::Variant& v)
{
    const QString clave = nombre.toLower();
    // Removing the name before appending it moves a re-set name to the end, so nombres_ never
    // holds duplicates.
    nombres_.removeOne(clave);
    nombres_.append(clave);
    valores_.insert(clave, v);
}

plataforma::Variant cListaParametros::valor(const QString& nombre) const
{
    const auto it = valores_.constFind(nombre.toLower());
    if (it != valores_.constEnd())
        return *it;
    // With noHaceFaltaIniciar_ set, a missing name yields an empty string instead of throwing.
    if (noHaceFaltaIniciar_)
        return plataforma::Variant(QString());
    throw plataforma::Error(errorParametroNoEncontrado, QString(),
                            QStringLiteral("No se encontró el parámetro: ") + nombre);
}

bool cListaParametros::existeValor(const QString& nombre) const
{
    return valores_.contains(nombre.toLower());
}

int32_t cListaParametros::nParametros() const
{
    return static_cast<int32_t>(nombres_.size());
}

QString cListaParametros::parametro(int32_t indice) const
{
    // Positions are 1-based, so valid indices run from 1 to nParametros().
    if (indice < 1 || indice > nombres_.size())
        throw plataforma::Error(plataforma::errores::indiceFueraDeRango, QString(),
                                QStringLiteral("Subíndice fuera del intervalo"));
    return nombres_.at(indice - 1);
}

void cListaParametros::limpiar()
{
    valores_.clear();
    nombres_.clear();
}
