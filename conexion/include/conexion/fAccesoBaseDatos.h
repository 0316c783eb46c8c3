#pragma once
// fAccesoBaseDatos: the waiting window while solicitaConexion opens the
// database. A line runs from the workstation to the database picture and back
// until the connection is made; then it stays on the picture, in green.

#include <conexion/conexion_export.h>

#include <QDialog>
#include <QPixmap>

class QLabel;
class QTimer;

// The line `conexion`: from its start to its end, in its colour.
class CONEXION_EXPORT LineaConexion : public QWidget {
    Q_OBJECT
public:
    explicit LineaConexion(QWidget* padre);
    int x1 = 0;
    int x2 = 0;
    QColor color = Qt::black;

protected:
    void paintEvent(QPaintEvent*) override;
};

class CONEXION_EXPORT fAccesoBaseDatos : public QDialog {
    Q_OBJECT

public:
    explicit fAccesoBaseDatos(QWidget* padre = nullptr);

    // Shows where the database is.
    void estableciendoConexion(const QString& bd);
    // Shows a status text and lets window messages run.
    void estado(const QString& e);
    // The final state: "Conexión establecida.", the line on the picture, green.
    void conexionEstablecida();

    // One animation step (what each tick of Timer1 does).
    void paso();
    bool extendiendo() const { return extendiendo_; }

    QLabel* fondo;
    QLabel* eEstado;
    QLabel* eUbicacionBD;
    QLabel* ibase;
    QLabel* iBD;
    QLabel* iBDActiva;
    LineaConexion* conexion;
    QTimer* Timer1;

protected:
    void resizeEvent(QResizeEvent* e) override;
    void hideEvent(QHideEvent* e) override;

private:
    bool extendiendo_ = true;
};
