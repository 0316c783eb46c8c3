#include "plataforma/aplicacion.h"

#include "plataforma/interaccionQt.h"

#include <QCoreApplication>
#include <QDir>
#include <QGuiApplication>
#include <QLibraryInfo>
#include <QTranslator>

namespace plataforma {

std::unique_ptr<QApplication> creaAplicacion(int& argc, char** argv, const QString& nombre,
                                             const QString& version)
{
    eligePlataformaGrafica();
    auto app = std::make_unique<QApplication>(argc, argv);
    QCoreApplication::setApplicationName(nombre);
    QCoreApplication::setApplicationVersion(version);
    cargaTraduccionesQt();
    const bool sinVentanas = QGuiApplication::platformName() == QLatin1String("offscreen") ||
                             QGuiApplication::platformName() == QLatin1String("minimal");
    if (sinVentanas)
        estableceInteraccion(std::make_unique<InteraccionConsola>());
    else
        estableceInteraccion(std::make_unique<InteraccionQt>());
    return app;
}

bool cargaTraduccionesQt()
{
    static QTranslator* cargada = nullptr;
    if (cargada)
        return true;
    if (!QCoreApplication::instance())
        return false;
    // The users read Spanish whatever the machine's locale says, so the
    // language is fixed. Beside the program first: an installation that
    // carries its own Qt carries its translations there.
    const QStringList carpetas = {
        QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("translations")),
        QLibraryInfo::path(QLibraryInfo::TranslationsPath),
    };
    auto traductor = std::make_unique<QTranslator>(QCoreApplication::instance());
    for (const QString& carpeta : carpetas) {
        if (traductor->load(QStringLiteral("qtbase_es"), carpeta) &&
            QCoreApplication::installTranslator(traductor.get())) {
            cargada = traductor.release();  // owned by the application object from here on
            QObject::connect(cargada, &QObject::destroyed, [] { cargada = nullptr; });
            return true;
        }
    }
    return false;
}

}  // namespace plataforma
