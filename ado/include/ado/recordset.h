#pragma once
// A recordset: the rows of one statement and the current position in them.
//
// Client cursor (CursorLocation adUseClient, or a static/keyset cursor type):
// every row is read when the statement ends; RecordCount, MoveFirst,
// MovePrevious, Filter and Requery work on that buffer. Server cursor
// (adUseServer, forward-only): one row at a time, read on MoveNext, so memory
// does not grow with the rows (long binary columns are read in chunks).
//
// Editing: AddNew, field assignment, Update (an INSERT, or an UPDATE that
// finds the row by its key columns or, without a key, by all its original
// values), values bound as parameters; CancelUpdate drops the pending row.

#include <ado/ado_export.h>

#include <ado/constantes.h>
#include <ado/error.h>
#include <ado/field.h>

#include <QString>

#include <cstdint>
#include <memory>

namespace ado {

class Connection;
namespace detalle { struct DatosRecordset; }

class ADO_EXPORT Recordset {
public:
    Recordset();
    ~Recordset();
    Recordset(const Recordset&) = delete;
    Recordset& operator=(const Recordset&) = delete;

    // opciones: -1 or adAsyncExecute (State is adStateExecuting until the
    // rows are there; executeComplete of the connection tells the outcome).
    void Open(const QString& source, Connection& conexion, int cursorType = adOpenUnspecified,
              int lockType = adLockUnspecified, int opciones = adOptionUnspecified);
    void Close();
    void Requery(int opciones = adOptionUnspecified);
    // Stops an asynchronous open; in an edit, drops the pending changes.
    void Cancel();
    void CancelUpdate();

    int State() const;
    bool Eof() const;   // the classic EOF (a macro name in C, hence the spelling)
    bool Bof() const;
    int64_t RecordCount() const;  // -1 on a forward-only server cursor
    void MoveFirst();
    void MoveNext();
    void MovePrevious();
    void MoveLast();
    // 1-based row among the visible ones; adPosBOF/adPosEOF at either end,
    // adPosUnknown on a forward-only server cursor (which cannot be placed).
    int64_t AbsolutePosition() const;
    void setAbsolutePosition(int64_t posicion);

    ado::Fields& Fields();
    Field operator[](const QString& nombre) { return Fields().Item(nombre); }
    Field operator[](int indice) { return Fields().Item(indice); }

    QString Source() const;
    int EditMode() const;
    void AddNew();
    void Update();

    QString Filter() const;
    void setFilter(const QString& filtro);  // "" shows every row

    int CursorLocation() const;
    void setCursorLocation(int ubicacion);  // before Open
    int CursorType() const;
    int LockType() const;

    detalle::DatosRecordset& datos() { return *d_; }

private:
    std::shared_ptr<detalle::DatosRecordset> d_;
    ado::Fields campos_;
};

}  // namespace ado
