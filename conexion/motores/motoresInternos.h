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

}  // namespace motores::detalle
