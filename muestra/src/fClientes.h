#pragma once
// The customers window of the sample application: a combo of provinces
// (cProvincias) chooses the customers shown in the grid (grClientes); the
// customer chosen in the grid fills the form (marcoFicha), whose controls
// carry the tags through which "Guardar" writes them into the record
// (aConexion::grabaDatos); "Nuevo" empties the form for a new customer;
// The photo comes from the record's blob field (aConexion::obtieneImagenMemoria).
// "Importar" loads customers from a fixed-width text file
// (aConexion::cargaTablaTextoFijo, layout kDefinicionImportacion);
// "Imprimir" lays the province's list out with rolvex and opens its preview.
//
// Controls by objectName: cProvincias, grClientes, marcoFicha with tNombre
// (T), tCiudad (T), tTelefono (T), cCodProvincia (C), nCredito (N),
// hActivo (H), fAlta (F); imgFoto, bNuevo, bGuardar, bImportar, bImprimir,
// eEstado.

#include <QWidget>

#include <cstdint>

class aConexion;
class fVistaPrevia;
class QCheckBox;
class QDateEdit;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTimer;

namespace controles {
class DataCombo;
class Rejilla;
}

class fClientes : public QWidget {
    Q_OBJECT
public:
    explicit fClientes(aConexion& c, QWidget* padre = nullptr);
    ~fClientes() override;

    // Fills the provinces and the first province's customers. False after
    // telling the user when the data cannot be read.
    bool carga();

    // One line saying what the window holds (for a run without a display).
    QString resumen() const;

    // The province whose customers are shown (0 when none is chosen).
    int32_t codProvincia() const;
    // The customer in the form; 0 for a new one.
    int32_t codCliente() const { return codCliente_; }
    // The customer's photo as the form shows it (null when it has none).
    QImage foto() const;

    // What the buttons do.
    void nuevo();
    bool guardar();
    // Loads the customers of a fixed-width file (one a line: code 1-6, name
    // 7-46, city 47-76, telephone 77-91, province 92-93), in UTF-8 or, when
    // it is not valid UTF-8, Windows-1252. False after telling the user; the
    // lines loaded before a failure stay. The button asks for the file.
    bool importa(const QString& fichero);
    // Opens the preview of the province's customer list; null when there
    // is nothing to list or no printer to lay it out for (the user was told).
    fVistaPrevia* imprimir();

private:
    void alCambiarProvincia();
    // The row just chosen (a grid row: the first data row is 1).
    void alCambiarFila(int fila);
    void cargaRejilla(int32_t codSeleccionar);
    void muestraCliente(int32_t cod);
    void muestraFoto(const QImage& imagen);
    QString nombreProvincia() const;
    void estado(const QString& texto);

    aConexion& c_;
    controles::DataCombo* cProvincias_;
    controles::Rejilla* grClientes_;
    QGroupBox* marcoFicha_;
    QLineEdit* tNombre_;
    QLineEdit* tCiudad_;
    QLineEdit* tTelefono_;
    controles::DataCombo* cCodProvincia_;
    QLineEdit* nCredito_;
    QCheckBox* hActivo_;
    QDateEdit* fAlta_;
    QLabel* imgFoto_;
    QLabel* eEstado_;
    QPushButton* bNuevo_;
    QPushButton* bGuardar_;
    QPushButton* bImportar_;
    QPushButton* bImprimir_;
    QTimer* timHit_;
    int32_t codCliente_ = 0;
    int provincias_ = 0;
    int clientes_ = 0;
    bool cargando_ = false;
};
