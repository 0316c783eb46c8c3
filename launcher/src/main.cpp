// dervanto: keeps this workstation's application file current by fetching it
// from the customer's database. See modDervanto.h.
//
// The arguments are the settings line, split wherever the shell split it, so
// they are not parsed as options: only a lone --version or help request is
// taken as one.
#include "modDervanto.h"

#include <plataforma/aplicacion.h>
#include <plataforma/terminal.h>

#include <QCoreApplication>

namespace {

const char* const kUso =
    "Uso: dervanto \"tipo,proveedor,sid|servidor,baseDatos,login,password,puerto"
    "[,carpeta[,carpetaLocal[,fichero[,accion[,segundos]]]]]\"\n"
    "     dervanto            (usa la línea guardada en dervanto.ini, junto al programa)\n"
    "\n"
    "Tipos: 0 MS Access, 1 SQL Server, 2 MySQL, 3 ORACLE, 4 SQLite.\n"
    "La línea se guarda en dervanto.ini con la contraseña cifrada: las siguientes veces\n"
    "basta con \"dervanto\", sin que la contraseña aparezca en la lista de procesos.\n"
    "Acción \"E\": vuelve a arrancar el programa bajado; \"I\": lo instala y lo registra.\n"
    "Código de salida: 0 bajado, 1 no bajado, 2 un número de la línea no es válido.\n";

}  // namespace

int main(int argc, char** argv)
{
    auto app = plataforma::creaAplicacion(argc, argv, QStringLiteral("dervanto"), QStringLiteral(VOX9_VERSION));
    const QStringList argumentos = QCoreApplication::arguments().mid(1);
    if (argumentos.size() == 1) {
        const QString& a = argumentos.first();
        if (a == QLatin1String("--version")) {
            plataforma::escribe(plataforma::Flujo::Salida, plataforma::lineaVersion() + QLatin1Char('\n'));
            return 0;
        }
        if (a == QLatin1String("--ayuda") || a == QLatin1String("-h") || a == QLatin1String("--help")) {
            plataforma::escribe(plataforma::Flujo::Salida, QString::fromUtf8(kUso));
            return 0;
        }
    }
    return modDervanto::Main(argumentos, modDervanto::entornoPorDefecto());
}
