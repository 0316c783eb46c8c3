// Pictures between binary fields and the screen, fixed-width text and
// clipboard tables into database tables, documents opened with their
// program, and the removal of a stored file of the file store.
#include <conexion/aConexion.h>

#include "motores/motor.h"

#include <comun/fProgreso.h>
#include <comun/modTorvask1.h>
#include <plataforma/error.h>
#include <plataforma/escritorio.h>
#include <plataforma/interaccion.h>
#include <plataforma/sistema.h>

#include <QBuffer>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QImageReader>
#include <QPointer>
#include <QScopeGuard>
#include <QTemporaryFile>

#include <utility>
#include <vector>

namespace {

using plataforma::Variant;

constexpr int32_t errorFicheroNoEncontrado = 53;
constexpr int32_t errorImagenNoValida = 481;

// Where pictures are written on their way to the screen: the TEMP folder,
// or the system's temporary folder where TEMP is not set.
QString carpetaImagenes()
{
    const QString temp = modTorvask1::carpetaTemporal();
    return temp.isEmpty() ? QDir::tempPath() : temp;
}

// Reads a picture from a device; raises when it cannot be decoded, saying
// why in Spanish (the reader's own texts are English).
QImage leeImagen(QImageReader& lector)
{
    QImage imagen = lector.read();
    if (!imagen.isNull())
        return imagen;
    QString motivo;
    switch (lector.error()) {
    case QImageReader::UnsupportedFormatError:
        motivo = QStringLiteral("su formato no se reconoce");
        break;
    case QImageReader::InvalidDataError:
        motivo = QStringLiteral("sus datos están dañados");
        break;
    case QImageReader::FileNotFoundError:
    case QImageReader::DeviceError:
        motivo = QStringLiteral("no se pudo leer");
        break;
    default:
        motivo = QStringLiteral("error desconocido");
        break;
    }
    throw plataforma::Error(errorImagenNoValida, QStringLiteral("aConexion"),
                            QStringLiteral("La imagen no es válida: ") + motivo + QLatin1Char('.'));
}

// "1-5:6-8": the length of each item, in field order.
std::vector<int> longitudesDefinicion(const QString& definicion)
{
    std::vector<int> longitudes;
    for (const QString& item : definicion.split(QLatin1Char(':'))) {
        const QStringList extremos = item.split(QLatin1Char('-'));
        bool bienDesde = false;
        bool bienHasta = false;
        const int desde = extremos.size() == 2 ? extremos[0].trimmed().toInt(&bienDesde) : 0;
        const int hasta = extremos.size() == 2 ? extremos[1].trimmed().toInt(&bienHasta) : 0;
        if (!bienDesde || !bienHasta || hasta < desde)
            throw plataforma::Error(plataforma::errores::argumentoNoValido, QStringLiteral("aConexion"),
                                    QStringLiteral("La definición de campos no es válida: \"") +
                                        plataforma::nombreLegible(item) +
                                        QStringLiteral("\" (se espera desde-hasta, por ejemplo 1-5)."));
        longitudes.push_back(hasta - desde + 1);
    }
    return longitudes;
}

// The lines of the data: carriage returns removed, split at line feeds. A
// line feed ends a line, so the data's last lines that hold nothing (the
// one after a final line feed, blank lines at the end of a file) are no
// records; an empty line between others is one, with every field null.
QStringList lineasDeDatos(QString datos)
{
    datos.remove(QLatin1Char('\r'));
    QStringList lineas = datos.split(QLatin1Char('\n'));
    while (!lineas.isEmpty() && lineas.last().isEmpty())
        lineas.removeLast();
    return lineas;
}

// Opens `tabla` to add rows to it: no existing row is read.
std::unique_ptr<ado::Recordset> abreParaAñadir(ado::Connection& con, const QString& tabla)
{
    auto r = std::make_unique<ado::Recordset>();
    r->setCursorLocation(ado::adUseClient);
    r->Open(QStringLiteral("SELECT * FROM ") + tabla + QStringLiteral(" WHERE 1=0"), con, ado::adOpenStatic,
            ado::adLockOptimistic);
    return r;
}

void exigeFichero(const QString& fichero)
{
    if (fichero.trimmed().isEmpty())
        throw plataforma::Error(errorFicheroNoEncontrado, QStringLiteral("aConexion"),
                                QStringLiteral("No se ha indicado el fichero que se quiere abrir."));
    if (!QFileInfo(fichero).isFile())
        throw plataforma::Error(errorFicheroNoEncontrado, QStringLiteral("aConexion"),
                                QStringLiteral("No se encuentra el fichero ") + plataforma::nombreLegible(fichero) +
                                    QLatin1Char('.'));
}

void abreDocumento(const QString& fichero)
{
    exigeFichero(fichero);
    if (!plataforma::abreConProgramaAsociado(QFileInfo(fichero).absoluteFilePath()))
        throw plataforma::Error(errorFicheroNoEncontrado, QStringLiteral("aConexion"),
                                QStringLiteral("No se pudo abrir el fichero ") + plataforma::nombreLegible(fichero) +
                                    QStringLiteral(": no hay ningún programa asociado a este tipo de fichero."));
}

}  // namespace

// ---------------------------------------------------------------------------
// Pictures
// ---------------------------------------------------------------------------

void aConexion::cargaImagen(ado::Field campo, const QString& fichero)
{
    QFile f(fichero);
    if (!f.open(QIODevice::ReadOnly))
        throw plataforma::Error(errorFicheroNoEncontrado, QStringLiteral("aConexion"),
                                QStringLiteral("No se puede leer el fichero ") + plataforma::nombreLegible(fichero) +
                                    QStringLiteral(": ") + f.errorString());
    const QByteArray bytes = f.readAll();
    if (f.error() != QFileDevice::NoError)
        throw plataforma::Error(errorFicheroNoEncontrado, QStringLiteral("aConexion"),
                                QStringLiteral("No se puede leer el fichero ") + plataforma::nombreLegible(fichero) +
                                    QStringLiteral(": ") + f.errorString());
    campo.setValue(Variant(bytes));
}

QImage aConexion::obtieneImagen(const ado::Field& campo)
{
    try {
        const Variant v = campo.Value();
        if (v.esNull())
            return {};
        // A file of this call's own: two programs of the same user never
        // write over each other's picture. Removed when this call ends,
        // loaded or not.
        QTemporaryFile fichero(QDir(carpetaImagenes()).filePath(QStringLiteral("resImagen-XXXXXX")));
        if (!fichero.open())
            throw plataforma::Error(75, QStringLiteral("aConexion"),
                                    QStringLiteral("No se puede escribir la imagen en la carpeta temporal ") +
                                        carpetaImagenes() + QStringLiteral(": ") + fichero.errorString());
        const QByteArray bytes = v.aBytes();
        if (fichero.write(bytes) != bytes.size() || !fichero.flush())
            throw plataforma::Error(75, QStringLiteral("aConexion"),
                                    QStringLiteral("No se puede escribir la imagen en la carpeta temporal ") +
                                        carpetaImagenes() + QStringLiteral(": ") + fichero.errorString());
        fichero.close();
        QImageReader lector(fichero.fileName());
        return leeImagen(lector);
    } catch (const plataforma::Error& e) {
        modTorvask1::mensajeAplicacion(e.descripcion());
        return {};
    }
}

QImage aConexion::obtieneImagenMemoria(const ado::Field& campo)
{
    try {
        const Variant v = campo.Value();
        if (v.esNull())
            return {};
        QByteArray bytes = v.aBytes();
        QBuffer memoria(&bytes);
        memoria.open(QIODevice::ReadOnly);
        QImageReader lector(&memoria);
        return leeImagen(lector);
    } catch (const plataforma::Error& e) {
        plataforma::interaccion().mensaje(QStringLiteral("Error"), e.descripcion(), plataforma::Icono::Exclamacion);
        return {};
    }
}

// ---------------------------------------------------------------------------
// Fixed-width text and clipboard tables
// ---------------------------------------------------------------------------

bool aConexion::cargaTablaTextoFijo(const QString& tabla, const QString& definicion, const QString& datos,
                                    QWidget* padre)
{
    // Rows are committed in groups: a commit per row costs the engine a
    // write to disk each time (2000 lines on SQLite: 37 s against 0.1 s).
    constexpr int32_t filasPorTransaccion = 500;
    int32_t cargados = 0;    // saved, committed or not yet
    int32_t confirmados = 0; // committed for certain
    int32_t total = 0;
    bool transaccion = false;
    QPointer<fProgreso> progreso;
    const auto cierraProgreso = [&] {
        if (progreso) {
            progreso->descarga();
            delete progreso.data();
        }
    };
    const auto cierra = qScopeGuard(cierraProgreso);
    try {
        const QStringList lineas = lineasDeDatos(datos);
        total = static_cast<int32_t>(lineas.size());
        const std::vector<int> longitudes = longitudesDefinicion(definicion);
        auto r = abreParaAñadir(*con_, tabla);

        // The window can go with its parent while messages run: a guarded pointer.
        progreso = new fProgreso;
        progreso->activaBarra(QStringLiteral("Cargando Elementos"), total, padre);
        // Inside a transaction of the caller's, the rows are the caller's to commit.
        const bool propias = empiezaTransaccionPropia();
        transaccion = propias;
        for (const QString& linea : lineas) {
            r->AddNew();
            qsizetype posicion = 0;
            for (size_t i = 0; i < longitudes.size(); ++i) {
                const QString trozo = linea.mid(posicion, longitudes[i]).trimmed();
                posicion += longitudes[i];
                r->Fields().Item(static_cast<int>(i)).setValue(valor(trozo));
            }
            r->Update();
            ++cargados;
            if (propias && cargados % filasPorTransaccion == 0) {
                transaccion = false;
                con_->CommitTrans();
                confirmados = cargados;
                con_->BeginTrans();
                transaccion = true;
            }
            if (progreso)
                progreso->incrementaBarra(std::nullopt);
        }
        if (transaccion) {
            transaccion = false;
            con_->CommitTrans();
        }
        r->Close();
        return true;
    } catch (const plataforma::Error& e) {
        // The rows saved before the failure stay: the engine undid the
        // failed statement alone, and the rest of the group is committed.
        // When the commit fails too, only the groups already committed stay.
        if (transaccion) {
            try {
                con_->CommitTrans();
            } catch (const plataforma::Error&) {
                deshazTransaccion();
                cargados = confirmados;
            }
        }
        cierraProgreso();
        modTorvask1::mensajeAplicacion(e.descripcion() + QLatin1Char('\r') + QStringLiteral("Se han cargado ") +
                                       QString::number(cargados) + QStringLiteral(" de ") + QString::number(total) +
                                       QStringLiteral(" registros."));
        return false;
    }
}

QString aConexion::excelTemporal()
{
    const QClipboard* portapapeles = QGuiApplication::clipboard();
    const QString texto = portapapeles ? portapapeles->text() : QString();

    // "#tExt_13122026093015" on SQL Server (local to the connection); the
    // engines without such tables give the name without the mark.
    QString sello = Variant(QDateTime::currentDateTime()).aTexto();
    sello.remove(QLatin1Char('/')).remove(QLatin1Char(':')).remove(QLatin1Char(' '));
    motores::ContextoDialecto contexto;
    contexto.zonaHoraria = zonaHoraria_;
    contexto.lenguajeServidor = lenguajeServidor_;
    contexto.azure = azure_;
    const QString nombre = motor().nombreTablaTemporal(QStringLiteral("tExt_") + sello, contexto);
    if (texto.isEmpty())
        return nombre;

    // Spreadsheets end rows with CR LF (LF alone on some desktops); the
    // line end after the last row starts no row.
    QStringList filas = texto.split(texto.contains(QStringLiteral("\r\n")) ? QStringLiteral("\r\n")
                                                                              : QStringLiteral("\n"));
    if (filas.size() > 1 && filas.last().isEmpty())
        filas.removeLast();

    const QStringList primera = filas.first().split(QLatin1Char('\t'));
    nuevaTabla(nombre, false);
    nuevoCampo(QStringLiteral("cod"), 0, 0, true, false);
    for (qsizetype i = 0; i < primera.size(); ++i)
        nuevoCampo(QStringLiteral("c") + QString::number(i), 7, 255, true, false);
    creaTabla();

    auto r = abreParaAñadir(*con_, nombre);
    for (qsizetype f = 0; f < filas.size(); ++f) {
        const QStringList celdas = filas[f].split(QLatin1Char('\t'));
        r->AddNew();
        r->Fields().Item(QStringLiteral("cod")).setValue(int32_t(f + 1));
        for (qsizetype i = 0; i < celdas.size(); ++i) {
            // A row wider than the first has no column for its last cells.
            const QString columna = QStringLiteral("c") + QString::number(i);
            if (r->Fields().indiceDe(columna) < 0) {
                r->CancelUpdate();
                throw plataforma::Error(plataforma::errores::indiceFueraDeRango, QStringLiteral("aConexion"),
                                        QStringLiteral("La fila %1 del portapapeles tiene %2 celdas y la primera %3: "
                                                       "la tabla %4 solo tiene columnas para %3.")
                                            .arg(f + 1)
                                            .arg(celdas.size())
                                            .arg(primera.size())
                                            .arg(nombre));
            }
            r->Fields().Item(columna).setValue(celdas[i]);
        }
        r->Update();
    }
    r->Close();
    return nombre;
}

// ---------------------------------------------------------------------------
// Documents and stored files
// ---------------------------------------------------------------------------

void aConexion::abrirPdf(const QString& fichero)
{
    abreDocumento(fichero);
}

void aConexion::abrirFichero(const QString& fichero)
{
    abreDocumento(fichero);
}

void aConexion::eliminafichero(int32_t codFichero)
{
    // Blocks and row go together: a failure between the two statements must
    // not leave a file row without its blocks, which a fetch would take for
    // an empty file.
    const QString codigo = QString::number(codFichero);
    enUnaTransaccion([&] {
        executeNR(QStringLiteral("DELETE FROM tDatosFichero WHERE codFichero=") + codigo);
        executeNR(QStringLiteral("DELETE FROM tFicheros WHERE codFichero=") + codigo);
    });
}
