#pragma once
// Every message box, question and hourglass of the system goes through this
// seam, so that the same code runs with real windows, unattended on a
// machine with no display, and under tests that answer for the user.
//
//   InteraccionQt       real Qt windows (message boxes, wait cursor), in
//                       <plataforma/interaccionQt.h>, libvox9plataforma_ventanas
//   InteraccionConsola  no display: texts go to stderr, a question answers
//                       No, a message that would wait is logged and dismissed
//   InteraccionGuionada tests: answers are queued, messages are recorded
//
// The program's own message windows (fMensaje and friends) are shown only
// when `usaVentanas()` is true; otherwise their texts come here.

#include <plataforma/plataforma_export.h>

#include <QString>
#include <QStringList>

#include <deque>
#include <memory>
#include <vector>

namespace plataforma {

enum class Icono { Ninguno, Informacion, Exclamacion, Interrogacion, Critico };

class PLATAFORMA_EXPORT Interaccion {
public:
    virtual ~Interaccion() = default;

    // A message the user reads and dismisses. `segundos` > 0 closes it by
    // itself after that time.
    virtual void mensaje(const QString& titulo, const QString& texto, Icono icono,
                         int segundos = 0) = 0;
    // A Yes/No question: true when the answer is Yes.
    virtual bool pregunta(const QString& titulo, const QString& texto) = 0;
    // One button per option: the chosen option, empty when none was chosen.
    virtual QString eligeOpcion(const QString& titulo, const QString& texto,
                                const QStringList& opciones) = 0;
    // Hourglass on or off.
    virtual void reloj(bool activo) = 0;
    // True when real windows can be shown to a user.
    virtual bool usaVentanas() const { return false; }
};

class PLATAFORMA_EXPORT InteraccionConsola : public Interaccion {
public:
    void mensaje(const QString& titulo, const QString& texto, Icono icono, int segundos) override;
    bool pregunta(const QString& titulo, const QString& texto) override;
    QString eligeOpcion(const QString& titulo, const QString& texto,
                        const QStringList& opciones) override;
    void reloj(bool) override {}
};

class PLATAFORMA_EXPORT InteraccionGuionada : public Interaccion {
public:
    enum class Clase { Mensaje, Pregunta, Opcion };
    struct Registro {
        Clase clase;
        QString titulo;
        QString texto;
        Icono icono = Icono::Ninguno;
        int segundos = 0;
        QStringList opciones;
        QString respuesta;  // "Si"/"No" for questions, the option chosen
    };

    // Answers are used in order; with none queued a question answers No and
    // a choice answers empty.
    void respondeSi() { respuestas_.push_back(QStringLiteral("Si")); }
    void respondeNo() { respuestas_.push_back(QStringLiteral("No")); }
    void respondeOpcion(const QString& opcion) { respuestas_.push_back(opcion); }

    const std::vector<Registro>& registros() const { return registros_; }
    std::vector<QString> mensajes() const;  // texts of the plain messages
    void olvida() { registros_.clear(); respuestas_.clear(); }
    bool relojActivo() const { return reloj_; }

    void mensaje(const QString& titulo, const QString& texto, Icono icono, int segundos) override;
    bool pregunta(const QString& titulo, const QString& texto) override;
    QString eligeOpcion(const QString& titulo, const QString& texto,
                        const QStringList& opciones) override;
    void reloj(bool activo) override { reloj_ = activo; }

private:
    std::deque<QString> respuestas_;
    std::vector<Registro> registros_;
    bool reloj_ = false;
};

// The seam in force. Before any is set it is the console one.
PLATAFORMA_EXPORT Interaccion& interaccion();
// Installs a new seam and returns the one it replaces.
PLATAFORMA_EXPORT std::unique_ptr<Interaccion> estableceInteraccion(std::unique_ptr<Interaccion> nueva);

// Installs a scripted seam for the life of this object (tests).
class PLATAFORMA_EXPORT InteraccionGuionadaTemporal {
public:
    InteraccionGuionadaTemporal();
    ~InteraccionGuionadaTemporal();
    InteraccionGuionada& operator*() { return *guion_; }
    InteraccionGuionada* operator->() { return guion_; }

private:
    InteraccionGuionada* guion_;
    std::unique_ptr<Interaccion> anterior_;
};

}  // namespace plataforma
