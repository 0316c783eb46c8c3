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

// What the binding members see of either control.
class CONTROLES_EXPORT ListaLigada {
public:
    virtual ~ListaLigada();
    virtual std::shared_ptr<ado::Recordset> RowSource() const = 0;
    virtual void setRowSource(std::shared_ptr<ado::Recordset> rs) = 0;
    virtual QString RowMember() const = 0;
    virtual void setRowMember(const QString& m) = 0;
    virtual QString BoundColumn() const = 0;
    virtual void setBoundColumn(const QString& c) = 0;
    virtual QString ListField() const = 0;
    virtual void setListField(const QString& c) = 0;
    virtual QString BoundText() const = 0;
    virtual void setBoundText(const QString& t) = 0;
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

    QString tag() const { return tag_; }
    void setTag(const QString& t) { tag_ = t; }

    std::shared_ptr<ado::Recordset> RowSource() const override { return modelo_->recordset(); }
    void setRowSource(std::shared_ptr<ado::Recordset> rs) override;
    QString RowMember() const override { return rowMember_; }
    void setRowMember(const QString& m) override { rowMember_ = m; }
    QString BoundColumn() const override { return boundColumn_; }
    void setBoundColumn(const QString& c) override;
    QString ListField() const override { return listField_; }
    void setListField(const QString& c) override;
    QString BoundText() const override { return boundText_; }
    void setBoundText(const QString& t) override;
    QString Text() const { return currentText(); }

private:
    void ajustaColumna();
    void seleccionaPorValor();
    int columnaLigada() const;

    ModeloRecordset* modelo_;
    QString tag_, rowMember_, boundColumn_, listField_, boundText_;
    bool cambiando_ = false;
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

    QString tag() const { return tag_; }
    void setTag(const QString& t) { tag_ = t; }

    std::shared_ptr<ado::Recordset> RowSource() const override { return modelo_->recordset(); }
    void setRowSource(std::shared_ptr<ado::Recordset> rs) override;
    QString RowMember() const override { return rowMember_; }
    void setRowMember(const QString& m) override { rowMember_ = m; }
    QString BoundColumn() const override { return boundColumn_; }
    void setBoundColumn(const QString& c) override;
    QString ListField() const override { return listField_; }
    void setListField(const QString& c) override;
    QString BoundText() const override { return boundText_; }
    void setBoundText(const QString& t) override;
    // The shown text of the selected row; setting "" clears the selection,
    // another text selects the first row showing it.
    QString Text() const;
    void setText(const QString& t);

private:
    void ajustaColumna();
    void seleccionaPorValor();
    void alCambiarFila(const QModelIndex& actual);
    int columnaLigada() const;

    ModeloRecordset* modelo_;
    QString tag_, rowMember_, boundColumn_, listField_, boundText_;
    bool cambiando_ = false;
};

}  // namespace controles
