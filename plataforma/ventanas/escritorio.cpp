#include "plataforma/escritorio.h"

#include <QDesktopServices>

#include <utility>

namespace plataforma {

namespace {

AbridorEscritorio& abridor()
{
    static AbridorEscritorio a;
    return a;
}

}  // namespace

bool abreConProgramaAsociado(const QString& ruta)
{
    // A URL of the local file, so that blanks, "#" or "%" in the name reach
    // the desktop as part of the name.
    const QUrl direccion = QUrl::fromLocalFile(ruta);
    if (abridor())
        return abridor()(direccion);
    return QDesktopServices::openUrl(direccion);
}

AbridorEscritorio estableceAbridorEscritorio(AbridorEscritorio nuevo)
{
    return std::exchange(abridor(), std::move(nuevo));
}

}  // namespace plataforma
