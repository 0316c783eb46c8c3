#include <controles/datos.h>

#include <QItemSelectionModel>

namespace controles {

namespace {

// The row whose bound value reads as the text; -1 when none (or no text).
int filaDeValor(const ModeloRecordset& m, int col, const QString& texto)
{
    if (col < 0 || texto.isEmpty()) return -1;
    for (int f = 0; f < m.rowCount(); ++f)
        if (m.valor(f, col).aTextoONulo() == texto) return f;
    return -1;
}

int columnaDe(const ModeloRecordset& m, const QString& ligada, const QString& lista)
{
    return m.columna(ligada.isEmpty() ? lista : ligada);
}

}  // namespace

ListaLigada::~ListaLigada() = default;

// --- DataCombo --------------------------------------------------------------

DataCombo::DataCombo(QWidget* parent) : QComboBox(parent), modelo_(new ModeloRecordset(this))
{
    setModel(modelo_);
    setCurrentIndex(-1);
    connect(this, &QComboBox::currentIndexChanged, this, [this](int fila) {
        // A row chosen (by the user or by code) gives BoundText; no row leaves it.
        if (cambiando_ || fila < 0) return;
        boundText_ = modelo_->valor(fila, columnaLigada()).aTextoONulo();
    });
}

int DataCombo::columnaLigada() const { return columnaDe(*modelo_, boundColumn_, listField_); }

void DataCombo::setRowSource(std::shared_ptr<ado::Recordset> rs)
{
    cambiando_ = true;
    modelo_->setRecordset(std::move(rs));
    ajustaColumna();
    cambiando_ = false;
    seleccionaPorValor();
}

void DataCombo::setBoundColumn(const QString& c)
{
    boundColumn_ = c;
    seleccionaPorValor();
}

void DataCombo::setListField(const QString& c)
{
    listField_ = c;
    ajustaColumna();
}

void DataCombo::ajustaColumna()
{
    cambiando_ = true;
    const int fila = currentIndex();
    const int col = modelo_->columna(listField_);
    setModelColumn(col >= 0 ? col : 0);
    setCurrentIndex(fila);
    cambiando_ = false;
}

void DataCombo::setBoundText(const QString& t)
{
    boundText_ = t;
    seleccionaPorValor();
}

void DataCombo::seleccionaPorValor()
{
    cambiando_ = true;
    setCurrentIndex(filaDeValor(*modelo_, columnaLigada(), boundText_));
    cambiando_ = false;
}

// --- DataList ---------------------------------------------------------------

DataList::DataList(QWidget* parent) : QListView(parent), modelo_(new ModeloRecordset(this))
{
    setModel(modelo_);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    connect(selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& actual) { alCambiarFila(actual); });
}

int DataList::columnaLigada() const { return columnaDe(*modelo_, boundColumn_, listField_); }

void DataList::alCambiarFila(const QModelIndex& actual)
{
    if (cambiando_ || !actual.isValid()) return;
    boundText_ = modelo_->valor(actual.row(), columnaLigada()).aTextoONulo();
}

void DataList::setRowSource(std::shared_ptr<ado::Recordset> rs)
{
    cambiando_ = true;
    modelo_->setRecordset(std::move(rs));
    ajustaColumna();
    cambiando_ = false;
    seleccionaPorValor();
}

void DataList::setBoundColumn(const QString& c)
{
    boundColumn_ = c;
    seleccionaPorValor();
}

void DataList::setListField(const QString& c)
{
    listField_ = c;
    ajustaColumna();
}

void DataList::ajustaColumna()
{
    const int col = modelo_->columna(listField_);
    setModelColumn(col >= 0 ? col : 0);
}

void DataList::setBoundText(const QString& t)
{
    boundText_ = t;
    seleccionaPorValor();
}

void DataList::seleccionaPorValor()
{
    cambiando_ = true;
    const int fila = filaDeValor(*modelo_, columnaLigada(), boundText_);
    if (fila < 0)
        selectionModel()->clear();
    else
        selectionModel()->setCurrentIndex(modelo_->index(fila, modelColumn()),
                                          QItemSelectionModel::ClearAndSelect);
    cambiando_ = false;
}

QString DataList::Text() const
{
    const QModelIndexList sel = selectionModel()->selectedIndexes();
    if (sel.isEmpty()) return {};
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
    for (int f = 0; f < modelo_->rowCount(); ++f)
        if (modelo_->valor(f, modelColumn()).aTextoONulo() == t) {
            selectionModel()->setCurrentIndex(modelo_->index(f, modelColumn()),
                                              QItemSelectionModel::ClearAndSelect);
            return;
        }
}

}  // namespace controles
