#pragma once
// fDatosConexionTorvask: the small modal form in which a new workstation's
// user gives the client reference, the installation key and the application
// name that the host form looks up in the central directory.

#include <conexion/conexion_export.h>

#include <QDialog>

class QLineEdit;
class QPushButton;

class CONEXION_EXPORT fDatosConexionTorvask : public QDialog {
    Q_OBJECT

public:
    explicit fDatosConexionTorvask(QWidget* padre = nullptr);

    // True after "Aceptar"; closing the window any other way leaves it false.
    bool seAcepto() const { return seAcepto_; }

    QLineEdit* tRefCliente;
    QLineEdit* tClaveInstalacion;
    QLineEdit* tAplicacion;
    QPushButton* bAceptar;

private:
    bool seAcepto_ = false;
};
