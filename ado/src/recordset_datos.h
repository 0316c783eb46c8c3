#pragma once
// The state behind a Recordset. Fields hold a raw pointer to it; it lives as
// long as its Recordset (and, while an asynchronous open runs, as long as
// the job that fills it).

#include "filtro.h"
#include "nucleo.h"

#include <ado/recordset.h>

namespace ado::detalle {

struct DatosRecordset : std::enable_shared_from_this<DatosRecordset> {
    ~DatosRecordset();

    std::shared_ptr<Nucleo> nucleo;
    Recordset* dueño = nullptr;
    QString fuente;
    int ubicacion = adUseServer;
    int tipoCursor = adOpenForwardOnly;
    int bloqueo = adLockReadOnly;
    int opciones = adOptionUnspecified;
    int estado = adStateClosed;
    bool cliente = false;
    std::vector<Columna> columnas;
    bool clavesCompletas = false;

    // Client cursor: every row, the rows the filter lets through, and the
    // position among those (-1 = BOF, visibles.size() = EOF).
    std::vector<std::vector<Variant>> filas;
    std::vector<size_t> visibles;
    qsizetype pos = 0;

    // Server cursor: the open statement and its current row.
    std::unique_ptr<Cursor> cursor;
    std::vector<Variant> actual;
    bool finServidor = true;
    bool movido = false;   // MoveNext was called since the statement ran

    QString filtroTexto;
    std::unique_ptr<Filtro> filtro;

    // Edit in progress: the row being written and which fields were assigned.
    int modo = adEditNone;
    std::vector<Variant> pendiente;
    std::vector<bool> asignado;
    // The INSERT the last added row was written with and the fields it
    // named: rows added one after another with the same fields reuse it.
    QString insercion;
    std::vector<bool> asignadoInsercion;

    // Takes the rows or cursor of a finished statement; a failure reading the
    // first row goes into r.error.
    void instala(Resultado& r);
    void aplicaFiltro();
    void cierraCursor();
    void exigeAbierto() const;
    bool eof() const;
    bool bof() const;
    const std::vector<Variant>& filaActual() const;  // throws without a current row
    std::vector<Variant>* filaActualMutable();
    int indice(const QString& nombre) const;
};

}  // namespace ado::detalle
