#pragma once
// fSelConexion: "Selección de Conexión", the list of bdstart.cfg's
// connections. Aceptar (or Enter in the grid) takes the current row, Cancelar
// leaves -1, bAbrir asks for another connection in the trimmed host form
// (-2, its data in `datosHost`).

#include "conexion/arranqueConexion.h"
#include <conexion/conexion_export.h>

#include <QDialog>

#include <cstdint>

class QPushButton;
class QTableWidget;

class CONEXION_EXPORT fSelConexion : public QDialog {
    Q_OBJECT

public:
    explicit fSelConexion(QWidget* padre = nullptr);

    // The chosen entry (grid row, 1 upwards), -1 cancelled, -2 the host form's data.
    int16_t conexion() const { return conexion_; }
    // With -2: the host form's data as an entry (provider, server, login,
    // password, port, database).
    const EntradaConexion& datosHost() const { return datosHost_; }

    // One row per entry name, after the header.
    void añadeConexiones(const QStringList& nombres);

    QTableWidget* gConexiones;
    QPushButton* bAceptar;
    QPushButton* bCancelar;
    QPushButton* bAbrir;

protected:
    void showEvent(QShowEvent* e) override;

private:
    void tomaFila();
    void abreHost();

    int16_t conexion_ = -1;
    EntradaConexion datosHost_;
};
