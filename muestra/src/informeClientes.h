#pragma once
// The customer list of one province laid out with rolvex: a title block on
// the first page, column titles and "Página %p de %P" on every page, one
// line per customer (those no longer active in grey) and the total at the
// end.

#include <conexion/aConexion.h>
#include <rolvex/dIdoriv.h>

#include <cstdint>

// Lays the list out into `r` (a report with a printer, see dIdoriv) and
// returns the number of customers listed. Errors of the database are raised.
int construyeInformeClientes(rolvex::dIdoriv& r, aConexion& c, int32_t codProvincia, const QString& provincia);
