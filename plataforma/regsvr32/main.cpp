// regsvr32: registers a self-registering component library.
//
//   regsvr32 [/u] [/s] library
//
// Loads the library and calls its DllRegisterServer (/u: DllUnregisterServer).
// /s: silent, no message on success or failure. Exit code: 0 done, 1 wrong
// arguments, 3 the library could not be loaded, 4 the entry point is
// missing, 5 the entry point reported a failure. `regsvr32 --version` prints
// the tool's name and version.

#include <plataforma/aplicacion.h>
#include <plataforma/componente.h>
#include <plataforma/interaccion.h>
#include <plataforma/terminal.h>

#include <QDir>
#include <QFileInfo>
#include <QLibrary>

int main(int argc, char** argv)
{
    auto app = plataforma::creaAplicacion(argc, argv, QStringLiteral("regsvr32"), QStringLiteral(VOX9_VERSION));
    bool desregistrar = false;
    bool silencioso = false;
    bool argumentosMal = false;
    QString biblioteca;
    const QStringList args = QCoreApplication::arguments().mid(1);
    if (args == QStringList{QStringLiteral("--version")}) {
        plataforma::escribe(plataforma::Flujo::Salida, plataforma::lineaVersion() + QLatin1Char('\n'));
        return 0;
    }
    for (const QString& a : args) {
        const QString op = a.toLower();
        if (op == QLatin1String("/u") || op == QLatin1String("-u"))
            desregistrar = true;
        else if (op == QLatin1String("/s") || op == QLatin1String("-s"))
            silencioso = true;
        else if (op.size() == 2 && (op[0] == QLatin1Char('/') || op[0] == QLatin1Char('-')))
            argumentosMal = true;  // a switch we do not know ("/x"); paths may start with "/"
        else if (biblioteca.isEmpty())
            biblioteca = a;
        else
            argumentosMal = true;
    }

    const QString titulo = QStringLiteral("RegSvr32");
    auto avisa = [&](const QString& texto, plataforma::Icono icono) {
        if (!silencioso)
            plataforma::interaccion().mensaje(titulo, texto, icono);
    };

    if (biblioteca.isEmpty() || argumentosMal) {
        avisa(QStringLiteral("Uso: regsvr32 [/u] [/s] biblioteca\r"
                             "/u - Anular el registro del componente\r"
                             "/s - Silencioso; no mostrar mensajes"),
              plataforma::Icono::Exclamacion);
        return 1;
    }

    // A bare name is looked for in the current folder first, as the system did.
    QString ruta = biblioteca;
    if (QFileInfo::exists(ruta))
        ruta = QFileInfo(ruta).absoluteFilePath();
    const QString nativa = QDir::toNativeSeparators(ruta);

    QLibrary lib(ruta);
    if (!lib.load()) {
        avisa(QStringLiteral("No se pudo cargar el módulo \"%1\".\r\r%2").arg(nativa, lib.errorString()),
              plataforma::Icono::Critico);
        return 3;
    }
    const char* entrada = desregistrar ? "DllUnregisterServer" : "DllRegisterServer";
    auto funcion = reinterpret_cast<plataforma::FuncionRegistro>(lib.resolve(entrada));
    if (!funcion) {
        avisa(QStringLiteral("Se cargó el módulo \"%1\", pero no se encontró el punto de entrada %2.\r\r"
                             "Asegúrese de que \"%1\" es un archivo de componente válido.")
                  .arg(nativa, QLatin1String(entrada)),
              plataforma::Icono::Critico);
        return 4;
    }
    const plataforma::HResultado r = funcion();
    if (r != plataforma::S_CORRECTO) {
        avisa(QStringLiteral("Se cargó el módulo \"%1\", pero la llamada a %2 produjo el código de error 0x%3.")
                  .arg(nativa, QLatin1String(entrada))
                  .arg(static_cast<quint32>(r), 8, 16, QLatin1Char('0')),
              plataforma::Icono::Critico);
        return 5;
    }
    avisa(QStringLiteral("%1 en %2 se realizó correctamente.").arg(QLatin1String(entrada), nativa),
          plataforma::Icono::Informacion);
    return 0;
}
