/*
 * A table control that keeps one or more fixed rows (count in fijas_) in the view's horizontal
 * header and every other row in a QStandardItemModel, so a grid row number r maps to model row r -
 * fijas_. Cell text, data and colour go through the model items. Row data and column keys go into
 * header data under private roles. The fixed rows share one row-data value and one per-column data
 * vector, because they have no model rows of their own. Each public accessor checks its subscripts
 * first and raises indiceFueraDeRango on any out-of-range row or column.
 */
#include <controles/rejilla.h>

#include <plataforma/error.h>

#include <QHeaderView>
#include <QItemSelectionModel>
#include <QScrollBar>

#include <algorithm>

namespace controles {

using plataforma::Variant;

namespace {

// On body items this role holds cell data; on the vertical header it holds each body row's
// RowData.
constexpr int rolDatos = Qt::UserRole + 1;   // cell data, and RowData in the row header
constexpr int rolClave = Qt::UserRole + 2;   // ColKey in the column header

// Single place that builds the out-of-range error, so every subscript check reports the same error
// number; `que` names the failing subscript.
[[noreturn]] void fueraDeRango(const QString& que)
{
    throw plataforma::Error(plataforma::errores::indiceFueraDeRango, QStringLiteral("Rejilla"),
                            QStringLiteral("Subíndice fuera del intervalo (%1).").arg(que));
}

QVariant aQt(const Variant& v) { return QVariant::fromValue(v); }
// An invalid QVariant, which is what an item or header without this role gives back, reads as an
// empty Variant rather than failing the conversion.
Variant deQt(const QVariant& q) { return q.isValid() ? q.value<Variant>() : Variant(); }

// Red is in the low byte, green in the next, blue in the third: 0x0000ff gives pure red.
QColor colorDe(int32_t rgb) { return QColor(rgb & 0xff, (rgb >> 8) & 0xff, (rgb >> 16) & 0xff); }

}  // namespace

// The model starts with no rows and two columns; fixed rows are counted in fijas_, not in the
// model.
Rejilla::Rejilla(QWidget* parent) : QTableView(parent), modelo_(new QStandardItemModel(0, 2, this))
{
    setModel(modelo_);
    // Row numbers would be model numbers, not grid numbers, so the vertical header stays hidden.
    verticalHeader()->hide();
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    // Cells change only through the API, never by user editing.
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    // One row per scroll step: the scroll bar's value is the top row.
    setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
}

int Rejilla::Cols() const { return modelo_->columnCount(); }

void Rejilla::setCols(int n)
{
    if (n < 0) fueraDeRango(QStringLiteral("Cols %1").arg(n));
    modelo_->setColumnCount(n);
    // Keeps the fixed-row data vector one entry per column, so Cell and setCell can index it by
    // any checked column.
    datosCabecera_.resize(size_t(n));
}

// Fixed rows are not model rows, so they are added back to get the grid row count.
int Rejilla::Rows() const { return fijas_ + modelo_->rowCount(); }

void Rejilla::setRows(int n)
{
    if (n < 0) fueraDeRango(QStringLiteral("Rows %1").arg(n));
    // Fewer rows than the fixed ones takes the header away too.
    if (n < fijas_) {
        fijas_ = n;
        horizontalHeader()->setVisible(fijas_ > 0);
    }
    // For example, with one fixed row, setRows(5) leaves four body rows; setRows(0) first drops
    // fijas_ to 0 and then empties the model.
    modelo_->setRowCount(n - fijas_);
    // Fewer rows pull the scroll position back now, not at the next layout.
    updateGeometries();
}

void Rejilla::compruebaFila(int fila) const
{
    if (fila < 0 || fila >= Rows()) fueraDeRango(QStringLiteral("fila %1").arg(fila));
}

void Rejilla::compruebaColumna(int col) const
{
    if (col < 0 || col >= Cols()) fueraDeRango(QStringLiteral("columna %1").arg(col));
}

QString Rejilla::ColKey(int col) const
{
    compruebaColumna(col);
    return modelo_->headerData(col, Qt::Horizontal, rolClave).toString();
}

void Rejilla::setColKey(int col, const QString& clave)
{
    compruebaColumna(col);
    modelo_->setHeaderData(col, Qt::Horizontal, clave, rolClave);
}

int Rejilla::ColIndex(const QString& clave) const
{
    for (int c = 0; c < Cols(); ++c)
        if (modelo_->headerData(c, Qt::Horizontal, rolClave).toString().compare(clave, Qt::CaseInsensitive) == 0)
            return c;
    return -1;
}

// Returns the item at a body row, creating an empty item when the model has none yet, so setters
// can always write to it. Callers in this file pass only rows at or past fijas_.
QStandardItem* Rejilla::celda(int fila, int col) const
{
    compruebaFila(fila);
    compruebaColumna(col);
    const int f = fila - fijas_;
    QStandardItem* it = modelo_->item(f, col);
    if (!it) {
        it = new QStandardItem;
        modelo_->setItem(f, col, it);
    }
    return it;
}

void Rejilla::AddItem(const QString& texto, int fila)
{
    // -1 appends; otherwise the row must be a body row, or Rows() itself to insert at the end.
    // Fixed rows cannot receive items.
    if (fila != -1 && (fila < fijas_ || fila > Rows())) fueraDeRango(QStringLiteral("fila %1").arg(fila));
    const QStringList partes = texto.split(QLatin1Char('\t'));
    QList<QStandardItem*> fila_;
    for (int c = 0; c < Cols(); ++c)
        fila_.append(new QStandardItem(c < partes.size() ? partes[c] : QString()));
    if (fila == -1)
        modelo_->appendRow(fila_);
    else
        modelo_->insertRow(fila - fijas_, fila_);
}

QString Rejilla::TextMatrix(int fila, int col) const
{
    compruebaFila(fila);
    compruebaColumna(col);
    // Every fixed row shows the same header text for a column, because there is only one header.
    if (fila < fijas_) return modelo_->headerData(col, Qt::Horizontal).toString();
    const QStandardItem* it = modelo_->item(fila - fijas_, col);
    return it ? it->text() : QString();
}

void Rejilla::setTextMatrix(int fila, int col, const QString& texto)
{
    compruebaFila(fila);
    compruebaColumna(col);
    if (fila < fijas_)
        modelo_->setHeaderData(col, Qt::Horizontal, texto);
    else
        celda(fila, col)->setText(texto);
}

Variant Rejilla::Cell(int propiedad, int fila, int col) const
{
    compruebaFila(fila);
    compruebaColumna(col);
    // Text is the only property that fixed rows and body rows answer in the same way.
    if (propiedad == celdaTexto) return TextMatrix(fila, col);
    if (fila < fijas_) {
        // Fixed rows keep one data value per column, shared by all of them; any other property on
        // a fixed row reads as empty.
        if (propiedad == celdaDatos) return datosCabecera_[size_t(col)];
        return Variant();
    }
    const QStandardItem* it = modelo_->item(fila - fijas_, col);
    switch (propiedad) {
    case celdaDatos:
        return it ? deQt(it->data(rolDatos)) : Variant();
    case celdaColorTexto: {
        // A cell with no item yet reports the palette's text colour, packed the same way colorDe
        // unpacks it.
        const QColor c = it ? it->foreground().color() : palette().color(QPalette::Text);
        return RGB(c.red(), c.green(), c.blue());
    }
    default:
        throw plataforma::Error(plataforma::errores::argumentoNoValido, QStringLiteral("Rejilla"),
                                QStringLiteral("Propiedad de celda %1 no admitida.").arg(propiedad));
    }
}

void Rejilla::setCell(int propiedad, int fila, int col, const Variant& valor, int fila2, int col2)
{
    // A -1 end means a single cell. The corners may come in either order, because the loops run
    // from min to max.
    if (fila2 == -1) fila2 = fila;
    if (col2 == -1) col2 = col;
    // An unsupported property is rejected before any cell is written.
    if (propiedad != celdaTexto && propiedad != celdaDatos && propiedad != celdaColorTexto)
        throw plataforma::Error(plataforma::errores::argumentoNoValido, QStringLiteral("Rejilla"),
                                QStringLiteral("Propiedad de celda %1 no admitida.").arg(propiedad));
    // Only the far corner is checked here; each cell in the loop goes through setTextMatrix or
    // celda, and these check it again.
    compruebaFila(fila2);
    compruebaColumna(col2);
    for (int f = std::min(fila, fila2); f <= std::max(fila, fila2); ++f)
        for (int c = std::min(col, col2); c <= std::max(col, col2); ++c) {
            if (propiedad == celdaTexto) {
                setTextMatrix(f, c, valor.aTextoONulo());
            } else if (f < fijas_) {
                compruebaColumna(c);
                // On fixed rows only data is stored, per column; a colour is silently ignored
                // there.
                if (propiedad == celdaDatos) datosCabecera_[size_t(c)] = valor;
            } else if (propiedad == celdaDatos) {
                celda(f, c)->setData(aQt(valor), rolDatos);
            } else {
                celda(f, c)->setForeground(colorDe(valor.aEntero32()));
            }
        }
}

Variant Rejilla::RowData(int fila) const
{
    compruebaFila(fila);
    // All fixed rows share a single RowData value.
    if (fila < fijas_) return filaDatosCabecera_;
    return deQt(modelo_->headerData(fila - fijas_, Qt::Vertical, rolDatos));
}

void Rejilla::setRowData(int fila, const Variant& valor)
{
    compruebaFila(fila);
    if (fila < fijas_)
        filaDatosCabecera_ = valor;
    else
        modelo_->setHeaderData(fila - fijas_, Qt::Vertical, aQt(valor), rolDatos);
}

int Rejilla::SelectedRows() const { return int(selectionModel()->selectedRows().size()); }

int Rejilla::SelectedRow(int i) const
{
    QModelIndexList filas = selectionModel()->selectedRows();
    if (i < 0 || i >= filas.size()) fueraDeRango(QStringLiteral("selección %1").arg(i));
    // selectedRows() does not come back in row order, so the list is sorted: after selecting 30
    // and then 5, index 0 is row 5.
    std::sort(filas.begin(), filas.end(), [](const QModelIndex& a, const QModelIndex& b) { return a.row() < b.row(); });
    return filas[i].row() + fijas_;
}

bool Rejilla::IsSelected(int fila) const
{
    compruebaFila(fila);
    // Fixed rows are never selectable, so they always read as not selected.
    return fila >= fijas_ && selectionModel()->isRowSelected(fila - fijas_, {});
}

void Rejilla::setIsSelected(int fila, bool seleccionada)
{
    compruebaFila(fila);
    if (fila < fijas_) return;
    // Rows widens the single index to the whole model row, so selectedRows() counts it.
    selectionModel()->select(modelo_->index(fila - fijas_, 0),
                             (seleccionada ? QItemSelectionModel::Select : QItemSelectionModel::Deselect)
                                 | QItemSelectionModel::Rows);
}

// With per-item scrolling, the scroll value is the topmost visible model row.
int Rejilla::TopRow() const { return fijas_ + verticalScrollBar()->value(); }

void Rejilla::setTopRow(int fila)
{
    compruebaFila(fila);
    // The scroll range follows the rows only once the view lays itself out.
    updateGeometries();
    // For example, with one fixed row, setTopRow(20) sets the scroll value to 19; any fixed row
    // asks for value 0.
    verticalScrollBar()->setValue(std::max(0, fila - fijas_));
}

int Rejilla::FindRow(const Variant& valor, int desde, int col) const
{
    // A negative start means the first body row; the loop never searches the fixed rows either
    // way.
    if (desde < 0) desde = fijas_;
    if (col >= 0) compruebaColumna(col);
    // A null or empty value searches for empty text.
    const QString texto = valor.esNull() || valor.esEmpty() ? QString() : valor.aTextoONulo();
    for (int f = std::max(desde, fijas_); f < Rows(); ++f) {
        // With no column, rows are matched on RowData. Rows without data are skipped, so an empty
        // search value cannot match them. A match needs either the same Variant or the same
        // non-empty text, which is how an int64 search finds a stored int32.
        if (col < 0) {
            const Variant v = RowData(f);
            if (v.esEmpty() || v.esNull()) continue;
            if (v == valor || (!texto.isEmpty() && v.aTextoONulo() == texto)) return f;
        } else if (TextMatrix(f, col) == texto) {
            return f;
        }
    }
    return -1;
}

}  // namespace controles
