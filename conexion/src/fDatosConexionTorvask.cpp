/*
 * A modal dialog that asks for three texts: a client reference, an installation key and an
 * application name. The caller runs it with exec, then reads seAcepto() and the three boxes
 * directly. Only the Aceptar button marks it as accepted, so any other way of closing counts as
 * giving up.
 */
#include "conexion/fDatosConexionTorvask.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

fDatosConexionTorvask::fDatosConexionTorvask(QWidget* padre) : QDialog(padre)
{
    setObjectName(QStringLiteral("fDatosConexionTorvask"));
    setWindowTitle(QStringLiteral("Solicitud de datos de conexión"));
    setModal(true);

    tRefCliente = new QLineEdit(this);
    tRefCliente->setObjectName(QStringLiteral("tRefCliente"));
    tClaveInstalacion = new QLineEdit(this);
    tClaveInstalacion->setObjectName(QStringLiteral("tClaveInstalacion"));
    tAplicacion = new QLineEdit(this);
    tAplicacion->setObjectName(QStringLiteral("tAplicacion"));
    bAceptar = new QPushButton(QStringLiteral("Aceptar"), this);
    bAceptar->setObjectName(QStringLiteral("bAceptar"));
    // As the default button, Enter in any of the three boxes presses Aceptar.
    bAceptar->setDefault(true);

    auto* campos = new QFormLayout;
    campos->addRow(QStringLiteral(" Referencia de cliente:"), tRefCliente);
    campos->addRow(QStringLiteral(" Clave de instalación:"), tClaveInstalacion);
    campos->addRow(QStringLiteral(" Aplicación:"), tAplicacion);
    auto* botones = new QHBoxLayout;
    botones->addStretch();
    botones->addWidget(bAceptar);
    auto* todo = new QVBoxLayout(this);
    todo->addLayout(campos);
    todo->addLayout(botones);

    // Only this path sets seAcepto_. Escape or closing the window rejects without touching it, and
    // obtenerInformacionTorvask reads that as the user giving up.
    connect(bAceptar, &QPushButton::clicked, this, [this] {
        seAcepto_ = true;
        accept();
    });
}
