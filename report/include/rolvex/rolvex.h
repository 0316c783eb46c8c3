#pragma once
// The report library: build a report with dIdoriv, print it, preview it.
#include <rolvex/tipos.h>
#include <rolvex/cObjeto.h>
#include <rolvex/cObjetos.h>
#include <rolvex/dIdoriv.h>
#include <rolvex/RolvexPreview.h>
#include <rolvex/dialogos.h>
#include <rolvex/registro.h>
