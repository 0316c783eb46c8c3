/*
 * Shows an ado::Recordset as a flat Qt table. setRecordset takes the field names and the row count
 * inside one model reset, copying the rows of a cursor that cannot be placed and leaving any other
 * to be read on demand. valor is the single read path, and data uses it for the display and edit
 * roles.
 */
#include <controles/modeloRecordset.h>

#include <ado/constantes.h>

namespace controles {

using plataforma::Variant;

ModeloRecordset::ModeloRecordset(QObject* parent) : QAbstractTableModel(parent) {}

void ModeloRecordset::setRecordset(std::shared_ptr<ado::Recordset> rs)
{
    beginResetModel();
    rs_ = std::move(rs);
    copiado_ = false;
    copia_.clear();
    nombres_.clear();
    filas_ = 0;
    // A missing or closed recordset leaves the model with no rows and no columns.
    if (rs_ && (rs_->State() & ado::adStateOpen)) {
        auto& campos = rs_->Fields();
        for (int i = 0; i < campos.Count(); ++i) nombres_.push_back(campos.Item(i).Name());
        // A position reported as unknown is taken as a cursor that cannot be placed.
        if (rs_->AbsolutePosition() == ado::adPosUnknown) {
            // Forward-only: read it through once, then back to its first row.
            copiado_ = true;
            for (; !rs_->Eof(); rs_->MoveNext()) {
                std::vector<Variant> fila;
                for (int i = 0; i < campos.Count(); ++i) fila.push_back(campos.Item(i).Value());
                copia_.push_back(std::move(fila));
            }
            rs_->MoveFirst();
            filas_ = int(copia_.size());
        } else {
            // A placeable cursor is counted once here; later changes to its records are not seen
            // until the next setRecordset.
            filas_ = int(rs_->RecordCount());
        }
    }
    endResetModel();
}

int ModeloRecordset::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : filas_;
}

int ModeloRecordset::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(nombres_.size());
}

int ModeloRecordset::columna(const QString& nombre) const
{
    for (size_t i = 0; i < nombres_.size(); ++i)
        if (nombres_[i].compare(nombre, Qt::CaseInsensitive) == 0) return int(i);
    return -1;
}

Variant ModeloRecordset::valor(int fila, int col) const
{
    // Any row or column out of range reads as null instead of moving the cursor.
    if (fila < 0 || fila >= filas_ || col < 0 || col >= int(nombres_.size())) return Variant::nulo();
    if (copiado_) return copia_[size_t(fila)][size_t(col)];
    // Read in place and put the caller's position back (BOF and EOF too).
    const int64_t antes = rs_->AbsolutePosition();
    // AbsolutePosition counts from 1, so model row 0 is record 1.
    rs_->setAbsolutePosition(fila + 1);
    Variant v = rs_->Fields().Item(col).Value();
    // A real position (1 or more) is set back directly; EOF has no number, so it is reached by
    // stepping past the last record.
    if (antes >= 1) {
        rs_->setAbsolutePosition(antes);
    } else if (antes == ado::adPosEOF) {
        rs_->MoveLast();
        rs_->MoveNext();
    } else {
        // Any other position, such as BOF, is reached by stepping back from the first record.
        rs_->MoveFirst();
        rs_->MovePrevious();
    }
    return v;
}

QVariant ModeloRecordset::data(const QModelIndex& indice, int rol) const
{
    // Roles other than display and edit have no data.
    if (!indice.isValid() || (rol != Qt::DisplayRole && rol != Qt::EditRole)) return {};
    return valor(indice.row(), indice.column()).aTextoONulo();
}

QVariant ModeloRecordset::headerData(int seccion, Qt::Orientation orientacion, int rol) const
{
    // Horizontal headers are the field names; every other header falls back to Qt's default.
    if (orientacion == Qt::Horizontal && rol == Qt::DisplayRole && seccion >= 0
        && seccion < int(nombres_.size()))
        return nombres_[size_t(seccion)];
    return QAbstractTableModel::headerData(seccion, orientacion, rol);
}

}  // namespace controles
