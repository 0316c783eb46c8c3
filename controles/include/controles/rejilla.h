#pragma once
// The grid the binding members fill: rows added from tab-separated text,
// cells addressed by (row, column) counting the fixed header row as row 0,
// columns with keys, a value per row (RowData) and per cell (cell data),
// fore colours, multiple selection and the top row of the scroll position.
// Rows = 0 removes the header too (the rows added after it start at row 0);
// the header row is shown as the view's column header, never as a data row.
// A row or column out of range raises error 9 like any subscript.

#include <controles/controles_export.h>

#include <plataforma/variant.h>

#include <QStandardItemModel>
#include <QTableView>

namespace controles {

// Cell settings of Cell/setCell.
enum PropiedadCelda : int {
    celdaTexto = 0,
    celdaColorTexto = 7,   // colour as RGB(r, g, b) = r + 256 g + 65536 b
    celdaDatos = 20,
};

// The classic colour number of a red, green and blue.
constexpr int32_t RGB(int r, int g, int b) { return r + 256 * g + 65536 * b; }

class CONTROLES_EXPORT Rejilla : public QTableView {
    Q_OBJECT
    Q_PROPERTY(QString tag READ tag WRITE setTag)
public:
    explicit Rejilla(QWidget* parent = nullptr);

    QString tag() const { return tag_; }
    void setTag(const QString& t) { tag_ = t; }

    int Cols() const;
    void setCols(int n);
    int Rows() const;
    void setRows(int n);
    int FixedRows() const { return fijas_; }

    QString ColKey(int col) const;
    void setColKey(int col, const QString& clave);
    int ColIndex(const QString& clave) const;   // -1 when no column has that key

    // Adds a row at the end (or before `fila`): the text's tab-separated
    // parts fill the columns from column 0; parts beyond the last column are
    // dropped.
    void AddItem(const QString& texto, int fila = -1);
    QString TextMatrix(int fila, int col) const;
    void setTextMatrix(int fila, int col, const QString& texto);

    plataforma::Variant Cell(int propiedad, int fila, int col) const;
    // Sets the cells from (fila, col) to (fila2, col2), both included; -1
    // means the same as the first corner.
    void setCell(int propiedad, int fila, int col, const plataforma::Variant& valor,
                 int fila2 = -1, int col2 = -1);

    plataforma::Variant RowData(int fila) const;
    void setRowData(int fila, const plataforma::Variant& valor);

    // Selected data rows, in ascending order.
    int SelectedRows() const;
    int SelectedRow(int i) const;
    bool IsSelected(int fila) const;
    void setIsSelected(int fila, bool seleccionada);

    // The first data row shown at the top of the scroll area.
    int TopRow() const;
    void setTopRow(int fila);

    // The first row from `desde` (the first data row by default) whose
    // RowData (col = -1) or cell text of `col` equals the value; -1 if none.
    int FindRow(const plataforma::Variant& valor, int desde = -1, int col = -1) const;

private:
    QStandardItem* celda(int fila, int col) const;  // a data row; created when missing
    void compruebaFila(int fila) const;
    void compruebaColumna(int col) const;

    QStandardItemModel* modelo_;
    int fijas_ = 1;
    QString tag_;
    std::vector<plataforma::Variant> datosCabecera_;  // cell data of the header row
    plataforma::Variant filaDatosCabecera_;
};

}  // namespace controles
