#pragma once
// fHost: the modal form "Datos de Conexión" with which a new workstation gets
// its database connection, typed in or fetched from the maker's central
// directory with a client reference and an installation key. The launcher
// reads its controls once it was accepted and writes dervanto.ini from them;
// the connection selection form shows it trimmed (without the central lookup,
// the application and the local/remote choice).
//
// Engine list positions are the connection type codes: 0 MS Access,
// 1 SQL Server, 2 MySQL, 3 ORACLE, 4 SQLite (the server box then holds the
// database's folder and the database box its file; no port).
//
// The controls are public, as on a form, and carry their names as objectName.

#include <conexion/conexion_export.h>

#include <QDialog>
#include <QString>
#include <QStringList>

#include <functional>

class QComboBox;
class QGroupBox;
class QLineEdit;
class QPushButton;
class QRadioButton;
class aConexion;

class CONEXION_EXPORT fHost : public QDialog {
    Q_OBJECT

public:
    explicit fHost(QWidget* padre = nullptr);

    // True only when the form was closed with a valid "Aceptar".
    bool seAcepto() const { return seAcepto_; }

    // Where start.cfg is written after a successful lookup: the launcher's
    // folder (by default the running program's).
    QString carpetaLanzador;

    // The server the form's data names: the local box with "Local:", else the remote one.
    QString servidor() const;
    // Whether the port is asked for (not for the file engines).
    bool conPuerto() const;

    // The faults of the form's data, one line each ended by CR, in their
    // fixed order; empty when it is valid. validaDatos shows them.
    QString faltasDatos() const;
    bool validaDatos();

    // The same questions on the terminal, for a workstation without a
    // display: the labels of the form, the password not echoed, and the
    // validation texts until the data are valid. False (not accepted) at the
    // end of the input.
    bool pideEnTerminal();

    // The central lookup ("Obtener información de acceso").
    void obtenerInformacionTorvask();

    // How the connection to the central directory is set up: by default
    // type 1 (SQL Server) to servidorCentral(), database, user and password
    // "dervanto". Another set-up (a test's directory) is installed here; an
    // empty function restores the default.
    using AjusteDirectorio = std::function<void(aConexion&)>;
    static void estableceAjusteDirectorio(AjusteDirectorio ajuste);
    static void ajusteDirectorioPorDefecto(aConexion& c);

    QComboBox* cTipoConexion;
    QGroupBox* fServidor;           // the local/remote choice
    QRadioButton* oServidorLocal;
    QLineEdit* tServidorLocal;
    QRadioButton* oServidorRemoto;
    QLineEdit* tServidorRemoto;
    QLineEdit* tBaseDatos;
    QLineEdit* tLogin;
    QLineEdit* tPassword;
    QLineEdit* tPassword2;
    QGroupBox* fPuerto;
    QLineEdit* tPuerto;
    QLineEdit* tProvider;
    QGroupBox* fOracle;
    QLineEdit* tSid;
    QGroupBox* fAplicacion;
    QLineEdit* tAplicacion;
    QPushButton* bObtenerInformacionTorvask;
    QPushButton* bAceptar;
    QPushButton* bCancelar;

private:
    void cTipoConexion_Click();
    void eligeServidor();
    void aceptar();
    void cancelar();

    bool seAcepto_ = false;
};

// start.cfg, the business application's station file: its lines (the
// control code of the five text lines first, an empty line last), and
// writing it into a folder only when it is not there yet (Windows-1252,
// CR LF). True when it was written.
CONEXION_EXPORT QStringList lineasStartCfg();
CONEXION_EXPORT bool escribeStartCfg(const QString& carpeta);
