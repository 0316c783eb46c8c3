#pragma once
// fBajandoFichero: the small window the launcher shows while it connects to
// the customer's database and fetches one file from the file store. It owns
// the store object and its connection, shows the connection details, the
// progress, the time left and the rate, expands a compressed file after the
// fetch, and tells the outcome through `ficheroDescargado`. In independent
// mode closing it ends the program.

#include "cDervanto.h"

#include <conexion/aConexion.h>
#include <plataforma/compresor.h>

#include <QFrame>
#include <QLabel>
#include <QTimer>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <memory>

// Texts of the window, apart so that they can be checked on their own.
// Time left from milliseconds: " 1 H.  2 m.  3 s. "; empty at 1000 ms or less.
QString textoTiempoQueda(int32_t restaMs);
// Rate from bytes per second: "1.50 Kb./s" with the user's decimal separator.
QString textoVelocidad(int32_t bytesPorSegundo);
// The progress as the terminal shows it on one line: percentage, rate and
// time left, the last two as the window shows them (" 45 %  1,50 Kb./s  3 s. ").
QString lineaProgreso(float avance, int32_t restaMs, int32_t bytesPorSegundo);
// "Conexion: MySQL Servidor: srv, 3306. BDD: gestion[ SID:x]".
QString textoEstadoConexion(int32_t tipoConexion, const QString& servidor, int32_t puerto,
                            const QString& baseDatos, const QString& sid);

// The progress on one terminal line that updates itself (\r) on stderr, for
// a person watching a run without windows. Does nothing when not `activo`.
// `termina` ends the line (before any other text goes to the terminal).
class ProgresoTerminal {
public:
    explicit ProgresoTerminal(bool activo) : activo_(activo) {}
    ~ProgresoTerminal() { termina(); }
    ProgresoTerminal(const ProgresoTerminal&) = delete;
    ProgresoTerminal& operator=(const ProgresoTerminal&) = delete;
    void muestra(float avance, int32_t restaMs, int32_t bytesPorSegundo);
    void termina();

private:
    bool activo_;
    qsizetype ancho_ = 0;  // of the line shown; 0 when no line is open
};

class fBajandoFichero : public QWidget {
    Q_OBJECT
public:
    explicit fBajandoFichero(QWidget* parent = nullptr);
    ~fBajandoFichero() override;

    QString fichero;
    QString carpeta;
    QString carpetaLocal;
    void modoIndependiente(bool b);
    bool ficheroDescargado() const { return ficheroDescargado_; }

    // Stores the connection settings and starts the work one second later.
    void bajaFichero(const AjustesConexion& ajustes);

    cDervanto& sat() { return *sat_; }
    aConexion& conexion();

    // What ending the program means (the launcher exits with the outcome);
    // tests replace it.
    static void estableceFinPrograma(std::function<void(bool descargado)> fin);

    // Controls, by their names.
    QLabel* eVersion;
    QLabel* eEstado;
    QFrame* cuadro;
    QLabel* eProgreso;
    QLabel* eTiempoQueda;
    QLabel* eVelocidad;
    QTimer* timEmpezar;

    // Seconds of the pauses after the outcome (1 after a fetch, 5 after a
    // failure); tests shorten them.
    int segundosPausaExito = 1;
    int segundosPausaFallo = 5;

protected:
    void closeEvent(QCloseEvent* e) override;

private slots:
    void timEmpezar_Timer();
    void sat_estado(const QString& mensaje, bool error);
    void sat_progreso(float avance, qint32 resta, qint32 velocidad);
    void sat_ficheroBajado(const QString& fichero, bool comprimido);

private:
    void pausa(int segundos);
    void ponEstado(const QString& texto, bool error);
    void terminaPrograma();

    std::unique_ptr<cDervanto> sat_;
    std::unique_ptr<aConexion> conexion_;
    plataforma::CompresorFichero jzp_;
    bool ficheroDescargado_ = false;
    bool expansionFallida_ = false;  // the fetched ".jzp" could not be expanded
    bool modoIndependiente_ = false;
    bool terminado_ = false;  // the program is ending: no pause waits any longer
    int64_t ultimoProgreso_ = 0;  // when the progress texts last changed
    // Without windows, a person at a terminal still sees the progress.
    ProgresoTerminal progresoTerminal_;

    AjustesConexion ajustes_;
};
