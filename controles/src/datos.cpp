/*
 * Binds DataCombo and DataList to a recordset through ListaLigada: setting RowSource, BoundColumn,
 * ListField or BoundText recomputes the shown column or the selected row, and each control's own
 * change signal reports a chosen row back through filaElegida. Every move the binding makes itself
 * runs with cambiando_ set, so the signal it raises cannot overwrite BoundText with its own
 * lookup.
 */
#include <controles/datos.h>

#include <QItemSelectionModel>

namespace controles {

namespace {

// The row whose bound value reads as the text; -1 when none (or no text).
int filaDeValor(const ModeloRecordset& m, int col, const QString& texto)
{
    // With no bound column or an empty text nothing matches, so an empty BoundText clears the
    // selection.
    if (col < 0 || texto.isEmpty()) return -1;
    // The first row whose value reads as the text wins; each test reads the value through the
    // model.
    for (int f = 0; f < m.rowCount(); ++f)
        if (m.valor(f, col).aTextoONulo() == texto) return f;
    return -1;
}

}  // namespace

// --- ListaLigada -------------------------------------------------------------

ListaLigada::~ListaLigada() = default;

int ListaLigada::columnaLigada() const
{
    return modelo_->columna(boundColumn_.isEmpty() ? listField_ : boundColumn_);
}

void ListaLigada::setRowSource(std::shared_ptr<ado::Recordset> rs)
{
    // Resetting the model can move the current row and raise the control's signal; the flag keeps
    // that from replacing BoundText.
    cambiando_ = true;
    modelo_->setRecordset(std::move(rs));
    cambiando_ = false;
    // The column is set before the row, and BoundText is kept, so its row is selected again in the
    // new rows when they hold it.
    ajustaColumna();
    seleccionaPorValor();
}

void ListaLigada::setBoundColumn(const QString& c)
{
    boundColumn_ = c;
    // BoundColumn changes only which value is matched, not the column shown.
    seleccionaPorValor();
}

void ListaLigada::setListField(const QString& c)
{
    listField_ = c;
    ajustaColumna();
}

void ListaLigada::setBoundText(const QString& t)
{
    boundText_ = t;
    seleccionaPorValor();
}

void ListaLigada::filaElegida(int fila)
{
    // A cleared selection (-1) leaves BoundText as it was.
    if (cambiando_ || fila < 0) return;
    boundText_ = modelo_->valor(fila, columnaLigada()).aTextoONulo();
}

void ListaLigada::ajustaColumna()
{
    const int col = modelo_->columna(listField_);
    cambiando_ = true;
    // A ListField that names no field shows column 0.
    muestraColumna(col >= 0 ? col : 0);
    cambiando_ = false;
}

void ListaLigada::seleccionaPorValor()
{
    const int fila = filaDeValor(*modelo_, columnaLigada(), boundText_);
    cambiando_ = true;
    seleccionaFila(fila);
    cambiando_ = false;
}

// --- DataCombo --------------------------------------------------------------

DataCombo::DataCombo(QWidget* parent) : QComboBox(parent), ListaLigada(new ModeloRecordset(this))
{
    setModel(modelo_);
    // A new combo starts with no row chosen.
    setCurrentIndex(-1);
    connect(this, &QComboBox::currentIndexChanged, this, [this](int fila) { filaElegida(fila); });
}

void DataCombo::muestraColumna(int columna)
{
    // The combo keeps its row while the shown column changes.
    const int fila = currentIndex();
    setModelColumn(columna);
    setCurrentIndex(fila);
}

void DataCombo::seleccionaFila(int fila)
{
    setCurrentIndex(fila);
}

// --- DataList ---------------------------------------------------------------

DataList::DataList(QWidget* parent) : QListView(parent), ListaLigada(new ModeloRecordset(this))
{
    setModel(modelo_);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    // An invalid current index, as after clearing, is passed as -1.
    connect(selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& actual) { filaElegida(actual.isValid() ? actual.row() : -1); });
}

void DataList::muestraColumna(int columna)
{
    setModelColumn(columna);
}

void DataList::seleccionaFila(int fila)
{
    if (fila < 0)
        selectionModel()->clear();
    else
        selectionModel()->setCurrentIndex(modelo_->index(fila, modelColumn()), QItemSelectionModel::ClearAndSelect);
}

QString DataList::Text() const
{
    const QModelIndexList sel = selectionModel()->selectedIndexes();
    if (sel.isEmpty()) return {};
    // The text of the shown column, not of the bound one.
    return modelo_->valor(sel.first().row(), modelColumn()).aTextoONulo();
}

void DataList::setText(const QString& t)
{
    if (t.isEmpty()) {
        cambiando_ = true;
        selectionModel()->clear();
        cambiando_ = false;
        return;
    }
    // Not run with cambiando_ set, so choosing a row by its text also sets BoundText through
    // filaElegida; a text no row shows leaves the selection as it is.
    for (int f = 0; f < modelo_->rowCount(); ++f)
        if (modelo_->valor(f, modelColumn()).aTextoONulo() == t) {
            selectionModel()->setCurrentIndex(modelo_->index(f, modelColumn()),
                                              QItemSelectionModel::ClearAndSelect);
            return;
        }
}

}  // namespace controles
