#pragma once
// fMensaje: the program's modal message window. An icon, a scrolling text and
// either "Aceptar", "Si"/"No" or one button per option; it can close itself
// after some seconds. muestraMensaje and mensajeAplicacion show it; confirma
// and eligeOpcion turn it into a question.
//
// The controls are public, as on a form, and carry their names as objectName.

#include <comun/comun_export.h>

#include <QDialog>
#include <QPixmap>
#include <QString>

#include <cstdint>
#include <vector>

class QLabel;
class QPlainTextEdit;
class QPushButton;
class QTimer;

class COMUN_EXPORT fMensaje : public QDialog {
    Q_OBJECT

public:
    explicit fMensaje(QWidget* padre = nullptr);

    // Closes the window by itself after `segundos`. The interval is a 16-bit
    // count of milliseconds, so more than 32 seconds raises error 6
    // (overflow); 0 leaves the timer off; a negative value raises error 5.
    void estableceTiempo(int16_t segundos);
    // The timer interval in ms for `segundos`, raising the same errors.
    static int32_t intervaloDe(int16_t segundos);

    // Yes/No question: true only when "Si" was pressed.
    bool confirma(const QString& texto);
    // One button per option of `opciones` ("a|b|c"): the option chosen, empty
    // when the window was closed in any other way.
    QString eligeOpcion(const QString& texto, const QString& opciones);

    bool si() const { return si_; }
    QString opcion() const { return opcion_; }

    // The text as given (line breaks CR LF, CR or LF) and its line count.
    void ponTexto(const QString& texto);
    QString texto() const { return texto_; }
    int lineas() const;

    // Picture of the image list by key: "exclamacion", "informacion",
    // "interrogacion". An unknown key leaves the picture as it was.
    void ponImagen(const QString& clave);
    QString claveImagen() const { return claveImagen_; }
    static QPixmap imagenes(const QString& clave);

    // Title of the question forms: "Confirmación. Vox9 v" + version.
    static QString tituloConfirmacion();

    QLabel* imagen;
    QPlainTextEdit* mensaje;
    QPushButton* bAceptar;
    QPushButton* bSi;
    QPushButton* bNo;
    // Element 0 exists from the start, hidden; eligeOpcion adds one per option.
    std::vector<QPushButton*> bOpcion;
    QTimer* tim;

protected:
    void showEvent(QShowEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;

private:
    void colocaControles();
    void quitaOpciones();
    void pulsaSi();
    void pulsaOpcion(QPushButton* boton);

    bool si_ = false;
    QString opcion_;
    QString texto_;
    QString claveImagen_;
    bool ampliado_ = false;  // the six-line growth happens once per window
};
