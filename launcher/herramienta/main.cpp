// dervanto-almacen: maintenance of the file store that dervanto fetches from.
// An administrator puts an application into the customer's database with it,
// and every workstation's launcher brings it down.
//
//   dervanto-almacen CONEXION ORDEN [ARGUMENTOS]
//
// CONEXION is the launcher's settings line ("tipo,provider,sid|servidor,
// baseDatos,login,password,puerto", password in clear), or the option
// --ini=RUTA in its place to use a dervanto.ini (password stored scrambled,
// and not shown in the process list). --ayuda (-h, --help) and --version
// print on stdout and exit 0; a usage error exits 2.

#include "cDervanto.h"
#include "fBajandoFichero.h"
#include "lineaAjustes.h"

#include <comun/modTorvask1.h>
#include <plataforma/aplicacion.h>
#include <plataforma/compresor.h>
#include <plataforma/error.h>
#include <plataforma/interaccion.h>
#include <plataforma/sistema.h>
#include <plataforma/terminal.h>

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>

#include <cstdio>

namespace {

using plataforma::kSalidaBien;
using plataforma::kSalidaFallo;
using plataforma::kSalidaUso;

// Printed on stdout for --ayuda and on stderr when too few positional arguments are given; the
// text is UTF-8 and goes through QString::fromUtf8 before it is written.
const char* const kUso_ =
    "Uso: dervanto-almacen CONEXION ORDEN [ARGUMENTOS]\n"
    "     dervanto-almacen --ini=RUTA ORDEN [ARGUMENTOS]\n"
    "     dervanto-almacen --ayuda | --version\n"
    "\n"
    "CONEXION: la línea de parámetros de dervanto, \"tipo,proveedor,sid|servidor,baseDatos,login,password,puerto\"\n"
    "          (password sin cifrar: se ve en la lista de procesos).\n"
    "          Tipos: 0 MS Access, 1 SQL Server, 2 MySQL, 3 ORACLE, 4 SQLite.\n"
    "--ini=RUTA: toma la conexión de un dervanto.ini (password cifrada), sin que la\n"
    "          password aparezca en la lista de procesos.\n"
    "\n"
    "Órdenes:\n"
    "  crea-tablas                              crea las tablas del almacén que falten\n"
    "  crea-carpeta CARPETA                     crea la carpeta del almacén (y las que falten por encima)\n"
    "  sube FICHERO CARPETA [--comprimido] [--sustituir]\n"
    "                                           sube un fichero local a la carpeta del almacén\n"
    "  sube-carpeta LOCAL CARPETA [--comprimido] [--sustituir]\n"
    "                                           sube una carpeta local con sus subcarpetas\n"
    "  baja CARPETA/FICHERO LOCAL               baja un fichero a la carpeta local\n"
    "  refleja CARPETA LOCAL                    trae a LOCAL lo que falte o esté anticuado de CARPETA\n"
    "  lista CARPETA                            lista los ficheros y subcarpetas de CARPETA\n"
    "  borra CARPETA/FICHERO                    borra un fichero del almacén\n";

// The progress of uploads and fetches, when a person watches stderr.
ProgresoTerminal& progreso()
{
    // A function-local static, built on the first call and shared by every writer in this file, so
    // whether stderr is a terminal is decided once, at that first call.
    static ProgresoTerminal p(plataforma::esTerminal(plataforma::Flujo::Errores));
    return p;
}

// Every error line goes to stderr with the program name in front, after termina() on the shared
// progress display, the same call made before each other stderr write in this file; the text is
// converted with toLocal8Bit.
void escribeError(const QString& texto)
{
    progreso().termina();
    std::fprintf(stderr, "dervanto-almacen: %s\n", texto.toLocal8Bit().constData());
}

// The console seam, answering the replace question as the command line said.
class InteraccionAlmacen : public plataforma::InteraccionConsola {
public:
    explicit InteraccionAlmacen(bool sustituir) : sustituir_(sustituir) {}
    // Answers every question with the value of --sustituir without reading any input, and prints
    // the question with the answer taken; the title is not shown. Carriage returns become spaces
    // because the store's question uses '\r' to separate its lines.
    bool pregunta(const QString& titulo, const QString& texto) override
    {
        progreso().termina();
        QString t = texto;
        t.replace(QLatin1Char('\r'), QLatin1Char(' '));
        std::fprintf(stderr, "%s [%s]\n", t.toLocal8Bit().constData(),
                     sustituir_ ? "sí, --sustituir" : "no; use --sustituir para sustituirlo");
        return sustituir_;
    }

private:
    bool sustituir_;
};

// Splits "Sistema/Ocx/ctl.ocx" into folder and name.
std::pair<QString, QString> carpetaYNombre(const QString& ruta)
{
    // Backslashes count as separators too: "Sistema\Ocx\ctl.ocx" gives ("Sistema/Ocx", "ctl.ocx"),
    // a bare "ctl.ocx" gives an empty folder, which the store reads as its root, and a trailing
    // slash gives an empty name.
    QString r = ruta;
    r.replace(QLatin1Char('\\'), QLatin1Char('/'));
    const qsizetype barra = r.lastIndexOf(QLatin1Char('/'));
    if (barra < 0)
        return {QString(), r};
    return {r.left(barra), r.mid(barra + 1)};
}

// Runs one order against the store: each public method returns the process exit code, and error
// messages from the store are printed and counted in fallos_, which sube and refleja consult to
// tell failures apart.
class Herramienta {
public:
    explicit Herramienta(aConexion& c)
    {
        // The store is given the connection that main has already opened and checked.
        almacen_.conexion_ac(&c);
        // Only error messages are printed; success notices such as the upload report are dropped.
        // Carriage returns, which the store uses to break its messages, become spaces so each
        // error stays on one line.
        QObject::connect(&almacen_, &cDervanto::estado, [this](const QString& m, bool error) {
            if (error) {
                QString t = m;
                t.replace(QLatin1Char('\r'), QLatin1Char(' '));
                escribeError(t);
                fallos_++;
            }
        });
        // Forwards upload and fetch progress (fraction done, estimated milliseconds left, bytes
        // per second) to the shared display.
        QObject::connect(&almacen_, &cDervanto::progreso, [](float avance, qint32 resta, qint32 velocidad) {
            progreso().muestra(avance, resta, velocidad);
        });
    }

    int creaTablas()
    {
        // Tables that already exist are left untouched; any thrown error reaches the catch in
        // main.
        almacen_.creaTablas();
        return kSalidaBien;
    }

    int creaCarpeta(const QString& carpeta)
    {
        // Prints the code of the deepest folder of the path; an empty path prints the root's code,
        // 1.
        std::printf("%d\n", almacen_.creaDirectorio(carpeta));
        return kSalidaBien;
    }

    int sube(const QString& fichero, const QString& carpeta, bool comprimido)
    {
        // Checked here so a missing file is reported plainly before any folder is created in the
        // store.
        if (!QFileInfo(fichero).isFile()) {
            escribeError(QStringLiteral("No se encontró el fichero local: ") + fichero);
            return kSalidaFallo;
        }
        // Creates any missing folders of the path and returns the code of the last one, so the
        // upload never targets an absent folder.
        const int32_t codigo = almacen_.creaDirectorio(carpeta);
        // The last argument false makes the whole upload run inside this call. It returns false
        // both when the replace question, answered from --sustituir, is declined and when the
        // upload fails.
        const bool subido = almacen_.subeFichero(codigo, fichero, QFileInfo(fichero).fileName(), comprimido, false);
        progreso().termina();
        if (!subido) {
            // A failed upload has already printed its error through estado and raised fallos_, so
            // a false with fallos_ still zero comes from a declined replacement, which is reported
            // here.
            if (fallos_ == 0)
                escribeError(QStringLiteral("No se ha sustituido: ") + carpeta + QLatin1Char('/') + QFileInfo(fichero).fileName());
            return kSalidaFallo;
        }
        // The stored path goes to stdout: "Sistema" and "a.ocx" print "Sistema/a.ocx", and an
        // empty folder prints just "a.ocx".
        const QString guardado = (carpeta.isEmpty() ? QString() : carpeta + QLatin1Char('/')) + QFileInfo(fichero).fileName();
        std::printf("%s\n", guardado.toLocal8Bit().constData());
        return kSalidaBien;
    }

    int subeCarpeta(const QString& local, const QString& carpeta, bool comprimido)
    {
        // Checked so that a missing local folder is an error rather than an empty upload.
        if (!QFileInfo(local).isDir()) {
            escribeError(QStringLiteral("No se encontró la carpeta local: ") + local);
            return kSalidaFallo;
        }
        int resultado = kSalidaBien;
        // QDir::Files lists only files, and Qt leaves hidden ones out unless QDir::Hidden is
        // given, so local folders that hold no files create no store folder.
        QDirIterator it(local, QDir::Files, QDirIterator::Subdirectories);
        QStringList ficheros;
        while (it.hasNext())
            ficheros.append(it.next());
        // Sorted so the uploads happen in the same order on every run.
        ficheros.sort();
        for (const QString& f : ficheros) {
            // The file's own folder relative to LOCAL: with LOCAL "C:/app" and file
            // "C:/app/Ocx/a.ocx", relativa is "Ocx" and CARPETA "Sistema" gives "Sistema/Ocx";
            // files directly in LOCAL give "." and go to CARPETA itself.
            const QString relativa = QDir(local).relativeFilePath(QFileInfo(f).path());
            const QString destino = relativa == QLatin1String(".") ? carpeta : carpeta + QLatin1Char('/') + relativa;
            // A failure does not stop the remaining files; the exit code is a failure if any one
            // failed.
            if (sube(f, destino, comprimido) != kSalidaBien)
                resultado = kSalidaFallo;
        }
        return resultado;
    }

    int baja(const QString& ruta, const QString& local)
    {
        const auto [carpeta, nombre] = carpetaYNombre(ruta);
        // The local folder is created with its parents, because the store's fetch requires it to
        // exist already.
        if (!QFileInfo(local).isDir() && !QDir().mkpath(local)) {
            escribeError(QStringLiteral("No se pudo crear la carpeta local: ") + local);
            return kSalidaFallo;
        }
        QString bajado;
        bool comprimido = false;
        // The fetch reports the local path without any .jzp suffix and whether the content was
        // stored compressed; both are captured for the steps below.
        QObject::connect(&almacen_, &cDervanto::ficheroBajado, [&](const QString& f, bool c) {
            bajado = f;
            comprimido = c;
        });
        // An empty folder part reaches descarga as the root. Errors are printed through estado, so
        // only the exit code is returned here.
        const bool bajadoBien = almacen_.descarga(nombre, carpeta, local);
        progreso().termina();
        if (!bajadoBien)
            return kSalidaFallo;
        // A compressed file was written as bajado plus ".jzp"; expandeJzp writes bajado from it
        // and removes the .jzp.
        if (comprimido) {
            plataforma::CompresorFichero jzp;
            cDervanto::expandeJzp(jzp, bajado);
        }
        std::printf("%s\n", bajado.toLocal8Bit().constData());
        return kSalidaBien;
    }

    int refleja(const QString& carpeta, const QString& local)
    {
        // virtualizaDirectorio returns quietly for a missing folder, so this check turns that case
        // into an error.
        if (!almacen_.existeDirectorio(carpeta)) {
            escribeError(QStringLiteral("No se encontró la carpeta del almacén: ") + carpeta);
            return kSalidaFallo;
        }
        // mkpath is used because the synchronisation creates only the last level of its target
        // folder.
        if (!QFileInfo(local).isDir() && !QDir().mkpath(local)) {
            escribeError(QStringLiteral("No se pudo crear la carpeta local: ") + local);
            return kSalidaFallo;
        }
        plataforma::CompresorFichero jzp;
        almacen_.virtualizaDirectorio(carpeta, local, jzp);
        progreso().termina();
        // The synchronisation reports rejected names and failed fetches through estado and goes
        // on, so any counted error marks the run as failed.
        return fallos_ ? kSalidaFallo : kSalidaBien;
    }

    int lista(const QString& carpeta)
    {
        // obtieneCodCarpeta gives -1 for a missing folder and 1 for the root, so anything below 1
        // means not found.
        const int32_t codigo = almacen_.obtieneCodCarpeta(carpeta);
        if (codigo < 1) {
            escribeError(QStringLiteral("No se encontró la carpeta del almacén: ") + carpeta);
            return kSalidaFallo;
        }
        // Names come from the store: shown so that none can drive the terminal.
        for (const cDervanto::Entrada& e : almacen_.contenidoCarpeta(codigo)) {
            if (e.esCarpeta) {
                std::printf("%-40s %12s\n",
                            (plataforma::nombreLegible(e.nombre) + QLatin1Char('/')).toLocal8Bit().constData(),
                            "<carpeta>");
                continue;
            }
            // One line per file: the name padded to 40 columns, the size in bytes, the block
            // count, a compressed mark or blanks of the same width, and the last upload date when
            // the row has one.
            std::printf("%-40s %12lld %6d bloques %s %s\n", plataforma::nombreLegible(e.nombre).toLocal8Bit().constData(),
                        static_cast<long long>(e.tamaño), e.nBloques, e.comprimido ? "comprimido" : "          ",
                        e.fechaUm.esNull() ? "" : plataforma::textoFecha(e.fechaUm.aFecha()).toLocal8Bit().constData());
        }
        return kSalidaBien;
    }

    int borra(const QString& ruta)
    {
        const auto [carpeta, nombre] = carpetaYNombre(ruta);
        const int32_t codigo = almacen_.obtieneCodCarpeta(carpeta);
        // A missing folder skips the file query; both not-found cases end in the same message.
        const int32_t fichero = codigo < 1 ? -1 : almacen_.obtieneCodFichero(codigo, nombre);
        if (fichero < 1) {
            escribeError(QStringLiteral("No se encontró el fichero: ") + ruta);
            return kSalidaFallo;
        }
        // Removes the row and its blocks; eliminafichero handles the transaction.
        almacen_.eliminafichero(fichero);
        return kSalidaBien;
    }

    int fallos() const { return fallos_; }

private:
    cDervanto almacen_;
    int fallos_ = 0;
};

}  // namespace

int main(int argc, char** argv)
{
    auto app = plataforma::creaAplicacion(argc, argv, QStringLiteral("dervanto-almacen"), QStringLiteral(VOX9_VERSION));
    QCommandLineParser opciones;
    const QCommandLineOption ayuda(QStringList{QStringLiteral("ayuda"), QStringLiteral("h"), QStringLiteral("help")});
    const QCommandLineOption version(QStringLiteral("version"));
    const QCommandLineOption ini(QStringLiteral("ini"), QString(), QStringLiteral("RUTA"));
    const QCommandLineOption opcionComprimido(QStringLiteral("comprimido"));
    const QCommandLineOption opcionSustituir(QStringLiteral("sustituir"));
    opciones.addOptions({ayuda, version, ini, opcionComprimido, opcionSustituir});
    // Positional arguments come back unparsed; --comprimido and --sustituir are accepted anywhere
    // on the line and for any order.
    if (!opciones.parse(QCoreApplication::arguments())) {
        // Qt's own texts are English: the reason is told here.
        const QStringList desconocidas = opciones.unknownOptionNames();
        // --ini is the only option taking a value, so a failed parse with no unknown names means
        // it had none. An unknown name gets one dash when it is a single letter, so "-x" and
        // "--foo" come back as typed.
        escribeError(desconocidas.isEmpty()
                         ? QStringLiteral("Falta la ruta de --ini (--ini=RUTA).")
                         : QStringLiteral("Opción desconocida: %1%2 (dervanto-almacen --ayuda)")
                               .arg(desconocidas.first().size() == 1 ? QStringLiteral("-") : QStringLiteral("--"),
                                    desconocidas.first()));
        return kSalidaUso;
    }
    // --ayuda and --version are handled before any argument count or connection, so they work on
    // their own.
    if (opciones.isSet(ayuda)) {
        plataforma::escribe(plataforma::Flujo::Salida, QString::fromUtf8(kUso_));
        return kSalidaBien;
    }
    if (opciones.isSet(version)) {
        plataforma::escribe(plataforma::Flujo::Salida, plataforma::lineaVersion() + QLatin1Char('\n'));
        return kSalidaBien;
    }
    const bool comprimido = opciones.isSet(opcionComprimido);
    const bool sustituir = opciones.isSet(opcionSustituir);
    QStringList args = opciones.positionalArguments();
    const bool desdeIni = opciones.isSet(ini);
    // ORDEN is always required, and CONEXION too unless --ini supplies it.
    if (args.size() < (desdeIni ? 1 : 2)) {
        plataforma::escribe(plataforma::Flujo::Errores, QString::fromUtf8(kUso_));
        return kSalidaUso;
    }
    // Installed before the store is used, so the replace question during an upload is answered
    // from --sustituir instead of waiting for a person.
    plataforma::estableceInteraccion(std::make_unique<InteraccionAlmacen>(sustituir));

    QString linea;
    if (desdeIni) {
        if (!leeLineaIni(opciones.value(ini), linea)) {
            escribeError(QStringLiteral("No se puede leer ") + opciones.value(ini));
            return kSalidaFallo;
        }
    } else {
        // Takes CONEXION off the list, leaving ORDEN first.
        linea = args.takeFirst();
    }
    const LineaAjustes l = analizaLineaAjustes(linea);
    // A malformed settings line is a usage error, reported with its reason.
    if (!l.valida()) {
        escribeError(motivoLineaNoValida(l));
        return kSalidaUso;
    }
    // Leaves only the order's own arguments in args.
    const QString orden = args.takeFirst();
    // Requires exactly n arguments. On a mismatch it prints the expected count and the order's
    // branch is skipped, so the run ends after the chain with a usage exit.
    const auto necesita = [&](int n) {
        if (args.size() == n)
            return true;
        escribeError(QStringLiteral("La orden %1 necesita %2 argumento(s).").arg(orden).arg(n));
        return false;
    };

    aConexion c;
    // The fourth parameter is the password: dervanto.ini stores it scrambled, so it is unscrambled
    // only when read from there, while the command line gives it in clear.
    c.ajustes(ajustesConexion(l, l.tipoConexion,
                              desdeIni ? modTorvask1::desencriptaPassword(l.parametro(3)) : l.parametro(3)));
    c.conecta(true);
    // No order runs without an open connection; the driver's message says why.
    if (!c.conexionAbierta()) {
        escribeError(QStringLiteral("No pudo establecerse conexión con la base de datos: ") + c.mensajeErrorConexion());
        return kSalidaFallo;
    }

    Herramienta h(c);
    // Errors thrown by the store, such as a rejected name when creating a folder, end the run with
    // a failure exit and their text on stderr.
    try {
        if (orden == QLatin1String("crea-tablas") && necesita(0))
            return h.creaTablas();
        if (orden == QLatin1String("crea-carpeta") && necesita(1))
            return h.creaCarpeta(args[0]);
        if (orden == QLatin1String("sube") && necesita(2))
            return h.sube(args[0], args[1], comprimido);
        if (orden == QLatin1String("sube-carpeta") && necesita(2))
            return h.subeCarpeta(args[0], args[1], comprimido);
        if (orden == QLatin1String("baja") && necesita(2))
            return h.baja(args[0], args[1]);
        if (orden == QLatin1String("refleja") && necesita(2))
            return h.refleja(args[0], args[1]);
        if (orden == QLatin1String("lista") && necesita(1))
            return h.lista(args[0]);
        if (orden == QLatin1String("borra") && necesita(1))
            return h.borra(args[0]);
    } catch (const plataforma::Error& e) {
        escribeError(e.descripcion());
        return kSalidaFallo;
    }
    // Reached when no branch ran. A known order here has already failed necesita and printed its
    // message, so only an unknown one gets this message; both exit as usage errors.
    if (!QStringList{"crea-tablas", "crea-carpeta", "sube", "sube-carpeta", "baja", "refleja", "lista", "borra"}.contains(orden))
        escribeError(QStringLiteral("Orden desconocida: ") + orden + QStringLiteral(" (dervanto-almacen --ayuda)"));
    return kSalidaUso;
}
