#pragma once
// A table model over an ado::Recordset: one row per visible record, one
// column per field. A client cursor is read in place (the recordset's own
// position is put back after every read); a forward-only server cursor cannot
// be placed, so its rows are copied once and the cursor is set back on its
// first record.

#include <controles/controles_export.h>

#include <ado/recordset.h>
#include <plataforma/variant.h>

#include <QAbstractTableModel>

#include <memory>
#include <vector>

namespace controles {

class CONTROLES_EXPORT ModeloRecordset : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit ModeloRecordset(QObject* parent = nullptr);

    void setRecordset(std::shared_ptr<ado::Recordset> rs);
    const std::shared_ptr<ado::Recordset>& recordset() const { return rs_; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& indice, int rol = Qt::DisplayRole) const override;
    QVariant headerData(int seccion, Qt::Orientation orientacion, int rol = Qt::DisplayRole) const override;

    // The value of a field in a row (0-based); -1 for a field that is not there.
    plataforma::Variant valor(int fila, int columna) const;
    int columna(const QString& nombre) const;

private:
    std::shared_ptr<ado::Recordset> rs_;
    bool copiado_ = false;
    std::vector<std::vector<plataforma::Variant>> copia_;
    std::vector<QString> nombres_;
    int filas_ = 0;
};

}  // namespace controles
