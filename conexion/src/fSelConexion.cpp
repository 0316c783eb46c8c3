/*
 * A dialog for choosing a connection. Named connections are listed in a one-column grid, and
 * taking a row stores its 1-based number in conexion_. "Otra..." opens an fHost with the directory
 * button, the application group, the server options and the remote box hidden. After acceptance,
 * it copies that dialog's fields into datosHost_ and sets conexion_ to -2. Cancel rejects and
 * leaves conexion_ unchanged.
 */
#include "conexion/fSelConexion.h"

#include "conexion/fHost.h"

#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QShowEvent>
#include <QTableWidget>
#include <QVBoxLayout>

fSelConexion::fSelConexion(QWidget* padre) : QDialog(padre)
{
    setObjectName(QStringLiteral("fSelConexion"));
    setWindowTitle(QStringLiteral("Selección de Conexión"));
    setModal(true);

    gConexiones = new QTableWidget(0, 1, this);
    gConexiones->setObjectName(QStringLiteral("gConexiones"));
    gConexiones->setHorizontalHeaderLabels({QStringLiteral("Conexión")});
    gConexiones->horizontalHeader()->setStretchLastSection(true);
    gConexiones->setEditTriggers(QAbstractItemView::NoEditTriggers);
    gConexiones->setSelectionBehavior(QAbstractItemView::SelectRows);
    gConexiones->setSelectionMode(QAbstractItemView::SingleSelection);
    bAceptar = new QPushButton(QStringLiteral("Aceptar"), this);
    bAceptar->setObjectName(QStringLiteral("bAceptar"));
    bCancelar = new QPushButton(QStringLiteral("Cancelar"), this);
    bCancelar->setObjectName(QStringLiteral("bCancelar"));
    bAbrir = new QPushButton(QStringLiteral("Otra..."), this);
    bAbrir->setObjectName(QStringLiteral("bAbrir"));

    auto* botones = new QHBoxLayout;
    botones->addWidget(bAbrir);
    botones->addStretch();
    botones->addWidget(bAceptar);
    botones->addWidget(bCancelar);
    auto* todo = new QVBoxLayout(this);
    todo->addWidget(gConexiones);
    todo->addLayout(botones);

    // Enter in the grid (and a double click) take the row as Aceptar does.
    connect(gConexiones, &QTableWidget::activated, this, [this] { tomaFila(); });
    connect(bAceptar, &QPushButton::clicked, this, [this] { tomaFila(); });
    connect(bCancelar, &QPushButton::clicked, this, [this] { reject(); });
    connect(bAbrir, &QPushButton::clicked, this, [this] { abreHost(); });
}

void fSelConexion::añadeConexiones(const QStringList& nombres)
{
    // Clearing first makes each call replace the list instead of adding to it.
    gConexiones->setRowCount(0);
    for (const QString& n : nombres) {
        const int fila = gConexiones->rowCount();
        gConexiones->insertRow(fila);
        gConexiones->setItem(fila, 0, new QTableWidgetItem(n));
    }
}

void fSelConexion::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    gConexiones->setFocus();
    // The first row is made current only when no row is current yet, so Enter at once accepts that
    // row.
    if (gConexiones->currentRow() < 0 && gConexiones->rowCount() > 0)
        gConexiones->setCurrentCell(0, 0);
}

void fSelConexion::tomaFila()
{
    // With no current row, currentRow is -1, fila becomes 0, and nothing happens.
    const int fila = gConexiones->currentRow() + 1;  // row 0 is the header
    if (fila <= 0)
        return;
    // The stored value is the row's 1-based number: the first row is 1.
    conexion_ = static_cast<int16_t>(fila);
    accept();
}

void fSelConexion::abreHost()
{
    fHost host(this);
    host.bObtenerInformacionTorvask->setVisible(false);
    host.fAplicacion->setVisible(false);
    host.fServidor->setVisible(false);
    // The option stays on local, as set by fHost's constructor, so servidor() returns the local
    // box's text.
    host.tServidorRemoto->setVisible(false);
    host.exec();
    if (!host.seAcepto())
        return;
    // The entry is reset first, so fields not copied below keep their default values rather than
    // those of an earlier choice.
    datosHost_ = EntradaConexion();
    datosHost_.provider = host.tProvider->text();
    datosHost_.servidor = host.servidor();
    datosHost_.password = host.tPassword->text();
    datosHost_.puerto = host.tPuerto->text();
    datosHost_.baseDatos = host.tBaseDatos->text();
    datosHost_.login = host.tLogin->text();
    // -2 marks a connection typed in by hand, which cannot be confused with row numbers, since
    // those start at 1.
    conexion_ = -2;
    accept();
}
