// vox9-muestra: the sample business application the launcher fetches and
// starts. It reaches its database with the dervanto.ini beside it and shows
// the customers window.
//
//   vox9-muestra [--ini=RUTA] [--sin-ventanas | --prepara-datos]
//
// Without a display (or with --sin-ventanas, or VOX9_MUESTRA_SIN_VENTANAS=1,
// as the launcher starts it with no arguments) it fills its windows off
// screen, prints one line per window it would show and ends: 0 when all
// went well, 1 (with the reason) when not. Those lines also go to
// vox9-muestra.log beside the settings file, the last one saying how it ended.
// --prepara-datos creates the sample tables and rows in that database.

#include "arranqueMuestra.h"
#include "datosMuestra.h"
#include "fClientes.h"

#include <plataforma/aplicacion.h>
#include <plataforma/error.h>
#include <plataforma/sistema.h>
#include <plataforma/terminal.h>

#include <QFile>
#include <QFileInfo>

#include <cstring>

namespace {

using plataforma::kSalidaBien;
using plataforma::kSalidaFallo;
using plataforma::kSalidaUso;

const char* const kUso_ =
    "Uso: vox9-muestra [--ini=RUTA] [--sin-ventanas | --prepara-datos]\n"
    "\n"
    "La aplicación de ejemplo de Vox 9: la ventana de clientes sobre la base de datos que indica el\n"
    "dervanto.ini que está junto al programa (o el de --ini=RUTA).\n"
    "\n"
    "  --sin-ventanas   llena las ventanas sin mostrarlas, escribe una línea por ventana y termina\n"
    "                   (también con VOX9_MUESTRA_SIN_VENTANAS=1 o cuando no hay pantalla)\n"
    "  --prepara-datos  crea en esa base de datos las tablas y filas de ejemplo que falten\n"
    "\n"
    "Salida: 0 bien, 1 fallo (sin conexión, sin datos), 2 uso incorrecto.\n";

// What a run without windows says: on standard output and in the log
// beside the program.
class Salida {
public:
    // The log goes beside the settings file: beside the program when the
    // launcher starts it.
    Salida(bool conRegistro, const QString& carpeta)
    {
        if (!conRegistro)
            return;
        registro_.setFileName(plataforma::rutaEn(carpeta, QStringLiteral("vox9-muestra.log")));
        // A folder the user cannot write only loses the log, not the run.
        if (!registro_.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text))
            registro_.setFileName(QString());
    }
    void linea(const QString& texto) { escribe(plataforma::Flujo::Salida, texto); }
    void error(const QString& texto) { escribe(plataforma::Flujo::Errores, QStringLiteral("vox9-muestra: ") + texto); }
    int fin(int codigo)
    {
        if (registro_.isOpen()) {
            registro_.write(QStringLiteral("vox9-muestra terminó con el código %1.\n").arg(codigo).toUtf8());
            registro_.close();
        }
        return codigo;
    }

private:
    void escribe(plataforma::Flujo flujo, QString texto)
    {
        texto.replace(QLatin1Char('\r'), QLatin1Char(' '));
        if (registro_.isOpen()) {
            registro_.write(texto.toUtf8() + '\n');
            registro_.flush();
        }
        plataforma::escribe(flujo, texto + QLatin1Char('\n'));
    }
    QFile registro_;
};

bool hayArgumento(int argc, char** argv, const char* nombre)
{
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], nombre) == 0)
            return true;
    return false;
}

}  // namespace

int main(int argc, char** argv)
{
    // Started detached by the launcher, the program outlives the output it
    // inherited.
    plataforma::sobreviveASalidaCerrada();
    const bool preparar = hayArgumento(argc, argv, "--prepara-datos");
    const bool sinVentanas = preparar || hayArgumento(argc, argv, "--sin-ventanas") ||
                             qEnvironmentVariable("VOX9_MUESTRA_SIN_VENTANAS") == QLatin1String("1") ||
                             !plataforma::hayPantalla();
    // Off screen, and the console's messages on stderr, whatever display there is.
    if (sinVentanas)
        qputenv("QT_QPA_PLATFORM", "offscreen");
    auto app = plataforma::creaAplicacion(argc, argv, QStringLiteral("vox9-muestra"), QStringLiteral(VOX9_VERSION));

    QString ini = ficheroIniMuestra();
    const QStringList args = QCoreApplication::arguments().mid(1);
    for (const QString& a : args) {
        if (a == QLatin1String("--ayuda") || a == QLatin1String("-h") || a == QLatin1String("--help")) {
            plataforma::escribe(plataforma::Flujo::Salida, QString::fromUtf8(kUso_));
            return kSalidaBien;
        }
        if (a == QLatin1String("--version")) {
            plataforma::escribe(plataforma::Flujo::Salida, plataforma::lineaVersion() + QLatin1Char('\n'));
            return kSalidaBien;
        }
        if (a.startsWith(QLatin1String("--ini=")) && a.size() > 6) {
            ini = a.mid(6);
        } else if (a != QLatin1String("--sin-ventanas") && a != QLatin1String("--prepara-datos")) {
            plataforma::escribe(plataforma::Flujo::Errores,
                                QStringLiteral("vox9-muestra: argumento desconocido: ") + a + QStringLiteral("\n\n") +
                                    QString::fromUtf8(kUso_));
            return kSalidaUso;
        }
    }

    Salida salida(sinVentanas && !preparar, QFileInfo(ini).absolutePath());
    AjustesConexion ajustes;
    QString error;
    if (!leeAjustesMuestra(ini, ajustes, error)) {
        salida.error(error);
        return salida.fin(kSalidaFallo);
    }
    aConexion c;
    if (!conectaMuestra(c, ajustes, error)) {
        salida.error(error);
        return salida.fin(kSalidaFallo);
    }

    if (preparar) {
        try {
            const ResultadoPreparacion r = preparaDatos(c);
            salida.linea(QStringLiteral("Datos de ejemplo en %1: %2; %3 provincias y %4 clientes añadidos.")
                             .arg(ajustes.baseDatos)
                             .arg(r.creadas.isEmpty() ? QStringLiteral("las tablas ya estaban")
                                                      : QStringLiteral("tablas creadas ") + r.creadas.join(QStringLiteral(", ")))
                             .arg(r.provincias)
                             .arg(r.clientes));
            return kSalidaBien;
        } catch (const plataforma::Error& e) {
            salida.error(QStringLiteral("no se pudieron preparar los datos de ejemplo: ") + e.descripcion());
            return kSalidaFallo;
        }
    }

    if (!c.existeTabla(QStringLiteral("tClientes")) || !c.existeTabla(QStringLiteral("tProvincias"))) {
        salida.error(QStringLiteral("la base de datos %1 no tiene las tablas de la aplicación de ejemplo "
                                    "(tProvincias, tClientes): créelas con vox9-muestra --prepara-datos.")
                         .arg(ajustes.baseDatos));
        return salida.fin(kSalidaFallo);
    }
    registraMuestra(c);
    const int codigo = [&] {
        fClientes ventana(c);
        if (!ventana.carga()) {
            salida.error(QStringLiteral("no se pudo llenar la ventana de clientes."));
            return kSalidaFallo;
        }
        if (sinVentanas) {
            salida.linea(ventana.resumen());
            return kSalidaBien;
        }
        ventana.show();
        return QApplication::exec();
    }();
    // Signs out of the registry (the row's desconexion) and closes.
    c.desconecta();
    return salida.fin(codigo);
}
