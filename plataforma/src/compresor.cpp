/*
 * Compresses or expands a whole file with Zstandard streaming, reading the source in buffer-sized
 * chunks and writing into a QSaveFile, so the destination is replaced only when the last step
 * commits. The helpers turn each failure into an Error with a CompresorFichero code, cancelling
 * the pending save first so an existing destination is left as it was. Both operations open the
 * source, then the destination, stream every chunk through a zstd context, close the source and
 * commit.
 */
#include "plataforma/compresor.h"

#include "plataforma/error.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <zstd.h>

#include <memory>
#include <vector>

namespace plataforma {

namespace {

const QString kOrigen = QStringLiteral("CompresorFichero");

// Deleters for unique_ptr, so each zstd context is freed even when an Error leaves the function
// mid-stream.
struct LiberaDctx {
    void operator()(ZSTD_DCtx* c) const { ZSTD_freeDCtx(c); }
};
struct LiberaCctx {
    void operator()(ZSTD_CCtx* c) const { ZSTD_freeCCtx(c); }
};

void abreOrigen(QFile& f)
{
    // Existence is tested first so a missing file reports errorFicheroNoEncontrado; any other open
    // failure reports permission denied.
    if (!QFileInfo::exists(f.fileName()))
        throw Error(CompresorFichero::errorFicheroNoEncontrado, kOrigen,
                    QStringLiteral("No se ha encontrado el archivo: ") + f.fileName());
    if (!f.open(QIODevice::ReadOnly))
        throw Error(CompresorFichero::errorPermisoDenegado, kOrigen,
                    QStringLiteral("Permiso denegado: ") + f.fileName());
}

void abreDestino(QSaveFile& f)
{
    // Without direct write fallback: never write over the old file in place.
    f.setDirectWriteFallback(false);
    // A target that cannot be written (in use, no permission, a folder in
    // its place) cannot be replaced: the "permission denied" of the system.
    if (!f.open(QIODevice::WriteOnly))
        throw Error(CompresorFichero::errorPermisoDenegado, kOrigen,
                    QStringLiteral("Permiso denegado: ") + QFileInfo(f.fileName()).filePath());
}

void escribe(QSaveFile& f, const char* datos, size_t n)
{
    // A step may produce no output, so n == 0 writes nothing; a short write cancels the save
    // before throwing.
    if (n && f.write(datos, static_cast<qint64>(n)) != static_cast<qint64>(n)) {
        f.cancelWriting();
        throw Error(CompresorFichero::errorAccesoRuta, kOrigen,
                    QStringLiteral("Error de escritura en ") + f.fileName() + QStringLiteral(": ") + f.errorString());
    }
}

void confirma(QSaveFile& f)
{
    if (!f.commit())
        throw Error(CompresorFichero::errorPermisoDenegado, kOrigen,
                    QStringLiteral("No se pudo reemplazar ") + f.fileName() + QStringLiteral(": ") + f.errorString());
}

// r is a zstd result; on error the save is cancelled and the zstd error name follows `que` in the
// message.
void comprueba(size_t r, QSaveFile& f, const QString& que)
{
    if (ZSTD_isError(r)) {
        f.cancelWriting();
        throw Error(CompresorFichero::errorContenidoDanado, kOrigen,
                    que + QString::fromLatin1(ZSTD_getErrorName(r)));
    }
}

}  // namespace

void CompresorFichero::expande()
{
    QFile entrada(origen_);
    abreOrigen(entrada);
    QSaveFile salida(destino_);
    abreDestino(salida);

    std::unique_ptr<ZSTD_DCtx, LiberaDctx> ctx(ZSTD_createDCtx());
    std::vector<char> bufEntrada(ZSTD_DStreamInSize());
    std::vector<char> bufSalida(ZSTD_DStreamOutSize());
    const QString danado = QStringLiteral("El fichero comprimido está dañado: ");

    // ZSTD_decompressStream returns 0 once a frame is fully decoded and flushed, a positive hint
    // otherwise, so a nonzero value after the input ends means the last frame is unfinished; algo
    // records that some byte was read.
    size_t ultimo = 0;  // 0 once a frame has ended: a file may hold several frames
    bool algo = false;
    for (;;) {
        const qint64 leidos = entrada.read(bufEntrada.data(), static_cast<qint64>(bufEntrada.size()));
        if (leidos < 0) {
            salida.cancelWriting();
            throw Error(errorAccesoRuta, kOrigen, QStringLiteral("Error de lectura en ") + origen_);
        }
        if (leidos == 0)
            break;
        algo = true;
        ZSTD_inBuffer in{bufEntrada.data(), static_cast<size_t>(leidos), 0};
        // Each call may consume only part of the input while the output buffer fills, so it
        // repeats until every byte read has been fed.
        while (in.pos < in.size) {
            ZSTD_outBuffer out{bufSalida.data(), bufSalida.size(), 0};
            ultimo = ZSTD_decompressStream(ctx.get(), &out, &in);
            comprueba(ultimo, salida, danado);
            escribe(salida, bufSalida.data(), out.pos);
        }
    }
    // Flush what the decoder still holds for a frame whose input has all arrived.
    while (ultimo != 0 && algo) {
        ZSTD_inBuffer in{nullptr, 0, 0};
        ZSTD_outBuffer out{bufSalida.data(), bufSalida.size(), 0};
        const size_t antes = ultimo;
        ultimo = ZSTD_decompressStream(ctx.get(), &out, &in);
        comprueba(ultimo, salida, danado);
        escribe(salida, bufSalida.data(), out.pos);
        // No output and an unchanged hint mean no progress: the input is truncated, and the check
        // below reports it.
        if (out.pos == 0 && ultimo == antes)
            break;
    }
    // An empty source, or one cut in the middle of a frame (ultimo still nonzero), is reported as
    // damaged and nothing replaces the destination.
    if (!algo || ultimo != 0) {
        salida.cancelWriting();
        throw Error(errorContenidoDanado, kOrigen,
                    danado + (algo ? QStringLiteral("el contenido está incompleto") : QStringLiteral("está vacío")));
    }
    entrada.close();
    confirma(salida);
}

void CompresorFichero::comprime()
{
    QFile entrada(origen_);
    abreOrigen(entrada);
    QSaveFile salida(destino_);
    abreDestino(salida);

    std::unique_ptr<ZSTD_CCtx, LiberaCctx> ctx(ZSTD_createCCtx());
    // The checksum lets expansion detect altered content; the pledged size goes into the frame
    // header and zstd checks that exactly that many bytes are fed.
    ZSTD_CCtx_setParameter(ctx.get(), ZSTD_c_compressionLevel, nivel_);
    ZSTD_CCtx_setParameter(ctx.get(), ZSTD_c_checksumFlag, 1);
    ZSTD_CCtx_setPledgedSrcSize(ctx.get(), static_cast<unsigned long long>(entrada.size()));
    std::vector<char> bufEntrada(ZSTD_CStreamInSize());
    std::vector<char> bufSalida(ZSTD_CStreamOutSize());
    const QString fallo = QStringLiteral("Error al comprimir: ");

    for (;;) {
        const qint64 leidos = entrada.read(bufEntrada.data(), static_cast<qint64>(bufEntrada.size()));
        if (leidos < 0) {
            salida.cancelWriting();
            throw Error(errorAccesoRuta, kOrigen, QStringLiteral("Error de lectura en ") + origen_);
        }
        // A short read at end of file is the last chunk. With a 100-byte buffer, a 250-byte file
        // reads 100, 100, 50 and the 50 ends the frame; a 200-byte file reads 100, 100, then 0 at
        // end, which ends it with no input; an empty file ends at once.
        const bool fin = leidos < static_cast<qint64>(bufEntrada.size()) && entrada.atEnd();
        ZSTD_inBuffer in{bufEntrada.data(), static_cast<size_t>(leidos), 0};
        const ZSTD_EndDirective modo = fin ? ZSTD_e_end : ZSTD_e_continue;
        bool terminado = false;
        while (!terminado) {
            ZSTD_outBuffer out{bufSalida.data(), bufSalida.size(), 0};
            const size_t resta = ZSTD_compressStream2(ctx.get(), &out, &in, modo);
            comprueba(resta, salida, fallo);
            escribe(salida, bufSalida.data(), out.pos);
            // When ending, calls repeat until zstd reports nothing left to flush; otherwise only
            // until the chunk is consumed.
            terminado = fin ? (resta == 0) : (in.pos == in.size);
        }
        if (fin)
            break;
    }
    entrada.close();
    confirma(salida);
}

}  // namespace plataforma
