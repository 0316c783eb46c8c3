/*
 * Keeps files in a database as a folder tree whose contents are split into numbered blocks, and
 * moves them between that store and local disk. tCarpetas holds the tree under root row 1,
 * tFicheros one row per file with block count, compressed flag and upload time, and tDatosFichero
 * the blocks from 1, each kTamañoBloque bytes but the last. An upload writes a ".new" row and its
 * blocks, then swaps it for the old copy in one transaction; subida_ carries it between
 * pasoSubirFichero calls. A fetch checks each block while writing through QSaveFile, and the
 * synchronisation fetches recursively whatever is missing or older locally.
 */
#include "cDervanto.h"

#include "registro.h"

#include <comun/modTorvask1.h>
#include <plataforma/compresor.h>
#include <plataforma/error.h>
#include <plataforma/eventos.h>
#include <plataforma/sistema.h>

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <QScopeGuard>
#include <QTemporaryFile>

#include <cmath>
#include <limits>

// Debug messages of this category are off unless logging rules enable them; warnings and above
// show by default.
Q_LOGGING_CATEGORY(lcAlmacen, "vox9.almacen", QtWarningMsg)

namespace {

// Non-finite values, such as a division by a zero time, give 0. Other values are clamped to the
// int32 range before rounding, so 3e10 gives 2147483647, and 2.5 gives 3 because llround rounds
// halves away from zero.
int32_t redondea(double d)
{
    if (!std::isfinite(d))
        return 0;
    return static_cast<int32_t>(std::llround(std::clamp(d, -2147483648.0, 2147483647.0)));
}

int32_t bloquesDe(qint64 bytes)
{
    // Rounds up: with block size B, 0 bytes give 0 blocks, B bytes give 1 and B+1 bytes give 2.
    return static_cast<int32_t>((bytes + cDervanto::kTamañoBloque - 1) / cDervanto::kTamañoBloque);
}

// The date and time a file was last written, as the local clock shows it.
QDateTime fechaLocal(const QString& ruta)
{
    // A missing path or a folder gives an invalid date, which the synchronisation reads as out of
    // date.
    const QFileInfo f(ruta);
    if (!f.exists() || !f.isFile())
        return QDateTime();
    const QDateTime m = f.lastModified();
    // Milliseconds are dropped and the local clock's fields are relabelled UTC without conversion,
    // as alSegundo does for the store date, so secsTo compares the two clock readings directly.
    return QDateTime(m.date(), QTime(m.time().hour(), m.time().minute(), m.time().second()), Qt::UTC);
}

QDateTime alSegundo(const QDateTime& d)
{
    // Applies to the store's fechaUm the same truncation to the second and the same UTC label as
    // fechaLocal.
    return QDateTime(d.date(), QTime(d.time().hour(), d.time().minute(), d.time().second()), Qt::UTC);
}

// Lets window messages run between blocks, at most every few milliseconds:
// often enough for a "Cancelar" or a repaint to get through at once, not so
// often that the pump costs more than the blocks.
void dejaCorrerMensajesEntreBloques(int64_t& ultimo)
{
    // Pumps at most once per 10 ms. ultimo belongs to the caller, so each fetch or upload keeps
    // its own pace.
    const int64_t ahora = plataforma::milisegundosMonotonicos();
    if (ahora - ultimo >= 10) {
        plataforma::dejaCorrerMensajes();
        ultimo = ahora;
    }
}

plataforma::Error errorDatos(const QString& descripcion)
{
    // Used for stored data that breaks the block rules; callers throw it, and the fetch's catch
    // reports it.
    return plataforma::Error(30002, QStringLiteral("cDervanto"), descripcion);
}

// A name from the store becomes a local name only when it is one path
// element: a hostile store must not write outside the local folder.
// `hecho` says what was not done with `entrada` (the name or its store path).
QString nombreRechazado(const QString& hecho, const QString& entrada, const QString& nombre)
{
    // An empty reason means the name is accepted, and the empty result tells the caller so.
    const QString motivo = plataforma::motivoNombreNoValido(nombre);
    if (motivo.isEmpty())
        return QString();
    return QStringLiteral("%1 «%2»: el nombre %3.").arg(hecho, plataforma::nombreLegible(entrada), motivo);
}

void exigeNombreValido(const QString& hecho, const QString& nombre)
{
    // The same text serves as entry and name, since here the rejected thing is the name itself.
    const QString rechazo = nombreRechazado(hecho, nombre, nombre);
    if (!rechazo.isEmpty())
        throw plataforma::Error(52, QStringLiteral("cDervanto"), rechazo);  // "nombre de archivo incorrecto"
}

// A store path and a name in it, as messages show it.
QString enAlmacen(const QString& carpeta, const QString& nombre)
{
    // All three spellings of the root give just the name: ("Sistema", "a.ocx") gives
    // "Sistema/a.ocx", and ("/", "a.ocx") gives "a.ocx".
    if (carpeta.isEmpty() || carpeta == QLatin1String("/") || carpeta == QLatin1String("\\"))
        return nombre;
    return carpeta + QLatin1Char('/') + nombre;
}

}  // namespace

// State of an upload between calls.
struct cDervanto::Subida {
    QString nombre;                   // store name
    QString fichero;                  // local path as the caller gave it
    // Code of the target folder in tCarpetas.
    int32_t codCarpeta = 0;
    int32_t codReemplazado = 0;       // the row the upload replaces, 0 when none
    // Block count of the content actually sent, which is the compressed copy when there is one.
    int32_t nBloques = 0;
    int32_t cuenta = 0;               // blocks written
    // Start of block writing, the base for time left and speed.
    int64_t inicio = 0;               // monotonic ms
    int64_t ultimoBombeo = 0;         // when window messages last ran
    QFile entrada;                    // the content, read one block at a time
    // Owned here so the copy lives until subida_ is reset, when QTemporaryFile removes it.
    std::unique_ptr<QTemporaryFile> comprimido;  // the compressed copy, when uploading compressed
    // Recordset on tDatosFichero into which each block is appended; terminaSubida closes it.
    std::shared_ptr<ado::Recordset> bloques;
    // Set for stepped uploads: escribeBloque then pumps messages after every block, and the final
    // notice names the store file.
    bool asincrona = false;
};

cDervanto::cDervanto(QObject* parent) : QObject(parent) {}

// Defaulted here, where Subida is a complete type, as the deleter of std::unique_ptr<Subida>
// requires.
cDervanto::~cDervanto() = default;

aConexion& cDervanto::con()
{
    // Every query in this file goes through here, so a store with no connection fails with an
    // error instead of dereferencing null.
    if (!conexion_)
        throw plataforma::Error(91, QStringLiteral("cDervanto"),
                                QStringLiteral("No hay conexión con la base de datos."));
    return *conexion_;
}

// ---------------------------------------------------------------------------
// Folders
// ---------------------------------------------------------------------------

int32_t cDervanto::obtieneCodCarpeta(const QString& directorio)
{
    // The three root spellings give the root's code, 1, without a query.
    if (directorio.isEmpty() || directorio == QLatin1String("\\") || directorio == QLatin1String("/"))
        return 1;
    QString ruta = directorio;
    ruta.replace(QLatin1Char('\\'), QLatin1Char('/'));
    // Walks from the root one element at a time, each looked up under the previous code:
    // "Sistema/Ocx" finds Sistema under 1, say code 5, then Ocx under 5. Empty elements are not
    // skipped here, unlike in creaDirectorio.
    int32_t padre = 1;
    for (const QString& elemento : ruta.split(QLatin1Char('/'))) {
        auto r = con().con().Execute(QStringLiteral("SELECT codCarpeta FROM tCarpetas WHERE codCarpetaPadre=") +
                                         QString::number(padre) + QStringLiteral(" AND carpeta=") +
                                         con().literal(elemento),
                                     nullptr, ado::adOptionUnspecified);
        // Any element not found ends the walk with -1.
        if (!r || r->State() != ado::adStateOpen || r->Eof())
            return -1;
        padre = r->Fields().Item(QStringLiteral("codCarpeta")).Value().aEntero32();
    }
    return padre;
}

bool cDervanto::existeDirectorio(const QString& directorio)
{
    // Not found is -1 and the root is 1, so > 0 tells them apart.
    return obtieneCodCarpeta(directorio) > 0;
}

int32_t cDervanto::obtieneCodFichero(int32_t codCarpeta, const QString& nombre)
{
    // Matches the exact name within one folder and gives -1 when it is absent; only the first row
    // is read.
    auto r = con().con().Execute(QStringLiteral("SELECT codFichero FROM tFicheros WHERE codCarpeta=") +
                                     QString::number(codCarpeta) + QStringLiteral(" AND nombre=") + con().literal(nombre),
                                 nullptr, ado::adOptionUnspecified);
    if (!r || r->State() != ado::adStateOpen || r->Eof())
        return -1;
    return r->Fields().Item(0).Value().aEntero32();
}

// Subfolders come first, then files, each group ordered by name; subfolder entries carry only the
// name.
std::vector<cDervanto::Entrada> cDervanto::contenidoCarpeta(int32_t codCarpeta)
{
    std::vector<Entrada> entradas;
    {
        auto r = con().con().Execute(QStringLiteral("SELECT carpeta FROM tCarpetas WHERE codCarpetaPadre=") +
                                         QString::number(codCarpeta) + QStringLiteral(" ORDER BY carpeta"),
                                     nullptr, ado::adOptionUnspecified);
        for (; r && r->State() == ado::adStateOpen && !r->Eof(); r->MoveNext()) {
            Entrada e;
            e.nombre = r->Fields().Item(0).Value().aTextoONulo();
            e.esCarpeta = true;
            entradas.push_back(std::move(e));
        }
    }
    auto r = con().con().Execute(QStringLiteral("SELECT codFichero,nombre,nBloques,comprimido,fechaUm FROM tFicheros "
                                                "WHERE codCarpeta=") +
                                     QString::number(codCarpeta) + QStringLiteral(" ORDER BY nombre"),
                                 nullptr, ado::adOptionUnspecified);
    for (; r && r->State() == ado::adStateOpen && !r->Eof(); r->MoveNext()) {
        Entrada e;
        const int32_t codigo = r->Fields().Item(0).Value().aEntero32();
        e.nombre = r->Fields().Item(1).Value().aTextoONulo();
        e.nBloques = r->Fields().Item(2).Value().aEntero32();
        e.comprimido = con().bolActivo(r->Fields().Item(3).Value());
        e.fechaUm = r->Fields().Item(4).Value();
        // The size is whole blocks plus the last one: 3 blocks with a last block of 100 bytes give
        // 2 × kTamañoBloque + 100. A missing last block counts as 0 bytes.
        if (e.nBloques > 0) {
            // Every block but the last is whole: only the last one is read.
            auto ultimo = con().con().Execute(QStringLiteral("SELECT datos FROM tDatosFichero WHERE codFichero=%1 AND nBloque=%2")
                                                  .arg(codigo)
                                                  .arg(e.nBloques),
                                              nullptr, ado::adOptionUnspecified);
            const int64_t resto = ultimo && ultimo->State() == ado::adStateOpen && !ultimo->Eof()
                                      ? ultimo->Fields().Item(0).Value().aBytes().size()
                                      : 0;
            e.tamaño = static_cast<int64_t>(e.nBloques - 1) * kTamañoBloque + resto;
        }
        entradas.push_back(std::move(e));
    }
    return entradas;
}

int32_t cDervanto::creaDirectorio(const QString& directorio)
{
    QString ruta = directorio;
    ruta.replace(QLatin1Char('\\'), QLatin1Char('/'));
    int32_t padre = 1;
    QString hecho;
    // SkipEmptyParts makes "Sistema//Ocx/" the same path as "Sistema/Ocx", and an empty path
    // returns the root, 1.
    for (const QString& elemento : ruta.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        // Each element is checked before its row is inserted; a rejection throws and leaves the
        // folders above it already created.
        exigeNombreValido(QStringLiteral("No se ha creado la carpeta"), elemento);
        hecho += (hecho.isEmpty() ? QString() : QStringLiteral("/")) + elemento;
        // Looks up the prefix built so far, again from the root, so existing folders are reused
        // and only missing levels get a row.
        int32_t codigo = obtieneCodCarpeta(hecho);
        if (codigo < 1) {
            // A new code from codsiguiente; the row links to the folder above through
            // codCarpetaPadre.
            codigo = con().codsiguiente(QStringLiteral("tCarpetas"), QStringLiteral("codCarpeta"), QString());
            qCDebug(lcAlmacen).noquote() << "Crea la carpeta" << hecho << "con el código" << codigo;
            con().executeNR(QStringLiteral("INSERT INTO tCarpetas (codCarpeta,carpeta,codCarpetaPadre) VALUES (") +
                            QString::number(codigo) + QLatin1Char(',') + con().literal(elemento) + QLatin1Char(',') +
                            QString::number(padre) + QLatin1Char(')'));
        }
        padre = codigo;
    }
    // Returns the code of the deepest folder, whether it was found or created.
    return padre;
}

// ---------------------------------------------------------------------------
// Fetching
// ---------------------------------------------------------------------------

bool cDervanto::descarga(const QString& fichero, const QString& directorio, const QString& directorioLocal)
{
    // An empty folder means the root directly; a missing folder is reported through estado rather
    // than thrown.
    const int32_t codigo = directorio.isEmpty() ? 1 : obtieneCodCarpeta(directorio);
    if (codigo < 1) {
        emit estado(QStringLiteral("No se encontró el directorio:") + directorio, true);
        return false;
    }
    auto r = con().con().Execute(QStringLiteral("SELECT codFichero FROM tFicheros WHERE nombre=") +
                                     con().literal(fichero) + QStringLiteral(" AND codCarpeta=") +
                                     QString::number(codigo),
                                 nullptr, ado::adOptionUnspecified);
    if (!r || r->State() != ado::adStateOpen || r->Eof()) {
        emit estado(QStringLiteral("No se encontró el fichero:") + directorio + QLatin1Char('/') + fichero, true);
        return false;
    }
    const int32_t codFichero = r->Fields().Item(QStringLiteral("codFichero")).Value().aEntero32();
    // The lookup's recordset is released before the fetch runs its own queries on the same
    // connection.
    r.reset();
    // The local folder must exist already; this method does not create it.
    if (!QFileInfo(directorioLocal).isDir()) {
        emit estado(QStringLiteral("No se encontró el directorio:") + directorioLocal, true);
        return false;
    }
    // With no explicit local name, the store's name is used, with .jzp added when the content is
    // compressed.
    return bajaFichero(codFichero, directorioLocal, QString());
}

bool cDervanto::bajaFichero(int32_t codFichero, const QString& directorioLocal, const QString& fichero)
{
    // descargando_ stays true for the whole fetch and is read before each block; every return path
    // sets it false again.
    descargando_ = true;
    try {
        auto fila = con().con().Execute(
            QStringLiteral("SELECT codFichero,nombre,nBloques,comprimido FROM tFicheros WHERE codFichero=") +
                QString::number(codFichero),
            nullptr, ado::adOptionUnspecified);
        // A missing row fails without any estado message.
        if (!fila || fila->State() != ado::adStateOpen || fila->Eof()) {
            descargando_ = false;
            return false;
        }
        const QString nombre = fila->Fields().Item(QStringLiteral("nombre")).Value().aTextoONulo();
        const int32_t nBloques = fila->Fields().Item(QStringLiteral("nBloques")).Value().aEntero32();
        const plataforma::Variant marca = fila->Fields().Item(QStringLiteral("comprimido")).Value();
        // Whether the stored value means "yes" is the engine's business: 1 on
        // the server engines, a boolean true where the column is boolean.
        const bool comprimido = con().bolActivo(marca);
        fila.reset();

        // An explicit name wins over the store's. Either one is validated, so a stored name cannot
        // lead outside directorioLocal.
        const QString nombreLocal = !fichero.isEmpty() ? fichero : nombre;
        exigeNombreValido(QStringLiteral("No se ha bajado"), nombreLocal);
        // Only the store's own name gets .jzp for compressed content; an explicit name is used
        // exactly as given.
        const QString ruta = plataforma::rutaEn(
            directorioLocal, fichero.isEmpty() && comprimido ? nombre + QStringLiteral(".jzp") : nombreLocal);
        qCDebug(lcAlmacen).noquote() << "Baja el fichero" << codFichero << nombre << "(" << nBloques << "bloques"
                                     << (comprimido ? ", comprimido)" : ")") << "a" << ruta;

        // The blocks go into a temporary file beside the target, which
        // replaces the old file only once every block is in and checked.
        QSaveFile salida(ruta);
        // With the fallback off, QSaveFile fails to open when it cannot create its temporary file,
        // instead of writing straight over the target.
        salida.setDirectWriteFallback(false);
        if (!salida.open(QIODevice::WriteOnly))
            throw plataforma::Error(70, QStringLiteral("cDervanto"), salida.errorString() + QStringLiteral(": ") + ruta);

        const int64_t inicio = plataforma::milisegundosMonotonicos();
        int64_t ultimoBombeo = inicio;
        int64_t transcurrido = 0;
        int32_t velocidad = 0;
        int32_t i = 0;
        qsizetype ultimoBloque = 0;  // bytes of the last block read
        ado::Connection& c = con().con();
        // The connection's cursor location is saved and put back after each statement, so only
        // that statement uses a server cursor.
        const int ubicacion = c.CursorLocation();
        // A provider that streams rows reads the whole file in one statement;
        // through a driver that may hold a result whole, batches by key range
        // in block order bound the memory: each statement brings at most
        // kBloquesPorLectura rows.
        const int32_t porLectura = c.leeEnFlujo() ? std::numeric_limits<int32_t>::max() : kBloquesPorLectura;
        // With kBloquesPorLectura K and nBloques 2K+5, the statements cover 1..K, K+1..2K, then
        // 2K+1 with no upper bound. desde == 1 forces one statement even for an empty file so
        // stray blocks are caught; the break below ends that case.
        for (int64_t desde = 1; desde <= nBloques || desde == 1; desde += porLectura) {
            const int64_t hasta = desde + porLectura - 1;
            c.setCursorLocation(ado::adUseServer);
            std::shared_ptr<ado::Recordset> r;
            {
                const auto restaura = qScopeGuard([&] { c.setCursorLocation(ubicacion); });
                QString sql = QStringLiteral("SELECT nBloque,datos FROM tDatosFichero WHERE codFichero=") +
                              QString::number(codFichero) + QStringLiteral(" AND nBloque>=") +
                              QString::number(desde);
                // The last statement also catches blocks beyond nBloques.
                if (hasta < nBloques)
                    sql += QStringLiteral(" AND nBloque<=") + QString::number(hasta);
                r = c.Execute(sql + QStringLiteral(" ORDER BY nBloque"), nullptr, ado::adOptionUnspecified);
            }
            for (; r && r->State() == ado::adStateOpen && !r->Eof(); r->MoveNext()) {
                // Cancellation is seen between blocks; it drops the temporary file and keeps any
                // old local copy.
                if (!descargando_) {
                    qCDebug(lcAlmacen) << "Descarga cancelada en el bloque" << i + 1 << "de" << nBloques;
                    salida.cancelWriting();
                    descargando_ = false;
                    return false;
                }
                const int32_t n = r->Fields().Item(0).Value().aEntero32();
                const QByteArray datos = r->Fields().Item(1).Value().aBytes();
                // Checks per block: numbers must run 1, 2, 3… with no gap, repeat or excess, every
                // block before the last must hold exactly kTamañoBloque bytes, and the last one
                // from 1 to kTamañoBloque.
                if (n > nBloques)
                    throw errorDatos(QStringLiteral("El fichero tiene más bloques de los %1 que indica.").arg(nBloques));
                if (n != i + 1)
                    throw errorDatos(QStringLiteral("Falta el bloque %1 de %2.").arg(i + 1).arg(nBloques));
                if (datos.size() > kTamañoBloque || datos.isEmpty() || (n < nBloques && datos.size() != kTamañoBloque))
                    throw errorDatos(QStringLiteral("El bloque %1 de %2 mide %3 bytes.").arg(n).arg(nBloques).arg(datos.size()));
                ultimoBloque = datos.size();
                // A short write is an error; the QSaveFile is then destroyed uncommitted, which
                // discards its temporary file.
                if (salida.write(datos) != datos.size())
                    throw plataforma::Error(75, QStringLiteral("cDervanto"), salida.errorString() + QStringLiteral(": ") + ruta);
                ++i;
                transcurrido = plataforma::milisegundosMonotonicos() - inicio;
                const float avance = nBloques > 0 ? static_cast<float>(i) / static_cast<float>(nBloques) : 1.0f;
                // Time left is elapsed time per block times blocks left: 4 of 10 blocks in 2000 ms
                // give 500 × 6 = 3000 ms. Speed counts every block as full, in bytes per second.
                const int32_t resta = redondea(static_cast<double>(transcurrido) / i * (nBloques - i));
                if (transcurrido > 0)
                    velocidad = redondea(static_cast<double>(i) * kTamañoBloque / (transcurrido / 1000.0));
                emit progreso(avance, resta, velocidad);
                dejaCorrerMensajesEntreBloques(ultimoBombeo);
                // The final rename waits for the whole file to reach the
                // disk unless the writing has started on the way.
                if (i % kBloquesPorLectura == 0)
                    plataforma::empiezaAEscribir(salida);
            }
            if (nBloques == 0)
                break;
        }
        // Fewer rows than nBloques means the tail is missing, reported with the first absent
        // number.
        if (i != nBloques)
            throw errorDatos(QStringLiteral("Falta el bloque %1 de %2.").arg(i + 1).arg(nBloques));
        // A cancellation after the last block still discards the file.
        if (!descargando_) {
            salida.cancelWriting();
            return false;
        }
        if (transcurrido > 0)
            emit progreso(1.0f, 0, redondea(static_cast<double>(kTamañoBloque) * nBloques / (transcurrido / 1000.0)));
        // commit() puts the finished file in place of the target; a failure here leaves the old
        // one.
        if (!salida.commit())
            throw plataforma::Error(70, QStringLiteral("cDervanto"), salida.errorString() + QStringLiteral(": ") + ruta);

        qCDebug(lcAlmacen).noquote() << "Bajado" << ruta << ":" << (nBloques > 0 ? (nBloques - 1) * int64_t(kTamañoBloque) + ultimoBloque : 0)
                                     << "bytes en" << transcurrido << "ms";
        // The reported path drops a trailing .jzp, so the receiver gets the expanded file's path
        // with the compressed flag and can expand it with expandeJzp.
        QString sinSufijo = ruta;
        if (sinSufijo.endsWith(QLatin1String(".jzp")))
            sinSufijo.chop(4);
        emit ficheroBajado(sinSufijo, comprimido);
        descargando_ = false;
        return true;
    } catch (const plataforma::Error& e) {
        descargando_ = false;
        qCDebug(lcAlmacen).noquote() << "Descarga fallida:" << e.descripcion();
        emit estado(QStringLiteral("Error bajando fichero: ") + QLatin1Char('\r') + e.descripcion(), true);
        return false;
    }
}

// Blocks and row in one transaction (or in the caller's, when one is open).
void cDervanto::eliminafichero(int32_t codFichero)
{
    qCDebug(lcAlmacen) << "Borra el fichero" << codFichero;
    ado::Connection& c = con().con();
    // The command time-out goes to 120 for the delete, and the guard restores it even when the
    // delete throws.
    const int antes = c.CommandTimeout();
    c.setCommandTimeout(120);
    const auto restaura = qScopeGuard([&] { c.setCommandTimeout(antes); });
    con().eliminafichero(codFichero);
}

// ---------------------------------------------------------------------------
// Synchronisation
// ---------------------------------------------------------------------------

void cDervanto::virtualizaDirectorio(const QString& origen, const QString& destino, plataforma::CompresorFichero& jzp)
{
    const int32_t codigo = obtieneCodCarpeta(origen);
    // A missing store folder returns quietly; callers that care check it first.
    if (codigo <= 0)
        return;
    // Creates only the last level, so the parent of destino must exist.
    if (!QFileInfo(destino).isDir() && !QDir().mkdir(destino))
        throw plataforma::Error(75, QStringLiteral("cDervanto"),
                                QStringLiteral("No se pudo crear la carpeta ") + destino);

    // All rows are read and the recordset closed before any fetch, because each fetch runs its own
    // queries on the same connection.
    struct Fila {
        int32_t codFichero;
        QString nombre;
        plataforma::Variant fechaUm;
        plataforma::Variant comprimido;
    };
    std::vector<Fila> filas;
    {
        // The table by its own name: engines whose table names follow the
        // file system's case (MySQL on Linux) do not find "tficheros".
        auto r = con().con().Execute(QStringLiteral("SELECT codFichero,nombre,fechaUm,comprimido ") +
                                         QStringLiteral(" FROM tFicheros WHERE codCarpeta=") + QString::number(codigo),
                                     nullptr, ado::adOptionUnspecified);
        for (; r && r->State() == ado::adStateOpen && !r->Eof(); r->MoveNext())
            filas.push_back({r->Fields().Item(0).Value().aEntero32(), r->Fields().Item(1).Value().aTextoONulo(),
                             r->Fields().Item(2).Value(), r->Fields().Item(3).Value()});
    }
    for (const Fila& f : filas) {
        // A rejected name is reported and skipped; the other files still come down.
        const QString rechazo = nombreRechazado(QStringLiteral("No se ha bajado"), enAlmacen(origen, f.nombre), f.nombre);
        if (!rechazo.isEmpty()) {
            emit estado(rechazo, true);
            continue;
        }
        const QString local = plataforma::rutaEn(destino, f.nombre);
        const QDateTime fechaArchivo = fechaLocal(local);
        // A file is out of date when there is no local copy, or when the store's time is later by
        // at least a second: local 10:00:05 against store 10:00:07 gives secsTo 2 and a fetch, and
        // equal times keep the file. A null fechaUm never refetches an existing file.
        bool anticuado = !fechaArchivo.isValid();
        if (!anticuado && !f.fechaUm.esNull())
            anticuado = fechaArchivo.secsTo(alSegundo(f.fechaUm.aFecha())) > 0;
        if (!anticuado) {
            qCDebug(lcAlmacen).noquote() << "Al día:" << local;
            continue;
        }
        // The result is not checked: a failure has been reported through estado, and the loop goes
        // on.
        bajaFichero(f.codFichero, destino, QString());
        // A compressed file came down as local plus .jzp, so it is expanded into local and the
        // .jzp removed.
        if (con().bolActivo(f.comprimido))
            expandeJzp(jzp, local);
    }

    QStringList subcarpetas;
    {
        // Subfolder names are collected and the recordset closed before recursing, for the same
        // reason as the files.
        auto r = con().con().Execute(QStringLiteral("SELECT * FROM tCarpetas WHERE codCarpetaPadre=") +
                                         QString::number(codigo),
                                     nullptr, ado::adOptionUnspecified);
        for (; r && r->State() == ado::adStateOpen && !r->Eof(); r->MoveNext())
            subcarpetas.append(r->Fields().Item(QStringLiteral("carpeta")).Value().aTextoONulo());
    }
    for (const QString& carpeta : subcarpetas) {
        const QString rechazo =
            nombreRechazado(QStringLiteral("No se ha reflejado la carpeta"), enAlmacen(origen, carpeta), carpeta);
        if (!rechazo.isEmpty()) {
            emit estado(rechazo, true);
            continue;
        }
        // Each valid subfolder is mirrored into a local subfolder of the same name, down the full
        // depth of the store tree; a rejected name is skipped with all its contents.
        virtualizaDirectorio(origen + QLatin1Char('/') + carpeta, plataforma::rutaEn(destino, carpeta), jzp);
    }
}

void cDervanto::expandeJzp(plataforma::CompresorFichero& jzp, const QString& fichero)
{
    // The compressed copy sits beside the target with .jzp added.
    const QString comprimido = fichero + QStringLiteral(".jzp");
    jzp.origen(comprimido);
    jzp.destino(fichero);
    // The guard removes the .jzp once expande returns or throws, so no compressed copy is left
    // either way.
    const auto quita = qScopeGuard([&] { QFile::remove(comprimido); });
    jzp.expande();
}

// ---------------------------------------------------------------------------
// Uploading
// ---------------------------------------------------------------------------

bool cDervanto::subeFichero(int32_t codCarpeta, const QString& fichero, const QString& nombre, bool comprimido,
                            bool asincronamente)
{
    // Any earlier upload state is replaced; subida_ stays set only while an upload is unfinished.
    subida_ = std::make_unique<Subida>();
    Subida& s = *subida_;
    s.nombre = nombre;
    s.fichero = fichero;
    s.codCarpeta = codCarpeta;
    s.asincrona = asincronamente;
    try {
        // What the store holds must be fetchable as a local name everywhere.
        exigeNombreValido(QStringLiteral("No se ha subido"), nombre);
        {
            auto r = con().con().Execute(QStringLiteral("SELECT codFichero FROM tFicheros WHERE codCarpeta=") +
                                             QString::number(codCarpeta) + QStringLiteral(" AND nombre=") +
                                             con().literal(nombre),
                                         nullptr, ado::adOptionUnspecified);
            // An existing name needs the user's consent. A refusal ends with false and no estado
            // message, which lets callers tell it from a failure.
            if (r && r->State() == ado::adStateOpen && !r->Eof()) {
                if (!modTorvask1::preguntaSiNo(QStringLiteral("Ya existe un fichero con el nombre: ") + nombre +
                                               QLatin1Char('\r') + QStringLiteral("¿Desea sustituirlo?"))) {
                    subida_.reset();
                    return false;
                }
                // The old row is only noted here; terminaSubida deletes it together with the
                // rename.
                s.codReemplazado = r->Fields().Item(QStringLiteral("codFichero")).Value().aEntero32();
                // A ".new" row left by an earlier failed upload of this name is removed before the
                // new one is written.
                auto nuevo = con().con().Execute(QStringLiteral("SELECT codFichero FROM tFicheros WHERE codCarpeta=") +
                                                     QString::number(codCarpeta) + QStringLiteral(" AND nombre=") +
                                                     con().literal(nombre + QStringLiteral(".new")),
                                                 nullptr, ado::adOptionUnspecified);
                if (nuevo && nuevo->State() == ado::adStateOpen && !nuevo->Eof())
                    eliminafichero(nuevo->Fields().Item(QStringLiteral("codFichero")).Value().aEntero32());
            }
        }

        // What goes up: the file itself, or its compressed copy.
        QString contenido = fichero;
        if (comprimido) {
            // The temporary file is opened and closed only to reserve a unique name for the
            // compressor to write to; it lives as long as subida_.
            s.comprimido = std::make_unique<QTemporaryFile>(QDir::tempPath() + QStringLiteral("/vox9-subida-XXXXXX.jzp"));
            if (!s.comprimido->open())
                throw plataforma::Error(75, QStringLiteral("cDervanto"), s.comprimido->errorString());
            s.comprimido->close();
            plataforma::CompresorFichero jzp;
            jzp.origen(fichero);
            jzp.destino(s.comprimido->fileName());
            jzp.comprime();
            contenido = s.comprimido->fileName();
        }
        s.entrada.setFileName(contenido);
        // Whatever goes up is read one block at a time from here; the error names the caller's
        // path even when the compressed copy is read.
        if (!s.entrada.open(QIODevice::ReadOnly))
            throw plataforma::Error(53, QStringLiteral("cDervanto"),
                                    QStringLiteral("No se puede leer el fichero ") + fichero + QStringLiteral(": ") +
                                        s.entrada.errorString());
        s.nBloques = bloquesDe(s.entrada.size());
        qCDebug(lcAlmacen).noquote() << "Sube" << fichero << "como" << nombre << "a la carpeta" << codCarpeta << "("
                                     << s.nBloques << "bloques" << (comprimido ? ", comprimido)" : ")")
                                     << (s.codReemplazado > 0 ? "sustituyendo al fichero " + QString::number(s.codReemplazado)
                                                              : QString());

        // The new file's code is kept in codFicheroSubido_ for escribeBloque, terminaSubida and
        // fallaSubida.
        codFicheroSubido_ = con().codsiguiente(QStringLiteral("tFicheros"), QStringLiteral("codFichero"), QString());
        {
            auto fila = std::make_shared<ado::Recordset>();
            // A query that matches no row gives an empty recordset with the table's columns, and
            // AddNew puts the new row into it.
            fila->Open(QStringLiteral("SELECT * FROM tFicheros WHERE codfichero=-1"), con().con(), ado::adOpenStatic,
                       ado::adLockOptimistic);
            fila->AddNew();
            fila->Fields().Item(QStringLiteral("codFichero")).setValue(plataforma::Variant(codFicheroSubido_));
            fila->Fields().Item(QStringLiteral("codCarpeta")).setValue(plataforma::Variant(codCarpeta));
            // Written under nombre plus ".new", so fetches by the real name keep finding the old
            // copy until terminaSubida renames this row.
            fila->Fields().Item(QStringLiteral("nombre")).setValue(plataforma::Variant(nombre + QStringLiteral(".new")));
            fila->Fields().Item(QStringLiteral("comprimido")).setValue(plataforma::Variant(comprimido ? 1 : 0));
            // fechaUm is the local time of this upload; the synchronisation compares it with the
            // dates of local files.
            fila->Fields().Item(QStringLiteral("fechaUm")).setValue(plataforma::Variant(QDateTime::currentDateTime()));
            fila->Fields().Item(QStringLiteral("nBloques")).setValue(plataforma::Variant(s.nBloques));
            fila->Update();
            fila->Close();
        }
        // A forward-only server cursor: the blocks written are not kept in
        // it, so memory does not grow with the file.
        s.bloques = std::make_shared<ado::Recordset>();
        s.bloques->setCursorLocation(ado::adUseServer);
        s.bloques->Open(QStringLiteral("SELECT * FROM tDatosFichero WHERE codFichero=-1"), con().con(),
                        ado::adOpenForwardOnly, ado::adLockOptimistic, ado::adAsyncExecute);
        // The open runs asynchronously and is waited for here, with messages pumped every 5 ms.
        while (s.bloques->State() & ado::adStateExecuting)
            plataforma::esperaConMensajes(5);
        s.inicio = plataforma::milisegundosMonotonicos();
        s.ultimoBombeo = s.inicio;

        // A stepped upload returns false at this point; the caller then calls pasoSubirFichero
        // until it returns false.
        if (asincronamente)
            return false;
        // Blocks are committed in groups, by time and by count (see
        // kMsPorTransaccion): a commit per block costs the engine a write to
        // disk each time.
        ado::Connection& cx = con().con();
        // abierta tracks whether a transaction is open, both for the loop and for the guard's
        // rollback.
        bool abierta = false;
        int32_t confirmados = 0;
        int64_t confirmado = plataforma::milisegundosMonotonicos();
        {
            // A failure half-way leaves no transaction open behind it.
            const auto deshaz = qScopeGuard([&] {
                if (!abierta)
                    return;
                try {
                    cx.RollbackTrans();
                } catch (const plataforma::Error&) {
                }
            });
            for (;;) {
                if (!abierta) {
                    cx.BeginTrans();
                    abierta = true;
                }
                if (!escribeBloque())
                    break;
                const int64_t ahora = plataforma::milisegundosMonotonicos();
                // Commits after kBloquesPorTransaccion blocks or after kMsPorTransaccion ms since
                // the last commit, whichever comes first.
                if (s.cuenta - confirmados >= kBloquesPorTransaccion || ahora - confirmado >= kMsPorTransaccion) {
                    confirmados = s.cuenta;
                    confirmado = ahora;
                    abierta = false;
                    cx.CommitTrans();
                }
            }
            // A transaction is always open when the loop breaks, holding the last blocks. abierta
            // is cleared first so that a failing commit is not followed by the guard's rollback.
            abierta = false;
            cx.CommitTrans();
        }
        // Reached only after every block has been written.
        return terminaSubida();
    } catch (const plataforma::Error& e) {
        // Any failure goes through fallaSubida, which reports it and removes the blocks.
        fallaSubida(e.descripcion());
        return false;
    }
}

bool cDervanto::pasoSubirFichero()
{
    // With no upload in progress there is nothing to step.
    if (!subida_)
        return false;
    try {
        // Writes one block per call and returns true while more may remain; the last call finishes
        // the upload and returns false, as a failure also does.
        if (escribeBloque())
            return true;
        terminaSubida();
        return false;
    } catch (const plataforma::Error& e) {
        fallaSubida(e.descripcion());
        return false;
    }
}

// Writes the next block; false when there is none left.
bool cDervanto::escribeBloque()
{
    Subida& s = *subida_;
    // Reads up to kTamañoBloque bytes; an empty read is either the end or a read error, and
    // error() tells them apart.
    const QByteArray datos = s.entrada.read(kTamañoBloque);
    if (datos.isEmpty()) {
        if (s.entrada.error() != QFileDevice::NoError)
            throw plataforma::Error(75, QStringLiteral("cDervanto"), s.entrada.errorString());
        return false;
    }
    s.bloques->AddNew();
    s.bloques->Fields().Item(QStringLiteral("codFichero")).setValue(plataforma::Variant(codFicheroSubido_));
    // Block numbers start at 1 and follow cuenta, which is the numbering the fetch checks.
    s.bloques->Fields().Item(QStringLiteral("nBloque")).setValue(plataforma::Variant(s.cuenta + 1));
    s.bloques->Fields().Item(QStringLiteral("datos")).setValue(plataforma::Variant(datos));
    ++s.cuenta;
    const int64_t transcurrido = plataforma::milisegundosMonotonicos() - s.inicio;
    // Time left is elapsed time per block times blocks left, and speed counts each block as full;
    // nothing is reported before any time has passed.
    if (s.nBloques > 0 && transcurrido > 0)
        emit progreso(static_cast<float>(s.cuenta) / static_cast<float>(s.nBloques),
                      redondea(static_cast<double>(s.nBloques - s.cuenta) * transcurrido / s.cuenta),
                      redondea(static_cast<double>(s.cuenta) * kTamañoBloque / (transcurrido / 1000.0)));
    // A stepped upload pumps messages after every block, a direct one at most every 10 ms.
    if (s.asincrona)
        plataforma::dejaCorrerMensajes();
    else
        dejaCorrerMensajesEntreBloques(s.ultimoBombeo);
    s.bloques->Update();
    return true;
}

bool cDervanto::terminaSubida()
{
    Subida& s = *subida_;
    const int64_t transcurrido = plataforma::milisegundosMonotonicos() - s.inicio;
    // A final report at 100% with nothing left; the speed is 0 when no time was measured.
    emit progreso(1.0f, 0,
                  transcurrido > 0 ? redondea(static_cast<double>(s.cuenta) * kTamañoBloque / (transcurrido / 1000.0)) : 0);
    // The block recordset is closed before the swap.
    s.bloques->Close();
    // The old copy goes and the new one takes its name at once: a failure
    // in between must not leave the store without the file.
    con().enUnaTransaccion([&] {
        if (s.codReemplazado > 0)
            eliminafichero(s.codReemplazado);
        con().executeNR(QStringLiteral("UPDATE tFicheros SET nombre=") + con().literal(s.nombre) +
                        QStringLiteral(" WHERE codFichero=") + QString::number(codFicheroSubido_));
    });
    qCDebug(lcAlmacen).noquote() << "Subido" << s.nombre << "con el código" << codFicheroSubido_ << ":" << s.cuenta
                                 << "bloques en" << transcurrido << "ms";
    // The notice names the store file for a stepped upload and the local path otherwise; estado
    // with false marks it as no error.
    emit estado(QStringLiteral("Fichero ") + (s.asincrona ? s.nombre : s.fichero) + QStringLiteral(" subido con éxito."),
                false);
    emit ficheroSubido();
    // Resetting drops the upload state, including the compressed temporary copy.
    subida_.reset();
    return true;
}

void cDervanto::fallaSubida(const QString& descripcion)
{
    qCDebug(lcAlmacen).noquote() << "Subida fallida:" << descripcion;
    // The details follow a '\r', the separator that the console tool turns into a space.
    emit estado(QStringLiteral("Error subiendo fichero: ") + QLatin1Char('\r') + descripcion, true);
    try {
        // Blocks are deleted only when the upload got as far as creating its block recordset, with
        // a code assigned and the connection still open.
        if (conexion_ && conexion_->conexionAbierta() && codFicheroSubido_ > 0 && subida_ && subida_->bloques)
            conexion_->executeNR(QStringLiteral("DELETE FROM tDatosFichero WHERE codFichero=") +
                                 QString::number(codFicheroSubido_));
    } catch (const plataforma::Error& e) {
        // The ".new" row stays; a later upload of the same name removes it.
        qCDebug(lcAlmacen).noquote() << "No se borraron los bloques de la subida fallida:" << e.descripcion();
    }
    // The upload state is dropped in every case, so later pasoSubirFichero calls return false.
    subida_.reset();
}

// ---------------------------------------------------------------------------
// Tables and own connection
// ---------------------------------------------------------------------------

void cDervanto::creaTablas()
{
    aConexion& c = con();
    const plataforma::Variant sinDefecto = plataforma::Variant::nulo();
    // Each table is created only when it is missing, so the call can be repeated on a store
    // already in use.
    if (!c.existeTabla(QStringLiteral("tCarpetas"))) {
        c.nuevaTabla(QStringLiteral("tCarpetas"), false);
        c.nuevoCampo(QStringLiteral("codCarpeta"), 0, 0, false, true, sinDefecto, false);
        c.nuevoCampo(QStringLiteral("carpeta"), 7, 200, false, false, sinDefecto, false);
        c.nuevoCampo(QStringLiteral("codCarpetaPadre"), 0, 0, true, false, sinDefecto, false);
        c.creaTabla();
        // The root row, code 1, named RAIZ and with no parent, is where obtieneCodCarpeta and
        // creaDirectorio start every path.
        c.executeNR(QStringLiteral("INSERT INTO tCarpetas (codCarpeta,carpeta) VALUES (1,'RAIZ')"));
    }
    if (!c.existeTabla(QStringLiteral("tFicheros"))) {
        c.nuevaTabla(QStringLiteral("tFicheros"), false);
        c.nuevoCampo(QStringLiteral("codFichero"), 0, 0, false, true, sinDefecto, false);
        c.nuevoCampo(QStringLiteral("codCarpeta"), 0, 0, false, false, sinDefecto, false);
        c.nuevoCampo(QStringLiteral("nombre"), 7, 200, false, false, sinDefecto, false);
        c.nuevoCampo(QStringLiteral("nBloques"), 0, 0, false, false, sinDefecto, false);
        c.nuevoCampo(QStringLiteral("comprimido"), 3, 0, false, false, sinDefecto, false);
        // The moment of the last upload: the synchronisation compares it with
        // the local file's date.
        c.nuevoCampo(QStringLiteral("fechaUm"), 10, 0, true, false, sinDefecto, false);
        c.creaTabla();
    }
    if (!c.existeTabla(QStringLiteral("tDatosFichero"))) {
        c.nuevaTabla(QStringLiteral("tDatosFichero"), false);
        c.nuevoCampo(QStringLiteral("codFichero"), 0, 0, false, true, sinDefecto, false);
        c.nuevoCampo(QStringLiteral("nBloque"), 0, 0, false, true, sinDefecto, false);
        c.nuevoCampo(QStringLiteral("datos"), 11, 0, false, false, sinDefecto, false);
        c.creaTabla();
    }
}

bool cDervanto::conecta(const AjustesConexion& ajustes, aConexion** salida)
{
    // An object with no connection creates and owns one; a connection given earlier is used as it
    // is.
    if (!conexion_) {
        propia_ = std::make_unique<aConexion>();
        conexion_ = propia_.get();
    }
    aConexion& c = *conexion_;
    // An open connection is handed back without reconnecting.
    if (c.conexionAbierta()) {
        if (salida)
            *salida = &c;
        return true;
    }
    emit estado(QStringLiteral("Conectando con servidor de datos..."), false);
    try {
        AjustesConexion remoto = ajustes;
        // The settings are copied so that servidorRemoto is set only for this connection.
        remoto.servidorRemoto = true;
        c.ajustes(remoto);
        const QString cadena = c.construyeCadenaConexion();
        qCDebug(lcAlmacen).noquote() << "Conecta el almacén con" << c.nombreMotor();
        ado::Connection& a = c.con();
        a.Open(cadena, QString(), QString(), ado::adAsyncConnect);
        // Bounded: a connection that has not opened within its login
        // time-out plus a margin is given up.
        const int64_t limite = plataforma::milisegundosMonotonicos() + (a.ConnectionTimeout() + 30) * 1000LL;
        while ((a.State() & ado::adStateConnecting) && plataforma::milisegundosMonotonicos() < limite)
            plataforma::esperaConMensajes(10);
        // Still connecting after the limit, or failed: the error carries the driver's message when
        // there is one.
        if (!(a.State() & ado::adStateOpen))
            throw plataforma::Error(ado::errores::conexionPerdida, QStringLiteral("cDervanto"),
                                    c.mensajeErrorConexion().isEmpty()
                                        ? QStringLiteral("No se pudo abrir la conexión con el servidor de datos.")
                                        : c.mensajeErrorConexion());
        if (salida)
            *salida = &c;
        return true;
    } catch (const plataforma::Error& e) {
        emit estado(e.descripcion(), true);
        return false;
    }
}
