// aConexion: finding the database from the bootstrap files beside the
// program (conex.cfg, bdstart.cfg, respaldobd.cfg) and the central directory.
#include "conexion/aConexion.h"

#include "conexion/arranqueConexion.h"
#include "conexion/fAccesoBaseDatos.h"
#include "conexion/fSelConexion.h"
#include "motores/motor.h"

#include <ado/error.h>
#include <ado/field.h>

#include <comun/fMensajeSystem.h>
#include <comun/modTorvask1.h>
#include <comun/servidorCentral.h>
#include <plataforma/error.h>
#include <plataforma/eventos.h>
#include <plataforma/interaccion.h>
#include <plataforma/sistema.h>
#include <plataforma/texto1252.h>

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>

namespace {

// Marker returned by seleccionaDirectorio when the dialog gives no usable folder;
// estableceConexion compares against it to stop without touching the connection.
const QString kCancelar = QStringLiteral("Cancelar...");

// A function-local static holds the folder picker installed through estableceSelectorCarpeta,
// shared by the whole process; while it is empty the system dialog is used.
aConexion::SelectorCarpeta& selectorInstalado()
{
    static aConexion::SelectorCarpeta selector;
    return selector;
}

// The system's folder browser (file-system folders only), or the test's.
QString pideCarpeta(QWidget* propietario, const QString& titulo)
{
    // An installed selector replaces the dialog entirely, so a test can answer without a window.
    if (selectorInstalado())
        return selectorInstalado()(propietario, titulo);
    // getExistingDirectory gives an empty text when the user cancels, which seleccionaDirectorio
    // turns into kCancelar.
    return QFileDialog::getExistingDirectory(propietario, titulo, QString(), QFileDialog::ShowDirsOnly);
}

// The dialog's answer by the classic rules: a folder gets its trailing
// separator; a root (already ending in one) gives an empty folder, which
// means the current directory; anything else is the cancel marker.
QString seleccionaDirectorio(QWidget* propietario, const QString& titulo)
{
    const QString ruta = QDir::toNativeSeparators(pideCarpeta(propietario, titulo));
    // "C:\Datos" (8 characters, no trailing separator) comes back as "C:\Datos\", so a database
    // name can simply be appended to it.
    if (ruta.size() > 2 && !ruta.endsWith(QLatin1Char('\\')) && !ruta.endsWith(QLatin1Char('/')))
        return ruta + QDir::separator();
    // "C:\" already ends in a separator and is longer than two characters, so it gives the empty
    // folder.
    if (ruta.size() > 2)
        return QString();
    // A cancelled dialog (empty text) or a bare "C:" reaches here.
    return kCancelar;
}

// Every error of this file is shown through the application's message routine.
void mensajeError(const QString& texto)
{
    modTorvask1::mensajeAplicacion(texto);
}

// A first line, or a null text when the file cannot be read.
QString primeraLinea(const QString& ruta)
{
    QStringList lineas;
    // An unreadable file gives a null text, while an empty file gives an empty but non-null one;
    // solicitaConexion relies on isNull to tell them apart.
    if (!plataforma::leeLineas1252(ruta, lineas))
        return QString();
    return lineas.value(0, QStringLiteral(""));
}

}  // namespace

QString aConexion::carpetaArranque() const
{
    // With no folder set on the object, the bootstrap files are looked for beside the program.
    return carpetaArranque_.isEmpty() ? plataforma::carpetaPrograma() : carpetaArranque_;
}

aConexion::SelectorCarpeta aConexion::estableceSelectorCarpeta(SelectorCarpeta selector)
{
    // std::exchange hands back the previous selector so the caller can put it back; installing an
    // empty one restores the system dialog.
    return std::exchange(selectorInstalado(), std::move(selector));
}

void aConexion::estableceConexion(int32_t tipo, QWidget* propietario, const QString& baseDatos)
{
    // Only type 0 is handled; any other type reports the message and returns without connecting.
    if (tipo != 0) {
        mensajeError(QStringLiteral("No se encuentra disponible el algoritmo de establecimiento de") +
                     QStringLiteral(" conexión con bases de datos distintas a Access."));
        return;
    }
    const QString conex = plataforma::rutaEn(carpetaArranque(), QStringLiteral("conex.cfg"));
    // When conex.cfg exists, its first line names the folder and no dialog is shown.
    const bool hayConex = QFileInfo::exists(conex);
    QString carpeta;
    if (hayConex) {
        carpeta = primeraLinea(conex);
    } else {
        // The loop ends when the user cancels, picks a folder that holds baseDatos, or declines to
        // try another folder.
        for (;;) {
            carpeta = seleccionaDirectorio(propietario, QStringLiteral("Seleccione el directorio donde se encuentra almacenada") +
                                                            QStringLiteral(" la base de datos."));
            // The concatenation depends on the trailing separator added by seleccionaDirectorio;
            // an empty folder makes the path relative to the current directory.
            if (carpeta == kCancelar || QFileInfo::exists(carpeta + baseDatos))
                break;
            // Answering no leaves the loop with the last folder chosen, and that folder is still
            // tried below.
            if (!modTorvask1::preguntaSiNo(QStringLiteral("No se ha encontrado ninguna base de datos ") + baseDatos +
                                           QStringLiteral(" en el directorio seleccionado.") + QLatin1Char('\r') +
                                           QStringLiteral("¿Desea probar seleccionando") +
                                           QStringLiteral(" otro directorio?")))
                break;
        }
    }
    if (carpeta == kCancelar)
        return;
    // The folder is tried before it is kept: only one that opens is saved.
    directorioBD(carpeta);
    this->baseDatos(baseDatos);
    // The call only proves that the folder works: after a successful open, conex.cfg is written if
    // it is missing and the connection is closed again.
    conecta(false);
    if (conexionAbierta()) {
        if (!QFileInfo::exists(conex))
            plataforma::escribeLineas1252(conex, {carpeta});
        desconecta();
    }
}

int16_t aConexion::seleccionaConexion(const QStringList& conexiones, EntradaConexion* desdeHost)
{
    // The form is modal, so exec blocks until the user chooses or leaves.
    fSelConexion f;
    f.añadeConexiones(conexiones);
    f.exec();
    // -2 means the host form was filled in; its data is copied only then and only when a target is
    // given.
    if (f.conexion() == -2 && desdeHost)
        *desdeHost = f.datosHost();
    return f.conexion();
}

bool aConexion::abreEntrada(const EntradaConexion& e, fAccesoBaseDatos& espera)
{
    // The open is asynchronous and messages are pumped in steps of 10 while the state stays
    // connecting, so the window keeps responding.
    con_->setConnectionString(cadenaEntradaConexion(e));
    con_->Open(con_->ConnectionString(), QString(), QString(), ado::adAsyncConnect);
    while (con_->State() == ado::adStateConnecting)
        plataforma::esperaConMensajes(10);
    // A failed asynchronous open ends with the connection closed; it is
    // reported as the failed open it is, not left to the next statement.
    if (!(con_->State() & ado::adStateOpen))
        throw ado::Error(ado::errores::conexionPerdida, QStringLiteral("ADO"),
                                mensajeErrorConexion_.isEmpty() ? QStringLiteral("No se pudo abrir la conexión.")
                                                                : mensajeErrorConexion_);
    // The settings are stored on the object only after the open has succeeded; any failure has
    // already left by exception, which is also why the method always returns true.
    servidor(e.servidor);
    this->baseDatos(e.baseDatos);
    // The whole port (a port above 32767 is no overflow here); 1433 when none.
    bool numero = false;
    // " 1434 " gives 1434; "abc", "70000" or an empty text give 1433.
    const int p = e.puerto.trimmed().toInt(&numero);
    puerto(numero && p >= 0 && p <= 65535 ? p : 1433);
    login(e.login);
    Password(e.password);
    provider(e.provider);
    // The Azure flag is only ever switched on here, never cleared.
    if (sqlServerEdition() == QLatin1String("SQL Azure"))
        azure(true);
    return true;
}

bool aConexion::solicitaConexion()
{
    const QString carpeta = carpetaArranque();
    const QString bdstart = plataforma::rutaEn(carpeta, QStringLiteral("bdstart.cfg"));
    QStringList lineas;
    // A missing or unreadable bdstart.cfg ends the program.
    if (!QFileInfo::exists(bdstart) || !plataforma::leeLineas1252(bdstart, lineas)) {
        mensajeError(QStringLiteral("No es posible encontrar el fichero de información de acceso a la base de datos.") +
                     QLatin1Char('\r') + QStringLiteral("Consulte con su proveedor de Software."));
        comun::finPrograma();
        return false;
    }
    std::vector<EntradaConexion> entradas = leeBdstart(lineas);

    // The entry: entry 0 when the file names none.
    int elegida = 0;
    // Entry 0 is never offered by name; with a single entry no form is shown and entry 0 is used.
    if (entradas.size() > 1) {
        QStringList nombres;
        for (size_t i = 1; i < entradas.size(); ++i)
            nombres << entradas[i].nombre;
        EntradaConexion host;
        elegida = seleccionaConexion(nombres, &host);
        if (elegida == -2) {
            // The host form's data over entry 0, field by field.
            EntradaConexion& e = entradas[0];
            // Fields the host form does not carry, such as refCliente, keep entry 0's values, so
            // the central lookup below may still apply.
            e.provider = host.provider;
            e.servidor = host.servidor;
            e.password = host.password;
            e.puerto = host.puerto;
            e.baseDatos = host.baseDatos;
            e.login = host.login;
            elegida = 0;
        } else if (elegida < 0) {
            comun::finPrograma();
            return false;
        }
    }
    // A copy: the lookups and the backup below change e, not entradas.
    EntradaConexion e = entradas[static_cast<size_t>(elegida)];

    // The server of a customer reference, or of "dinamico:CLIENTE", comes
    // from the central directory.
    if (!e.refCliente.isEmpty() || e.servidor.contains(QLatin1String("dinamico"))) {
        // The type-1 engine is used here only to quote literals for the central queries.
        const motores::Motor& sqlServer = motores::motorPara(1);
        const QString noEncontrado = QStringLiteral("No se encontró servidor en TORVASK asociado al cliente: ");
        try {
            ado::Connection central;
            central.setCursorLocation(ado::adUseClient);
            // The central connection is built from the central server and the workstation's
            // COMPUTERNAME variable.
            central.Open(cadenaDirectorioCentral(servidorCentral(), plataforma::variableEntorno(QStringLiteral("COMPUTERNAME"))));
            auto texto = [](const ado::Field& f) { return f.Value().aTextoONulo(); };
            if (!e.refCliente.isEmpty()) {
                const QString r = e.refCliente;
                auto fila = central.Execute(QStringLiteral("SELECT * FROM tBasesDatos WHERE ") +
                                            QStringLiteral(" codCliente =( SELECT codCliente FROM tClientesV9 WHERE refCliente=") +
                                            sqlServer.literal(r) + QStringLiteral(")"));
                // A row with no server is as good as none.
                if (!fila || fila->Eof() || fila->Fields().Item(QStringLiteral("servidor")).Value().esNull()) {
                    central.Close();
                    mensajeError(noEncontrado + r);
                    comun::finPrograma();
                    return false;
                }
                auto& campos = fila->Fields();
                e.servidor = texto(campos.Item(QStringLiteral("servidor")));
                // A temporary type-1 connection object is used only so that ipDinamica is read by
                // type-1 rules.
                aConexion tipo1;
                tipo1.tipoConexion(1);
                if (tipo1.bolActivo(campos.Item(QStringLiteral("ipDinamica")).Value())) {
                    // When the IP is dynamic, a tIPs row replaces the server; with no row, the
                    // server from tBasesDatos stays.
                    auto ip = central.Execute(QStringLiteral("SELECT ip FROM tIPs WHERE cliente=") + sqlServer.literal(r));
                    if (ip && !ip->Eof())
                        e.servidor = texto(ip->Fields().Item(QStringLiteral("ip")));
                }
                // Credentials, database and port from the row replace the entry's own values; the
                // port stays text until abreEntrada parses it.
                e.login = texto(campos.Item(QStringLiteral("login")));
                e.password = texto(campos.Item(QStringLiteral("Password")));
                e.baseDatos = texto(campos.Item(QStringLiteral("baseDatos")));
                e.puerto = texto(campos.Item(QStringLiteral("puerto")));
            } else {
                // "dinamico:C01" gives the customer "C01".
                const QString c = e.servidor.split(QLatin1Char(':')).value(1);
                auto ip = central.Execute(QStringLiteral("SELECT ip FROM tIPs WHERE cliente=") + sqlServer.literal(c));
                if (!ip || ip->Eof()) {
                    central.Close();
                    mensajeError(noEncontrado + c);
                    comun::finPrograma();
                    return false;
                }
                e.servidor = texto(ip->Fields().Item(QStringLiteral("ip")));
            }
            central.Close();
        } catch (const plataforma::Error& err) {
            mensajeError(err.descripcion() + QStringLiteral("\r\r No se pudo realizar la conexión cone el servidor de TORVASK."));
            comun::finPrograma();
            return false;
        }
    }

    fAccesoBaseDatos espera;
    espera.estableciendoConexion(e.servidor);
    espera.show();
    // Letting messages run lets the wait form paint before the blocking open starts.
    plataforma::dejaCorrerMensajes();
    const QString respaldo = plataforma::rutaEn(carpeta, QStringLiteral("respaldobd.cfg"));
    // The loop leaves only by return: each failure either ends the program or switches e to the
    // backup entry and tries again.
    for (;;) {
        try {
            // Both are reset before each attempt so that the error text of an earlier try does not
            // end up in the exception abreEntrada throws.
            errorConexion_ = false;
            mensajeErrorConexion_.clear();
            abreEntrada(e, espera);
            espera.conexionEstablecida();
            return true;
        } catch (const plataforma::Error& err) {
            mensajeError(err.descripcion() + QStringLiteral("\r\r No se pudo realizar la conexión con la base de datos."));
            if (!QFileInfo::exists(respaldo) ||
                !modTorvask1::preguntaSiNo(QStringLiteral("No pudo realizarse una conexión con la base de datos CENTRAL.") +
                                           QLatin1Char('\r') +
                                           QStringLiteral(" Se ha encontrado acceso a una base de datos de RESPALDO.") +
                                           QLatin1Char('\r') + QStringLiteral(" ¿Desea acceder a ella?"))) {
                comun::finPrograma();
                return false;
            }
            const QString linea = primeraLinea(respaldo);
            // aplicaRespaldo rewrites e from the backup line; if the backup also fails, the same
            // question is asked again.
            if (linea.isNull() || !aplicaRespaldo(linea, e)) {
                mensajeError(QStringLiteral("El fichero respaldobd.cfg no tiene los cinco datos de la base de datos de respaldo."));
                comun::finPrograma();
                return false;
            }
        }
    }
}
