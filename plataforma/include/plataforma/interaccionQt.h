#pragma once
// The interaction seam with real Qt windows: message boxes and the wait
// cursor. Part of libvox9plataforma_ventanas, so that the layers without
// windows never link Qt Widgets.

#include <plataforma/interaccion.h>
#include <plataforma/plataforma_ventanas_export.h>

namespace plataforma {

class PLATAFORMA_VENTANAS_EXPORT InteraccionQt : public Interaccion {
public:
    void mensaje(const QString& titulo, const QString& texto, Icono icono, int segundos) override;
    bool pregunta(const QString& titulo, const QString& texto) override;
    QString eligeOpcion(const QString& titulo, const QString& texto,
                        const QStringList& opciones) override;
    void reloj(bool activo) override;
    bool usaVentanas() const override { return true; }

private:
    int relojes_ = 0;  // override cursors pushed, so that "off" never pops someone else's
};

}  // namespace plataforma
