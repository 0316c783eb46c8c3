#pragma once
// fProgreso: a borderless progress window with a caption, a bar, a text and an
// estimate of the time left. A long operation advances it item by item with
// incrementaBarra and asks cancelado() between items; the window refuses to
// close until the count is cancelled or finished.
//
// With an owning window it lives inside it as a child, near its lower right
// corner, and "Cancelar" calls the owner's public slot or Q_INVOKABLE
// `cancelaProgreso()` when it has one.

#include <comun/comun_export.h>

#include <QDateTime>
#include <QPoint>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <optional>

class QFrame;
class QLabel;
class QPushButton;

class COMUN_EXPORT fProgreso : public QWidget {
    Q_OBJECT

public:
    explicit fProgreso(QWidget* padre = nullptr);

    // presentaBarra(fPadre); when `ventanaPadre` > 0, re-parents the window
    // to that native window handle (where the platform allows foreign
    // windows); then iniciaContador.
    void activaBarra(const QString& titulo, int32_t maximo, QWidget* fPadre = nullptr,
                     intptr_t ventanaPadre = 0);
    // Clears cancelado and terminado and places the window: at the screen's
    // lower right, or as a child near the lower right corner of `fPadre`.
    void presentaBarra(QWidget* fPadre = nullptr);
    // Shows the window and starts counting `maximo` items from now.
    void iniciaContador(const QString& titulo, int32_t maximo);
    // One item done: `progreso` (when given) into eProgreso, the bar advanced
    // by `incremento` items' width, and the estimate of the time left.
    void incrementaBarra(const std::optional<QString>& progreso, float incremento = 1.0f);

    bool cancelado() const { return cancelado_; }
    bool terminado() const { return terminado_; }
    // Closes the window, cancelling the count so that the close is allowed.
    void descarga();

    int32_t maximo() const { return maximo_; }
    int32_t cuenta() const { return cuenta_; }
    float paso() const { return paso_; }        // twips of bar per item
    float posicion() const { return posicion_; }  // twips of bar reached
    QDateTime inicio() const { return inicio_; }
    void ponInicio(const QDateTime& inicio) { inicio_ = inicio; }
    QWidget* padre() const { return padre_; }

    // The clock the estimate reads; the current local time unless replaced.
    std::function<QDateTime()> reloj;

    QFrame* borde;
    QLabel* eCaption;
    QLabel* eProgreso;
    QFrame* eBarraFondo;
    QFrame* eBarra;
    QLabel* eTiempoRestante;
    QPushButton* bCancelar;

protected:
    void closeEvent(QCloseEvent* e) override;
    bool eventFilter(QObject* objeto, QEvent* e) override;

private:
    void pulsaCancelar();

    int32_t maximo_ = 0;
    float paso_ = 0;
    float posicion_ = 0;
    int32_t cuenta_ = 0;
    QDateTime inicio_;
    QPointer<QWidget> padre_;
    bool cancelado_ = false;
    bool terminado_ = false;

    // Dragging by hand where the window system does not move the window.
    bool arrastrando_ = false;
    QPoint agarre_;
};
