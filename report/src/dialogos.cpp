// The print dialog, the printer list (and dIdoriv::seleccionaImpresora), the
// about box and the "printing" notice.
#include <rolvex/dialogos.h>

#include <rolvex/dIdoriv.h>

#include "iconos.h"
#include "interno.h"

#include <plataforma/interaccion.h>

#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <cmath>

namespace rolvex {

namespace {

// Gives the widget an object name and returns the same pointer, so creating, naming and storing a
// widget fit in one expression; seleccionaImpresora later finds the printer list by the name
// "lImpresoras" given this way.
template <class T> T* nombrado(T* w, const char* nombre)
{
    w->setObjectName(QLatin1String(nombre));
    return w;
}

// A number of copies as the dialog accepts it: a number (decimal comma or
// point) that rounds, half to even, to a whole number from 1 to 32767.
bool copiasValidas(const QString& texto, int16_t& copias)
{
    // A comma becomes the decimal point only when the text has no point, so "2,5" reads as 2.5,
    // while a text that already has a point keeps any comma unchanged.
    QString t = texto.trimmed();
    if (!t.contains(QLatin1Char('.')))
        t.replace(QLatin1Char(','), QLatin1Char('.'));
    bool ok = false;
    const double d = t.toDouble(&ok);
    // An infinite or NaN result is refused before rounding, so the range check only ever compares
    // real numbers.
    if (!ok || !std::isfinite(d))
        return false;
    // Under the default rounding mode ties go to the even neighbour: "2,5" gives 2, "3.5" gives 4,
    // and "0,5" gives 0, which the next check rejects.
    const double n = std::nearbyint(d);
    // The upper bound is the int16_t maximum, so the cast below cannot overflow.
    if (n < 1 || n > 32767)
        return false;
    copias = int16_t(n);
    return true;
}

}  // namespace

// ---------------------------------------------------------------- fImprimir

fImprimir::fImprimir(QWidget* padre) : QDialog(padre)
{
    setObjectName(QStringLiteral("fImprimir"));
    setWindowTitle(QStringLiteral("Imprimir"));
    setModal(true);

    // The leading space matches the text estableceImpresora writes later, " Impresora: " followed
    // by the printer name.
    eImpresora_ = nombrado(new QLabel(QStringLiteral(" Impresora:"), this), "eImpresora");
    auto* frame = nombrado(new QGroupBox(this), "Frame1");
    oTodo_ = nombrado(new QRadioButton(QStringLiteral("Todo"), frame), "oTodo");
    oPaginaActual_ = nombrado(new QRadioButton(QStringLiteral("Pagina Actual"), frame), "oPaginaActual");
    oIntervalo_ = nombrado(new QRadioButton(QStringLiteral("Intervalo"), frame), "oIntervalo");
    tIntervalo_ = nombrado(new QLineEdit(frame), "tIntervalo");
    auto* label2 = nombrado(
        new QLabel(QStringLiteral("Escriba números de página e intervalos separados por comas. "
                                  "Por Ejemplo: 1,3,5-14,20"),
                   frame),
        "Label2");
    label2->setWordWrap(true);
    oTodo_->setChecked(true);
    // Typing an interval chooses it.
    connect(tIntervalo_, &QLineEdit::textEdited, this, [this] { oIntervalo_->setChecked(true); });

    auto* label1 = nombrado(new QLabel(QStringLiteral("Nº de Copias"), this), "Label1");
    tNCopias_ = nombrado(new QLineEdit(QStringLiteral("1"), this), "tNCopias");
    tNCopias_->setMaximumWidth(60);
    auto* eEstado = nombrado(new QLabel(this), "eEstado");
    QFont pequena = eEstado->font();
    pequena.setPointSizeF(pequena.pointSizeF() * 0.8);
    eEstado->setFont(pequena);
    auto* bAceptar = nombrado(new QPushButton(QStringLiteral("Aceptar"), this), "bAceptar");
    auto* bCancelar = nombrado(new QPushButton(QStringLiteral("Cancelar"), this), "bCancelar");
    // As the default button, Aceptar is triggered by Enter in either line edit, which runs acepta
    // and its copies check.
    bAceptar->setDefault(true);

    auto* intervalo = new QHBoxLayout;
    intervalo->addWidget(oIntervalo_);
    intervalo->addWidget(tIntervalo_, 1);
    auto* marco = new QVBoxLayout(frame);
    marco->addWidget(oTodo_);
    marco->addWidget(oPaginaActual_);
    marco->addLayout(intervalo);
    marco->addWidget(label2);
    auto* copias = new QHBoxLayout;
    copias->addWidget(label1);
    copias->addWidget(tNCopias_);
    copias->addStretch(1);
    auto* botones = new QHBoxLayout;
    botones->addWidget(eEstado, 1);
    botones->addWidget(bAceptar);
    botones->addWidget(bCancelar);
    auto* todo = new QVBoxLayout(this);
    todo->addWidget(eImpresora_);
    todo->addWidget(frame);
    todo->addLayout(copias);
    todo->addLayout(botones);
    setMinimumWidth(380);

    connect(bAceptar, &QPushButton::clicked, this, &fImprimir::acepta);
    connect(bCancelar, &QPushButton::clicked, this, &QDialog::reject);
}

// Stores a pointer to the report without taking ownership; until this is called report_ stays
// unset and acepta only closes the dialog. The copies field starts from the report's own nCopias.
void fImprimir::estableceImpresora(dIdoriv& a, int16_t nPaginaActual)
{
    report_ = &a;
    nPaginaActual_ = nPaginaActual;
    tNCopias_->setText(QString::number(a.nCopias()));
    eImpresora_->setText(QStringLiteral(" Impresora: ") + a.nombreImpresora());
}

QString fImprimir::intervaloElegido() const
{
    if (oPaginaActual_->isChecked())
        return QString::number(nPaginaActual_);
    if (oIntervalo_->isChecked())
        return tIntervalo_->text();
    return QString();
}

// On an invalid copies value the dialog stays open with the field reset to "1"; printing and
// closing happen only after the value passes copiasValidas.
void fImprimir::acepta()
{
    int16_t copias = 1;
    if (!copiasValidas(tNCopias_->text(), copias)) {
        plataforma::interaccion().mensaje(interno::tituloMensajes(),
                                          QStringLiteral("El Nº de copias no es un valor correcto."),
                                          plataforma::Icono::Exclamacion, 0);
        tNCopias_->setText(QStringLiteral("1"));
        return;
    }
    // Without a report there is nothing to print: the dialog just closes.
    if (report_)
        report_->imprime(intervaloElegido(), copias);
    accept();
}

// -------------------------------------------------------------- fImpresoras

fImpresoras::fImpresoras(QWidget* padre) : QDialog(padre)
{
    setObjectName(QStringLiteral("fImpresoras"));
    setWindowTitle(QStringLiteral("Impresoras instaladas"));
    setModal(true);
    lImpresoras_ = nombrado(new QListWidget(this), "lImpresoras");
    auto* bAceptar = nombrado(new QPushButton(QStringLiteral("Aceptar"), this), "bAceptar");
    // Enter anywhere in the window (the list included) acts as Aceptar;
    // Escape rejects the dialog, leaving seleccionHecha false.
    bAceptar->setDefault(true);
    bAceptar->setAutoDefault(true);
    auto* botones = new QHBoxLayout;
    botones->addStretch(1);
    botones->addWidget(bAceptar);
    auto* todo = new QVBoxLayout(this);
    todo->addWidget(lImpresoras_, 1);
    todo->addLayout(botones);
    resize(320, 260);
    // Both the button and a double-click on a list item lead to the same acepta check.
    connect(bAceptar, &QPushButton::clicked, this, &fImpresoras::acepta);
    connect(lImpresoras_, &QListWidget::itemDoubleClicked, this, &fImpresoras::acepta);
}

void fImpresoras::setRolvex(dIdoriv& a)
{
    report_ = &a;
    rellenaImpresoras();
}

void fImpresoras::rellenaImpresoras()
{
    rellenaImpresoras(dIdoriv::impresoras());
}

// Preselects the row equal to the report's current printer index when it is in range; without a
// report row 0 is chosen. An empty list shows a message and closes the dialog.
void fImpresoras::rellenaImpresoras(const QStringList& impresoras)
{
    lImpresoras_->clear();
    lImpresoras_->addItems(impresoras);
    if (lImpresoras_->count() > 0) {
        const int i = report_ ? report_->impresora() : 0;
        if (i >= 0 && i < lImpresoras_->count())
            lImpresoras_->setCurrentRow(i);
        return;
    }
    plataforma::interaccion().mensaje(interno::tituloMensajes(),
                                      QStringLiteral("No se encontró ninguna impresora."),
                                      plataforma::Icono::Ninguno, 0);
    close();
}

void fImpresoras::acepta()
{
    const int i = lImpresoras_->currentRow();
    // No current row, or a current item that is not selected, counts as no choice: the message is
    // shown and the dialog stays open.
    if (i < 0 || !lImpresoras_->currentItem() || !lImpresoras_->currentItem()->isSelected()) {
        plataforma::interaccion().mensaje(interno::tituloMensajes(),
                                          QStringLiteral("Seleccione una impresora de la lista"),
                                          plataforma::Icono::Ninguno, 0);
        return;
    }
    // impresora(int16_t) reopens the printer and calls valoresIniciales, so fonts, orientation and
    // margins return to their initial values for the new printer.
    if (report_)
        report_->impresora(int16_t(i));
    // Set only here, so closing with Escape or the window button leaves seleccionHecha false.
    seleccionHecha_ = true;
    accept();
}

// The dialog lives on the stack for this call only. When the list came out empty,
// rellenaImpresoras has already warned the user, and this returns false without showing the
// dialog.
bool dIdoriv::seleccionaImpresora()
{
    fImpresoras f;
    f.setRolvex(*this);
    // The lookup depends on the object name given to the list in the constructor; renaming it
    // there would make findChild return null here.
    if (f.findChild<QListWidget*>(QStringLiteral("lImpresoras"))->count() == 0)
        return false;
    f.exec();
    return f.seleccionHecha();
}

// ---------------------------------------------------------------- fAcercaDe

fAcercaDe::fAcercaDe(QWidget* padre) : QDialog(padre)
{
    setObjectName(QStringLiteral("fAcercaDe"));
    setWindowTitle(QStringLiteral("Acerca de ..."));
    setModal(true);
    auto* imagen1 = nombrado(new QLabel(this), "Image1");
    imagen1->setPixmap(interno::logo(64));
    auto* imagen2 = nombrado(new QLabel(this), "Image2");
    imagen2->setPixmap(interno::logo(24));
    imagen2->setAlignment(Qt::AlignRight | Qt::AlignBottom);
    // With an empty path the label shows "librolvex"; otherwise only the file name is shown,
    // without its folders.
    const QString ruta = interno::rutaLibreria();
    auto* fichero = nombrado(new QLabel(ruta.isEmpty() ? QStringLiteral("librolvex")
                                                       : QFileInfo(ruta).fileName(),
                                        this),
                             "eFichero");
    QFont negrita = fichero->font();
    negrita.setBold(true);
    // The file name is drawn bold and 1.3 times the label's default size, as a heading above the
    // description and version.
    negrita.setPointSizeF(negrita.pointSizeF() * 1.3);
    fichero->setFont(negrita);
    auto* proposito = nombrado(new QLabel(QStringLiteral("Librería para impresión y vista previa."), this),
                               "eDescripcion");
    auto* eVersion = nombrado(new QLabel(QStringLiteral("v") + versionRolvex(), this), "eVersion");
    auto* bCerrar = nombrado(new QPushButton(QStringLiteral("Cerrar"), this), "bCerrar");
    bCerrar->setDefault(true);

    auto* textos = new QVBoxLayout;
    textos->addWidget(fichero);
    textos->addWidget(proposito);
    textos->addWidget(eVersion);
    textos->addStretch(1);
    auto* arriba = new QHBoxLayout;
    arriba->addWidget(imagen1, 0, Qt::AlignTop);
    arriba->addSpacing(12);
    arriba->addLayout(textos, 1);
    auto* abajo = new QHBoxLayout;
    abajo->addWidget(imagen2);
    abajo->addStretch(1);
    abajo->addWidget(bCerrar);
    auto* todo = new QVBoxLayout(this);
    todo->addLayout(arriba);
    todo->addLayout(abajo);
    connect(bCerrar, &QPushButton::clicked, this, &QDialog::accept);
}

// ------------------------------------------------------------------- fForm

fForm::fForm(QWidget* padre) : QDialog(padre)
{
    // Unlike the other dialogs this one is not set modal and has no buttons: it is only a notice
    // with one centred label.
    setObjectName(QStringLiteral("fForm"));
    setWindowTitle(QStringLiteral("Impresión"));
    auto* texto = nombrado(new QLabel(QStringLiteral("Imprimiendo..."), this), "Label1");
    texto->setAlignment(Qt::AlignCenter);
    auto* todo = new QVBoxLayout(this);
    todo->addWidget(texto);
    resize(220, 80);
}

}  // namespace rolvex
