#pragma once
// fMensajeSystem: the borderless panel for messages of the system (an
// administrator's notice through the connection registry). It slides open,
// shows a heading stamped with the date and time and the text, can accept
// itself after some seconds, and can end the program once accepted.

#include <comun/comun_export.h>

#include <QString>
#include <QWidget>

#include <cstdint>
#include <functional>

class QFrame;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QTimer;

class COMUN_EXPORT fMensajeSystem : public QWidget {
    Q_OBJECT

public:
    // `propietario` owns the panel (it stays above it); the panel is always a
    // window of its own.
    explicit fMensajeSystem(QWidget* propietario = nullptr);

    // End the program when the message is accepted.
    void ponAbandonar(bool abandonar) { abandonar_ = abandonar; }
    bool abandonar() const { return abandonar_; }
    // Seconds after which the message accepts itself; below 1 it waits for
    // the user.
    void ponTiempo(int32_t segundos);
    int32_t tiempo() const { return tiempo_; }
    // The text into tMensaje (the heading is stamped anew).
    void ponMensaje(const QString& texto);

    // Slides the panel closed (15 twips at a time down to 150, letting
    // window messages run), closes it and, with abandonar, ends the program.
    void acepta();

    QFrame* marco;
    QLabel* eCaption;
    QLabel* iCerrar;
    QPlainTextEdit* tMensaje;
    QPushButton* bAceptar;
    QTimer* timAceptaAutomaticamente;

protected:
    void resizeEvent(QResizeEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    bool eventFilter(QObject* objeto, QEvent* e) override;

private:
    void colocaControles();
    void estampaCabecera();

    bool abandonar_ = false;
    int32_t tiempo_ = 0;
    bool aceptando_ = false;  // a second accept while sliding closed is ignored
};

namespace comun {

// What closing the system-message panel calls: the program-wide connection
// sets it to restart its registry clock. Returns the previous one.
COMUN_EXPORT std::function<void()> estableceAlCerrarMensajeSistema(std::function<void()> alCerrar);

// Ending the program when an accepted system message asks for it. By default
// it exits the process at once; tests put a function of their own. Returns
// the previous one.
COMUN_EXPORT std::function<void()> estableceFinPrograma(std::function<void()> fin);
// Calls the function in force.
COMUN_EXPORT void finPrograma();

// Called by the panel when it closes (and by mensajeSistema when there are no
// windows to close).
COMUN_EXPORT void avisaCierreMensajeSistema();

}  // namespace comun
