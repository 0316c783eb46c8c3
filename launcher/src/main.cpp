// dervanto: keeps this workstation's application file current by fetching it
// from the customer's database. See modDervanto.h.
#include "modDervanto.h"

#include <plataforma/aplicacion.h>

#include <QCoreApplication>

int main(int argc, char** argv)
{
    auto app = plataforma::creaAplicacion(argc, argv, QStringLiteral("dervanto"), QStringLiteral(VOX9_VERSION));
    return modDervanto::Main(QCoreApplication::arguments().mid(1), modDervanto::entornoPorDefecto());
}
