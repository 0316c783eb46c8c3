// What the report library reads from its callers: page intervals and
// lengths. Byte 0 even: byte 1 is the report's page count (0..255), byte 2
// the copies (0..7), the rest the interval; odd: the rest is a length.

#include "comun.h"

#include "lectura.h"

#include <plataforma/error.h>

#include <cmath>

using plataforma::Variant;

namespace {

void intervalo(int total, int16_t copias, const QString& texto)
{
    const std::vector<int16_t> paginas = rolvex::interno::paginasDeIntervalo(texto, total, copias);
    for (int16_t p : paginas)
        fuzz::exige(p >= 1 && p <= total, "página fuera del informe", texto);
    if (copias <= 0) {
        fuzz::exige(paginas.empty(), "páginas con cero copias", texto);
        return;
    }
    fuzz::exige(paginas.size() % size_t(copias) == 0, "copias desiguales", texto);
    const size_t una = paginas.size() / size_t(copias);
    for (size_t i = una; i < paginas.size(); ++i)
        fuzz::exige(paginas[i] == paginas[i - una], "una copia distinta de la primera", texto);
    if (texto.isEmpty())
        fuzz::exige(una == size_t(total), "el intervalo vacío no da todas las páginas");
}

void longitud(const QString& texto)
{
    float twips = 0;
    try {
        twips = rolvex::interno::twipsDeLongitud(Variant(texto));
    } catch (const plataforma::Error& e) {
        fuzz::exige(e.numero() == plataforma::errores::tiposNoCoinciden ||
                        e.numero() == plataforma::errores::desbordamiento,
                    "longitud con otro error", e.descripcion());
        return;
    }
    fuzz::exige(!std::isnan(twips), "longitud que no es un número", texto);
    if (!texto.endsWith(QLatin1String("mm")))
        return;
    // The quick reading of the usual shapes gives what the general reading gives.
    QString numero = texto.left(texto.size() - 2).trimmed();
    if (!numero.contains(QLatin1Char('.')))
        numero.replace(QLatin1Char(','), QLatin1Char('.'));
    bool ok = false;
    const double mm = numero.toDouble(&ok);
    fuzz::exige(ok, "longitud en mm aceptada que no es un número", texto);
    fuzz::exige(twips == float(mm * rolvex::interno::twipsPorMm), "longitud en mm con otro valor",
                texto + QStringLiteral(": %1").arg(double(twips), 0, 'g', 9));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* d, size_t n)
{
    if (n == 0)
        return 0;
    if (d[0] % 2 == 0) {
        if (n < 3)
            return 0;
        intervalo(d[1], int16_t(d[2] % 8), fuzz::utf8(d + 3, n - 3));
    } else {
        longitud(fuzz::utf8(d + 1, n - 1));
    }
    return 0;
}
