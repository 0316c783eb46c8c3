#pragma once
// Fields of a recordset. A Field is a small handle (recordset, position):
// copy it freely while its recordset lives. Value reads the current row (or
// the pending edit); assigning a value starts an edit of the current row
// unless AddNew started one.

#include <ado/ado_export.h>

#include <ado/constantes.h>
#include <plataforma/variant.h>

#include <QString>

#include <cstdint>

namespace ado {

namespace detalle { struct DatosRecordset; }

class ADO_EXPORT Field {
public:
    Field(detalle::DatosRecordset* rs, int indice) : rs_(rs), i_(indice) {}
    QString Name() const;
    int Type() const;
    int64_t DefinedSize() const;
    int Precision() const;
    int NumericScale() const;
    int64_t ActualSize() const;   // bytes or characters of the current value
    plataforma::Variant Value() const;
    void setValue(const plataforma::Variant& valor);
    Field& operator=(const plataforma::Variant& valor) { setValue(valor); return *this; }

private:
    detalle::DatosRecordset* rs_;
    int i_;
};

class ADO_EXPORT Fields {
public:
    explicit Fields(detalle::DatosRecordset* rs) : rs_(rs) {}
    int Count() const;
    Field Item(int indice) const;              // 0-based; out of range: error 3265
    Field Item(const QString& nombre) const;   // case-insensitive; missing: error 3265
    Field operator[](int indice) const { return Item(indice); }
    Field operator[](const QString& nombre) const { return Item(nombre); }
    // -1 when there is no field of that name.
    int indiceDe(const QString& nombre) const;

private:
    detalle::DatosRecordset* rs_;
};

}  // namespace ado
