#pragma once
// The data combo and the data list: a list bound to a recordset. RowSource
// is the recordset, ListField the field shown, BoundColumn the field whose
// value is the control's BoundText (ListField when it is empty). Setting
// BoundText selects the row holding that value, or none; a new RowSource
// keeps BoundText and selects its row again if the new rows have it.
// RowMember exists for callers written against it; it names nothing here.

#include <controles/controles_export.h>
#include <controles/modeloRecordset.h>

#include <QComboBox>
#include <QListView>

namespace controles {

// The binding both controls share: the recordset, the fields and BoundText,
// and keeping the shown row in step with them. A control says how it shows
// a column and selects a row.
class CONTROLES_EXPORT ListaLigada {
public:
    virtual ~ListaLigada();

    QString tag() const { return tag_; }
    void setTag(const QString& t) { tag_ = t; }

    std::shared_ptr<ado::Recordset> RowSource() const { return modelo_->recordset(); }
    void setRowSource(std::shared_ptr<ado::Recordset> rs);
    QString RowMember() const { return rowMember_; }
    void setRowMember(const QString& m) { rowMember_ = m; }
    QString BoundColumn() const { return boundColumn_; }
    void setBoundColumn(const QString& c);
    QString ListField() const { return listField_; }
    void setListField(const QString& c);
    QString BoundText() const { return boundText_; }
    void setBoundText(const QString& t);

protected:
    explicit ListaLigada(ModeloRecordset* modelo) : modelo_(modelo) {}
    // Shows the model's column `columna`; selects row `fila` (-1: none).
    // Both are called with `cambiando_` set.
    virtual void muestraColumna(int columna) = 0;
    virtual void seleccionaFila(int fila) = 0;
    // A row chosen by the user or by code (not while the binding moves it):
    // its bound value becomes BoundText; no row leaves BoundText as it is.
    void filaElegida(int fila);

    ModeloRecordset* const modelo_;
    bool cambiando_ = false;

private:
    int columnaLigada() const;
    void ajustaColumna();
    void seleccionaPorValor();

    QString tag_, rowMember_, boundColumn_, listField_, boundText_;
};

class CONTROLES_EXPORT DataCombo : public QComboBox, public ListaLigada {
    Q_OBJECT
    Q_PROPERTY(QString tag READ tag WRITE setTag)
    Q_PROPERTY(QString BoundText READ BoundText WRITE setBoundText)
    Q_PROPERTY(QString BoundColumn READ BoundColumn WRITE setBoundColumn)
    Q_PROPERTY(QString ListField READ ListField WRITE setListField)
    Q_PROPERTY(QString RowMember READ RowMember WRITE setRowMember)
    Q_PROPERTY(QString Text READ Text)
public:
    explicit DataCombo(QWidget* parent = nullptr);
    QString Text() const { return currentText(); }

protected:
    void muestraColumna(int columna) override;
    void seleccionaFila(int fila) override;
};

class CONTROLES_EXPORT DataList : public QListView, public ListaLigada {
    Q_OBJECT
    Q_PROPERTY(QString tag READ tag WRITE setTag)
    Q_PROPERTY(QString BoundText READ BoundText WRITE setBoundText)
    Q_PROPERTY(QString BoundColumn READ BoundColumn WRITE setBoundColumn)
    Q_PROPERTY(QString ListField READ ListField WRITE setListField)
    Q_PROPERTY(QString RowMember READ RowMember WRITE setRowMember)
    Q_PROPERTY(QString Text READ Text WRITE setText)
public:
    explicit DataList(QWidget* parent = nullptr);
    // The shown text of the selected row; setting "" clears the selection,
    // another text selects the first row showing it.
    QString Text() const;
    void setText(const QString& t);

protected:
    void muestraColumna(int columna) override;
    void seleccionaFila(int fila) override;
};

}  // namespace controles
