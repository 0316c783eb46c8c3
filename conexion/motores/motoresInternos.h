#pragma once
// The engine singletons, each defined in its own file; only the factory
// `motorPara` (motor.cpp) reaches them.

#include "motores/motor.h"

namespace motores::detalle {

const Motor& motorAccess();
const Motor& motorSqlServer();
const Motor& motorMySql();
const Motor& motorOracle();
const Motor& motorSqlite();
const Motor& motorNulo();

// Date and date-time text in a Qt format, between single quotes.
QString entreComillas(const QDateTime& d, const QString& formato);

// Whether a stored value means true: Jet stores true as -1 (a 1 is not
// true); the other engines store 1 (the value read as a 16-bit integer).
// Null is never true.
bool esVerdadJet(const plataforma::Variant& v);
bool esVerdadUno(const plataforma::Variant& v);

// The SQL Server statement a multi-table update runs, also written by the
// engines whose UPDATE takes the same shape.
QString updateConFrom(const QString& tabla, const QString& set, const QString& join, const QString& where);

// The column definition of Access, SQL Server and MySQL: name, DDL type,
// `identidad` when autonumeric, NOT NULL, and a boolean's DEFAULT (0) or the
// given default.
QString definicionComun(const Columna& c, const QString& identidad);

// Entry `i` of a catalogue list: replaced when the list already has it,
// appended otherwise (a shorter answer leaves the later entries alone).
template <typename T>
void ponEn(std::vector<T>& lista, size_t i, T valor)
{
    if (i < lista.size())
        lista[i] = std::move(valor);
    else
        lista.push_back(std::move(valor));
}

// The classic field type number of a column, as the data-access layer
// reports it (engines without type numbers of their own).
int16_t tipoAdoColumna(Catalogo& cat, const QString& tabla, const QString& columna);

// Whether a result has a current row.
bool hayFila(const std::shared_ptr<ado::Recordset>& r);

}  // namespace motores::detalle
