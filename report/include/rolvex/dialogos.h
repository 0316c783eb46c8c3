#pragma once
// The report library's small windows: the print dialog, the printer list,
// the about box and the "printing" notice. Every control carries its name
// as objectName, so callers and tests find it with findChild.

#include <rolvex/rolvex_export.h>

#include <QDialog>
#include <QString>
#include <QStringList>

#include <cstdint>

class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;

namespace rolvex {

class dIdoriv;

// "Imprimir": all pages, the page on screen or an interval, and the number
// of copies. Aceptar prints through the report's imprime and closes;
// a number of copies that is not a whole number from 1 to 32767 is
// refused with a message and reset to 1, and the dialog stays open.
class ROLVEX_EXPORT fImprimir : public QDialog {
    Q_OBJECT
public:
    explicit fImprimir(QWidget* padre = nullptr);
    // Keeps the report and the page shown in the preview; the copies come
    // from the report's nCopias and the printer's name is shown.
    void estableceImpresora(dIdoriv& a, int16_t nPaginaActual);
    // The interval the current choice prints ("" all pages).
    QString intervaloElegido() const;

private:
    void acepta();

    dIdoriv* report_ = nullptr;
    int16_t nPaginaActual_ = 0;
    QLabel* eImpresora_;
    QRadioButton* oTodo_;
    QRadioButton* oPaginaActual_;
    QRadioButton* oIntervalo_;
    QLineEdit* tIntervalo_;
    QLineEdit* tNCopias_;
};

// "Impresoras instaladas": the installed printers in the system's order.
// Aceptar (or Enter) with an entry selected makes it the report's printer;
// Escape closes the list without changing anything.
class ROLVEX_EXPORT fImpresoras : public QDialog {
    Q_OBJECT
public:
    explicit fImpresoras(QWidget* padre = nullptr);
    // Keeps the report and fills the list.
    void setRolvex(dIdoriv& a);
    // Fills the list with the system's printers; with none it says so and
    // closes the window.
    void rellenaImpresoras();
    // The same with a given list (the system's, or another for tests).
    void rellenaImpresoras(const QStringList& impresoras);
    bool seleccionHecha() const { return seleccionHecha_; }

private:
    void acepta();

    dIdoriv* report_ = nullptr;
    bool seleccionHecha_ = false;
    QListWidget* lImpresoras_;
};

// "Acerca de ...": logo, the library's file name, its purpose and version.
class ROLVEX_EXPORT fAcercaDe : public QDialog {
    Q_OBJECT
public:
    explicit fAcercaDe(QWidget* padre = nullptr);
};

// "Impresión": the small "Imprimiendo..." window the printing code may show.
class ROLVEX_EXPORT fForm : public QDialog {
    Q_OBJECT
public:
    explicit fForm(QWidget* padre = nullptr);
};

}  // namespace rolvex
