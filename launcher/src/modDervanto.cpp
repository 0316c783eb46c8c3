/*
 * Runs the launcher once: it takes the settings line from the arguments, from dervanto.ini or from
 * the host set-up form, checks it, rewrites dervanto.ini with the password stored scrambled, and
 * shows fBajandoFichero to fetch the file. Without an action the Qt event loop runs until the
 * window ends the program through the callback set with estableceFinPrograma, whose code Main
 * returns. With an action Main polls the window instead, destroys it, and then starts the fetched
 * program ("E") or copies it to the system folder and registers it ("I"). Entorno supplies the
 * folders, the regsvr32 path and the maximum wait.
 */
#include "modDervanto.h"

#include "fBajandoFichero.h"
#include "lineaAjustes.h"
#include "registro.h"

#include <comun/modTorvask1.h>
#include <conexion/cListaParametros.h>
#include <conexion/fHost.h>
#include <plataforma/aplicacion.h>
#include <plataforma/eventos.h>
#include <plataforma/interaccion.h>
#include <plataforma/sistema.h>
#include <plataforma/terminal.h>
#include <plataforma/texto1252.h>

#include <QComboBox>
#include <QCoreApplication>
#include <QLineEdit>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <cmath>
#include <memory>

// Messages below warning are off by default, so the qCDebug traces appear only when this category
// is enabled.
Q_LOGGING_CATEGORY(lcLanzador, "vox9.lanzador", QtWarningMsg)

namespace modDervanto {

namespace {

QString rutaIni(const Entorno& e)
{
    return plataforma::conSeparador(e.carpetaLanzador) + QStringLiteral("dervanto.ini");
}

// Copies a file over another through a temporary file and a rename, so that
// a failed copy leaves the old file in place.
bool copiaReemplazando(const QString& origen, const QString& destino)
{
    QFile entrada(origen);
    if (!entrada.open(QIODevice::ReadOnly))
        return false;
    QSaveFile salida(destino);
    // Without the fallback, open fails when no temporary file can be made, instead of writing
    // straight over destino.
    salida.setDirectWriteFallback(false);
    if (!salida.open(QIODevice::WriteOnly))
        return false;
    char buffer[64 * 1024];
    for (;;) {
        const qint64 n = entrada.read(buffer, sizeof buffer);
        // A read error or a short write discards the temporary file and leaves destino as it was.
        if (n < 0) {
            salida.cancelWriting();
            return false;
        }
        if (n == 0)
            break;
        if (salida.write(buffer, n) != n) {
            salida.cancelWriting();
            return false;
        }
    }
    // The rename happens only here; the permissions are copied after it, and their result is not
    // checked.
    if (!salida.commit())
        return false;
    QFile::setPermissions(destino, entrada.permissions());
    return true;
}

void espera(int64_t hastaMs)
{
    // Waits in slices of at most 50 ms while handling events, so the interface keeps responding;
    // returns at once when hastaMs has already passed.
    while (plataforma::milisegundosMonotonicos() < hastaMs)
        plataforma::esperaConMensajes(static_cast<int>(std::min<int64_t>(50, hastaMs - plataforma::milisegundosMonotonicos())));
}

int64_t segundoRedondeado()
{
    // The monotonic clock rounded to the nearest whole second, in milliseconds: 12 499 gives 12
    // 000 and 12 500 gives 13 000.
    return std::llround(plataforma::milisegundosMonotonicos() / 1000.0) * 1000;
}

}  // namespace

QString carpetaSistema(const QString& carpetaLanzador)
{
    // The Systemroot environment variable when set; otherwise a "sistema" folder inside the
    // launcher's folder.
    const QString raiz = plataforma::variableEntorno(QStringLiteral("Systemroot"));
    if (!raiz.isEmpty())
        return raiz;
    return plataforma::rutaEn(carpetaLanzador, QStringLiteral("sistema"));
}

Entorno entornoPorDefecto()
{
    Entorno e;
    e.carpetaLanzador = plataforma::carpetaPrograma();
    e.carpetaSistema = carpetaSistema(e.carpetaLanzador);
    const QString junto = plataforma::rutaEn(e.carpetaLanzador, QStringLiteral("regsvr32"));
    // A regsvr32 beside the launcher is preferred; otherwise the bare name is passed to
    // arrancaPrograma.
    e.regsvr32 = QFileInfo::exists(junto) ? junto : QStringLiteral("regsvr32");
    return e;
}

int Main(const QStringList& argumentos, const Entorno& entorno)
{
    cListaParametros::instancia().valor(QStringLiteral("formatoFecha"), plataforma::Variant(QStringLiteral("dd-mm-yy")));

    // The settings line: the command line, else dervanto.ini.
    const QString lineaComandos = argumentos.join(QLatin1Char(' '));
    const bool deComandos = !lineaComandos.trimmed().isEmpty();
    QString linea;
    if (deComandos) {
        linea = lineaComandos;
    } else if (QFileInfo::exists(rutaIni(entorno))) {
        // The result is ignored: an unreadable file leaves linea empty, which parses as one
        // parameter and ends silently with kNoDescargado.
        leeLineaIni(rutaIni(entorno), linea);
    } else {
        // A new workstation: the host set-up form gives the connection. With
        // nobody at a window (the console interaction) its questions are
        // asked on the terminal; with no terminal either, the launcher says
        // how to pass the settings instead.
        const bool consola = dynamic_cast<plataforma::InteraccionConsola*>(&plataforma::interaccion()) != nullptr;
        if (consola && !plataforma::esTerminal(plataforma::Flujo::Entrada)) {
            plataforma::interaccion().mensaje(
                plataforma::nombreProducto() + plataforma::textoVersion(),
                QStringLiteral("Este puesto no tiene datos de conexión (ni línea de parámetros ni dervanto.ini) y no "
                               "hay pantalla ni terminal para pedirlos. Indíquelos en la línea de órdenes:\n"
                               "  dervanto \"tipo,proveedor,sid|servidor,baseDatos,login,password,puerto\"\n"
                               "(por ejemplo: dervanto \"4,,|/datos,almacen.db,usuario,clave,0\")"),
                plataforma::Icono::Exclamacion);
            return kNoDescargado;
        }
        fHost host;
        host.carpetaLanzador = entorno.carpetaLanzador;
        if (consola)
            host.pideEnTerminal();
        else
            host.exec();
        // A cancelled form ends the run without writing dervanto.ini.
        if (!host.seAcepto())
            return kNoDescargado;
        // The file engines ask for no port; the line holds a number there all the same.
        plataforma::escribeLineas1252(
            rutaIni(entorno),
            {lineaIniDesdeHost(host.cTipoConexion->currentIndex(), host.tProvider->text(), host.tSid->text(),
                               host.servidor(), host.tBaseDatos->text(), host.tLogin->text(),
                               modTorvask1::cadenaAHex(modTorvask1::encriptaPassword(host.tPassword->text())),
                               host.conPuerto() ? host.tPuerto->text().trimmed() : QStringLiteral("0"),
                               host.tAplicacion->text())});
        // The write's result is not checked directly; reading the file back catches both a failed
        // write and an unreadable file.
        if (!QFileInfo::exists(rutaIni(entorno)) || !leeLineaIni(rutaIni(entorno), linea)) {
            plataforma::interaccion().mensaje(
                plataforma::nombreProducto(),
                QStringLiteral("No ha sido posible encontrar la información de acceso a la base de datos."),
                plataforma::Icono::Ninguno);
            return kNoDescargado;
        }
    }
    qCDebug(lcLanzador).noquote() << "Línea de parámetros tomada de"
                                  << (deComandos ? QStringLiteral("la línea de órdenes") : rutaIni(entorno));

    const LineaAjustes l = analizaLineaAjustes(linea);
    if (l.pocosParametros) {
        qCDebug(lcLanzador) << "La línea tiene menos de cinco parámetros";
        return kNoDescargado;
    }
    if (!l.valida()) {
        qCDebug(lcLanzador).noquote() << "Línea no válida:" << l.error;
        plataforma::interaccion().mensaje(plataforma::nombreProducto() + plataforma::textoVersion(), l.error,
                                          plataforma::Icono::Exclamacion);
        return kLineaNoValida;
    }

    // A command-line password is in clear; the one from dervanto.ini is stored scrambled and is
    // unscrambled here.
    const QString password = deComandos ? l.parametro(3) : modTorvask1::desencriptaPassword(l.parametro(3));
    const Descarga d = resuelveDescarga(l, entorno.carpetaLanzador);
    qCDebug(lcLanzador).noquote() << "Tipo" << d.tipoConexion << "servidor" << l.parametro(0) << "base" << l.parametro(1)
                                  << "puerto" << l.puerto << "; baja" << d.carpeta + QLatin1Char('/') + d.fichero
                                  << "a" << d.carpetaLocal << "; acción" << (l.tieneAccion() ? l.accion() : QStringLiteral("ninguna"));
    const QString guardada = modTorvask1::cadenaAHex(modTorvask1::encriptaPassword(password));
    // The line is rewritten on every start, even when it came from dervanto.ini; a failure only
    // warns and the run goes on.
    if (!plataforma::escribeLineas1252(rutaIni(entorno), {lineaIniReescrita(l, d, guardada)}))
        plataforma::interaccion().mensaje(plataforma::nombreProducto() + plataforma::textoVersion(),
                                          QStringLiteral("No se pudo guardar ") + rutaIni(entorno),
                                          plataforma::Icono::Exclamacion);

    // A top-level window without a parent: owned here, gone on every way out.
    auto ventana = std::make_unique<fBajandoFichero>();
    // Deleting on close would destroy the window behind the unique_ptr that owns it.
    ventana->setAttribute(Qt::WA_DeleteOnClose, false);
    ventana->fichero = d.fichero;
    ventana->carpeta = d.carpeta;
    ventana->carpetaLocal = d.carpetaLocal;
    ventana->modoIndependiente(!l.tieneAccion());

    int codigoIndependiente = kNoDescargado;
    if (!l.tieneAccion())
        fBajandoFichero::estableceFinPrograma([&codigoIndependiente](bool descargado) {
            codigoIndependiente = descargado ? kDescargado : kNoDescargado;
            QCoreApplication::exit(codigoIndependiente);
        });

    ventana->show();
    // Lets the window be drawn before bajaFichero, which starts the work only after its one-second
    // timer.
    plataforma::dejaCorrerMensajes();
    ventana->bajaFichero(ajustesConexion(l, d.tipoConexion, password));

    if (!l.tieneAccion()) {
        // The window connects, fetches, closes itself and ends the program.
        QCoreApplication::exec();
        qCDebug(lcLanzador) << "Termina con el código" << codigoIndependiente;
        return codigoIndependiente;
    }

    // With an action: wait for the fetch, at most the given time, and no
    // longer than the window stays open.
    const int64_t limite = plataforma::milisegundosMonotonicos() + entorno.segundosEsperaMaxima * 1000LL;
    // Stops as soon as the file is fetched, the window is hidden, or segundosEsperaMaxima has
    // passed.
    while (!ventana->ficheroDescargado() && ventana->isVisible() && plataforma::milisegundosMonotonicos() < limite)
        plataforma::esperaConMensajes(20);
    if (!ventana->ficheroDescargado()) {
        qCDebug(lcLanzador) << "No se bajó el fichero: la acción no se hace";
        return kNoDescargado;
    }
    // Let the window finish its last second and close.
    const int64_t cierre = plataforma::milisegundosMonotonicos() + 3000;
    while (ventana->isVisible() && plataforma::milisegundosMonotonicos() < cierre)
        plataforma::esperaConMensajes(20);
    // The window, with its store and connection, is destroyed before the action runs.
    ventana.reset();

    // Read from the line as written, not from Descarga, so the defaults filled in there (launcher
    // folder, vox9.exe) do not apply to the action.
    const QString carpetaAccion = l.parametro(6);
    const QString nombreAccion = l.parametro(7);
    const QString ruta = plataforma::rutaEn(carpetaAccion, nombreAccion);
    if (l.accion() == QLatin1String("E")) {
        // The wait is counted from this rounded second, so time spent on the message counts toward
        // it: with 10 seconds, the program starts at inicio + 10 000 ms.
        const int64_t inicio = segundoRedondeado();
        modTorvask1::mensajeAplicacion(QStringLiteral("En unos segundos volverá a iniciarse la aplicación."), 3);
        if (l.tieneParametro(9) && !l.parametro(9).trimmed().isEmpty())
            espera(inicio + static_cast<int64_t>(std::llround(l.segundos * 1000)));
        plataforma::hazEjecutable(ruta);
        qCDebug(lcLanzador).noquote() << "Arranca" << ruta;
        plataforma::arrancaPrograma(ruta, {}, false, carpetaAccion);
        return kDescargado;
    }
    if (l.accion() == QLatin1String("I")) {
        QDir().mkpath(entorno.carpetaSistema);
        // Registration goes ahead whether or not the copy succeeded.
        copiaReemplazando(ruta, plataforma::rutaEn(entorno.carpetaSistema, nombreAccion));
        // Registered from its local folder, not from the copy.
        qCDebug(lcLanzador).noquote() << "Registra" << ruta << "con" << entorno.regsvr32;
        plataforma::arrancaPrograma(entorno.regsvr32, {ruta}, true);
        return kDescargado;
    }
    // Any other action code does nothing, yet still reports the file as fetched.
    return kDescargado;
}

}  // namespace modDervanto
