/*
 * Turns the dervanto.ini beside the program into connection settings, opens the connection with
 * them and signs it into the tConexiones registry, in that order: leeAjustesMuestra fills an
 * AjustesConexion, conectaMuestra hands it to an aConexion and opens it, and registraMuestra needs
 * that open connection. The first two report failure as false plus a Spanish message for the
 * caller to show. Registration only traces its outcome under vox9.muestra, whose debug lines print
 * only when logging rules switch them on.
 */
#include "arranqueMuestra.h"

#include "lineaAjustes.h"

#include <comun/modTorvask1.h>
#include <plataforma/sistema.h>

#include <QFileInfo>

Q_LOGGING_CATEGORY(lcMuestra, "vox9.muestra", QtWarningMsg)

QString ficheroIniMuestra()
{
    return plataforma::rutaEn(plataforma::carpetaPrograma(), QStringLiteral("dervanto.ini"));
}

bool leeAjustesMuestra(const QString& ficheroIni, AjustesConexion& ajustes, QString& error)
{
    // Checked apart from the read so that a missing file gets the message that sends the user to
    // dervanto.
    if (!QFileInfo(ficheroIni).isFile()) {
        error = QStringLiteral("No se encuentra el fichero de conexión %1: ponga en marcha la aplicación con "
                               "dervanto, que lo escribe.")
                    .arg(ficheroIni);
        return false;
    }
    QString linea;
    if (!leeLineaIni(ficheroIni, linea)) {
        error = QStringLiteral("No se puede leer el fichero de conexión %1.").arg(ficheroIni);
        return false;
    }
    const LineaAjustes l = analizaLineaAjustes(linea);
    if (!l.valida()) {
        error = l.pocosParametros
                    ? QStringLiteral("El fichero de conexión %1 no tiene una línea de conexión completa "
                                     "(hacen falta servidor, base de datos, usuario, contraseña y puerto).")
                          .arg(ficheroIni)
                    : QStringLiteral("El fichero de conexión %1 no es válido: %2").arg(ficheroIni, l.error);
        return false;
    }
    // The same engine the launcher fetched the program with.
    const Descarga d = resuelveDescarga(l, QFileInfo(ficheroIni).absolutePath());
    // Index 3 is the password, fourth of the five parameters, kept scrambled in the file and
    // unscrambled only here.
    ajustes = ajustesConexion(l, d.tipoConexion, modTorvask1::desencriptaPassword(l.parametro(3)));
    qCDebug(lcMuestra).noquote() << "Conexión de" << ficheroIni << ": tipo" << ajustes.tipoConexion << ","
                                 << ajustes.servidor << "," << ajustes.baseDatos;
    return true;
}

bool conectaMuestra(aConexion& c, const AjustesConexion& ajustes, QString& error)
{
    c.ajustes(ajustes);
    c.conecta(true);
    if (!c.conexionAbierta()) {
        error = QStringLiteral("No pudo establecerse conexión con la base de datos: ") + c.mensajeErrorConexion();
        return false;
    }
    return true;
}

bool registraMuestra(aConexion& c)
{
    // Without the table nothing is attempted and false comes back, as for a failed insert.
    if (!c.existeTabla(QStringLiteral("tConexiones"))) {
        qCDebug(lcMuestra) << "Sin registro de conexiones (no hay tabla tConexiones): no se registra";
        return false;
    }
    const bool ok = c.añadeNuevaConexion(aConexion::DescripcionAplicacion::programa(), plataforma::Variant::nulo(),
                                         plataforma::Variant::nulo(), 0);
    if (ok)
        qCDebug(lcMuestra) << "Conexión registrada con el código" << c.codConexion();
    else
        qCDebug(lcMuestra) << "No se pudo registrar la conexión en tConexiones";
    return ok;
}
