// The ".jzp" expansion of whatever a store holds. Byte 0 chooses:
//  0: the rest is the compressed file as it came;
//  1: the rest is compressed and expanded again (level from byte 1);
//  2: the rest is compressed, one bit of the result flipped (position from
//     bytes 1-2), and expanded.
// An expansion either gives exactly what the reference decoder gives (or the
// original data) or fails with error 30001 leaving the old target as it was
// and no temporary file beside it.

#include "comun.h"

#include <plataforma/compresor.h>
#include <plataforma/error.h>

#include <QDir>
#include <QFile>

#include <zstd.h>

#include <memory>
#include <optional>

using plataforma::CompresorFichero;

namespace {

const QByteArray kViejo = QByteArrayLiteral("el fichero anterior");

QString ruta(const char* nombre)
{
    return fuzz::carpeta() + QLatin1Char('/') + QLatin1String(nombre);
}

void escribe(const QString& r, const QByteArray& datos)
{
    QFile f(r);
    fuzz::exige(f.open(QIODevice::WriteOnly | QIODevice::Truncate), "no se puede escribir");
    f.write(datos);
}

QByteArray lee(const QString& r)
{
    QFile f(r);
    fuzz::exige(f.open(QIODevice::ReadOnly), "no se puede leer");
    return f.readAll();
}

// What the decoder makes of `datos` given all at once (the component reads
// it in pieces): the content, or nothing when it is not valid. `conocido` is
// false when the content is too large to check here.
std::optional<QByteArray> referencia(const QByteArray& datos, bool& conocido)
{
    conocido = true;
    std::unique_ptr<ZSTD_DCtx, size_t (*)(ZSTD_DCtx*)> ctx(ZSTD_createDCtx(), ZSTD_freeDCtx);
    QByteArray r;
    ZSTD_inBuffer in{datos.constData(), size_t(datos.size()), 0};
    size_t ultimo = 1;
    for (;;) {
        char buf[1 << 16];
        ZSTD_outBuffer out{buf, sizeof buf, 0};
        const size_t antes = in.pos;
        ultimo = ZSTD_decompressStream(ctx.get(), &out, &in);
        if (ZSTD_isError(ultimo))
            return std::nullopt;
        r.append(buf, qsizetype(out.pos));
        if (r.size() > (64 << 20)) {
            conocido = false;
            return std::nullopt;
        }
        if (in.pos == in.size && out.pos < out.size && (ultimo == 0 || in.pos == antes))
            break;
    }
    if (ultimo != 0)
        return std::nullopt;
    return r;
}

// Expands `comprimido` over the old target; what came out, or nothing.
std::optional<QByteArray> expande(const QByteArray& comprimido)
{
    escribe(ruta("origen.jzp"), comprimido);
    escribe(ruta("destino"), kViejo);
    CompresorFichero c;
    c.origen(ruta("origen.jzp"));
    c.destino(ruta("destino"));
    std::optional<QByteArray> r;
    try {
        c.expande();
        r = lee(ruta("destino"));
    } catch (const plataforma::Error& e) {
        fuzz::exige(e.numero() == CompresorFichero::errorContenidoDanado, "expande con otro error", e.descripcion());
        fuzz::exige(lee(ruta("destino")) == kViejo, "un fallo deja el destino cambiado");
    }
    const QStringList quedan = QDir(fuzz::carpeta()).entryList(QDir::Files);
    fuzz::exige(quedan.size() == 2, "quedan ficheros temporales", quedan.join(QLatin1Char(' ')));
    return r;
}

QByteArray comprime(const QByteArray& datos, int nivel)
{
    escribe(ruta("claro"), datos);
    CompresorFichero c;
    c.origen(ruta("claro"));
    c.destino(ruta("origen.jzp"));
    c.nivel(nivel);
    c.comprime();
    QFile::remove(ruta("claro"));
    return lee(ruta("origen.jzp"));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* d, size_t n)
{
    if (n < 3)
        return 0;
    const QByteArray resto = fuzz::bytes(d + 3, n - 3);
    switch (d[0] % 3) {
    case 0: {
        const QByteArray comprimido = fuzz::bytes(d + 1, n - 1);
        const std::optional<QByteArray> r = expande(comprimido);
        if (comprimido.isEmpty())
            fuzz::exige(!r, "un fichero vacío se da por expandido");
        else {
            bool conocido = true;
            const std::optional<QByteArray> esperado = referencia(comprimido, conocido);
            fuzz::exige(!conocido || r == esperado, "expande no da lo que da el descompresor de referencia");
        }
        break;
    }
    case 1:
        fuzz::exige(expande(comprime(resto, 1 + d[1] % 19)) == resto, "comprimir y expandir cambia los datos");
        break;
    case 2: {
        QByteArray comprimido = comprime(resto, 1);
        const size_t bit = (size_t(d[1]) << 8 | d[2]) % size_t(comprimido.size() * 8);
        comprimido[qsizetype(bit / 8)] = char(comprimido[qsizetype(bit / 8)] ^ (1 << (bit % 8)));
        const std::optional<QByteArray> r = expande(comprimido);
        fuzz::exige(!r || r == resto, "un fichero dañado se da por bueno con otro contenido");
        break;
    }
    }
    return 0;
}
