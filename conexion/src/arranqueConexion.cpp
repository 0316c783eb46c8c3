/*
 * Turns bdstart.cfg lines into connection entries and builds provider strings from them.
 * leeBdstart groups key=value lines under the entry opened by the last "!name" line.
 * cadenaEntradaConexion turns one entry into a string, filling in a default provider and database
 * when they are empty. aplicaRespaldo overwrites an entry's server fields from a comma-separated
 * line, and cadenaDirectorioCentral builds a fixed string for the central server.
 */
#include "conexion/arranqueConexion.h"

#include <comun/modTorvask1.h>
#include <comun/servidorCentral.h>
#include <ado/cadena.h>

#include <QDebug>

std::vector<EntradaConexion> leeBdstart(const QStringList& lineas, QStringList* avisos)
{
    static const QStringList claves{QStringLiteral("refcliente"), QStringLiteral("provider"),
                                    QStringLiteral("servidor"),   QStringLiteral("login"),
                                    QStringLiteral("password"),   QStringLiteral("clave"),
                                    QStringLiteral("basedatos"),  QStringLiteral("puerto"),
                                    QStringLiteral("encriptado"), QStringLiteral("servidorremoto"),
                                    QStringLiteral("packetsize")};
    // Entry 0 is unnamed and collects keys that appear before the first "!" line, so the result
    // always has at least one element.
    std::vector<EntradaConexion> entradas(1);
    int numero = 0;
    for (const QString& linea : lineas) {
        ++numero;
        if (linea.isEmpty())
            continue;
        if (linea.startsWith(QLatin1Char('!'))) {
            EntradaConexion e;
            e.nombre = linea.mid(1);
            // Only entries opened by "!" get this provider preset; entry 0 keeps the
            // EntradaConexion default.
            e.provider = QStringLiteral("SQLOLEDB.1");
            entradas.push_back(e);
            continue;
        }
        EntradaConexion& e = entradas.back();
        const qsizetype igual = linea.indexOf(QLatin1Char('='));
        // Keys are trimmed and compared in lower case. Unknown keys are skipped silently, while
        // known keys without "=" are reported with their 1-based line number.
        const QString clave = (igual < 0 ? linea : linea.left(igual)).trimmed().toLower();
        if (!claves.contains(clave))
            continue;
        if (igual < 0) {
            const QString aviso = QStringLiteral("bdstart.cfg, línea %1: la clave «%2» no tiene «=»; se ignora.")
                                      .arg(numero)
                                      .arg(clave);
            qDebug().noquote() << aviso;
            if (avisos)
                avisos->append(aviso);
            continue;
        }
        // Values are not trimmed: "servidor = X" gives key "servidor" and value " X".
        const QString valor = linea.mid(igual + 1);
        // A "clave" line stores its decrypted value in the same field as "password", so whichever
        // line comes later wins. "encriptado" and "servidorremoto" are true only for exactly "S",
        // and a non-numeric packetsize gives 0.
        if (clave == QLatin1String("refcliente"))
            e.refCliente = valor;
        else if (clave == QLatin1String("provider"))
            e.provider = valor;
        else if (clave == QLatin1String("servidor"))
            e.servidor = valor;
        else if (clave == QLatin1String("login"))
            e.login = valor;
        else if (clave == QLatin1String("password"))
            e.password = valor;
        else if (clave == QLatin1String("clave"))
            e.password = modTorvask1::desencriptaPassword(valor);
        else if (clave == QLatin1String("basedatos"))
            e.baseDatos = valor;
        else if (clave == QLatin1String("puerto"))
            e.puerto = valor;
        else if (clave == QLatin1String("encriptado"))
            e.encriptado = valor == QLatin1String("S");
        else if (clave == QLatin1String("servidorremoto"))
            e.servidorRemoto = valor == QLatin1String("S");
        else if (clave == QLatin1String("packetsize"))
            e.packetSize = valor.trimmed().toInt();
    }
    return entradas;
}

QString cadenaEntradaConexion(const EntradaConexion& e)
{
    // The port is appended after a comma: servidor "host" with puerto "1433" gives
    // server=host,1433.
    QString servidor = e.servidor;
    if (!e.puerto.isEmpty())
        servidor += QLatin1Char(',') + e.puerto;
    // Each value goes through ado::valorCadena, and an empty provider or database falls back to
    // the defaults written here.
    QString s = QStringLiteral("Provider=") +
                ado::valorCadena(e.provider.isEmpty() ? QStringLiteral("SQLOLEDB.1") : e.provider) +
                QStringLiteral(";uid=") + ado::valorCadena(e.login) + QStringLiteral(";pwd=") +
                ado::valorCadena(e.password) + QStringLiteral(";database=") +
                ado::valorCadena(e.baseDatos.isEmpty() ? QStringLiteral("vox9") : e.baseDatos) + QLatin1Char(';') +
                QStringLiteral("server=") + ado::valorCadena(servidor);
    if (e.encriptado)
        s += QStringLiteral(";Encrypt=yes");
    s += QStringLiteral(";Current Language=Spanish");
    return s;
}

// The address comes from separaServidorCentral and is always written as anfitrion,puerto. puesto
// becomes the Workstation ID.
QString cadenaDirectorioCentral(const QString& servidor, const QString& puesto)
{
    const DireccionServidor d = separaServidorCentral(servidor);
    return QStringLiteral("Provider=SQLOLEDB.1;Password=pe_n_drak_QWX7;") +
           QStringLiteral("User ID=dervanto;Initial Catalog=dervanto;Data Source=") +
           ado::valorCadena(d.anfitrion + QLatin1Char(',') + QString::number(d.puerto)) + QLatin1Char(';') +
           QStringLiteral("Network Library=DBMSSOCN;Use Procedure for Prepare=1;Auto Translate=True;Packet Size=4096;") +
           QStringLiteral("Workstation ID=") + ado::valorCadena(puesto) +
           QStringLiteral(";Use Encryption for Data=False;Tag with column collation when possible=False");
}

// Needs at least five comma-separated fields: server, database, login, encrypted password and
// port. Extra fields are ignored. With fewer, e is left untouched and false is returned.
bool aplicaRespaldo(const QString& linea, EntradaConexion& e)
{
    const QStringList campos = linea.split(QLatin1Char(','));
    if (campos.size() < 5)
        return false;
    e.servidor = campos.at(0);
    e.baseDatos = campos.at(1);
    e.login = campos.at(2);
    e.password = modTorvask1::desencriptaPassword(campos.at(3));
    e.puerto = campos.at(4);
    return true;
}
