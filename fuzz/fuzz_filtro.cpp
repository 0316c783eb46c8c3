// The recordset Filter grammar over a few rows of every kind of value, and
// the LIKE wildcard match against a plain dynamic-programming reference.
// Byte 0 even: the rest is a filter; odd: text NUL pattern for the match.

#include "comun.h"

#include "filtro.h"

#include <ado/error.h>

#include <QDateTime>

#include <limits>
#include <memory>

#include <vector>

using ado::detalle::Columna;
using plataforma::Variant;

namespace {

// Builds the seven columns once, on the first call, and every later call returns that same vector.
// Only the name is set. Column i names value i of each row in filas, so the two must keep the same
// order and count.
const std::vector<Columna>& columnas()
{
    static const std::vector<Columna> c = [] {
        std::vector<Columna> r;
        for (const char* nombre : {"Nombre", "Importe", "Fecha", "Codigo", "Con blancos", "Activo", "Datos"}) {
            Columna col;
            col.nombre = QString::fromUtf8(nombre);
            r.push_back(col);
        }
        return r;
    }();
    return c;
}

// Five rows of seven values in column order. The first row is ordinary values, the second all
// nulo, the third all default Variants, the fourth values given as text, currency and decimal, and
// the fifth extremes (infinity, year 1, int16 minimum, empty bytes). The index of each row is the
// index into cumple in the fuzz entry.
const std::vector<std::vector<Variant>>& filas()
{
    static const std::vector<std::vector<Variant>> f = {
        {Variant("Ana"), Variant(12.5), Variant(QDateTime(QDate(2024, 2, 29), QTime(10, 0))), Variant(int32_t(7)),
         Variant("a b"), Variant(true), Variant(QByteArray("\x01\x02", 2))},
        {Variant::nulo(), Variant::nulo(), Variant::nulo(), Variant::nulo(), Variant::nulo(), Variant::nulo(),
         Variant::nulo()},
        {Variant(), Variant(), Variant(), Variant(), Variant(), Variant(), Variant()},
        {Variant("  42 "), Variant::moneda(-12345), Variant("31/12/1999"), Variant(int64_t(1) << 62),
         Variant::decimal("-0.0001"), Variant(false), Variant("ñandú*%")},
        {Variant("9e999"), Variant(std::numeric_limits<double>::infinity()), Variant(QDate(1, 1, 1)),
         Variant(int16_t(-32768)), Variant(float(1e30f)), Variant("x"), Variant(QByteArray())},
    };
    return f;
}

// Whether `texto` matches `patron` ("*" and "%" any run), by the table of
// prefixes; slow and plain on purpose.
bool referencia(const QString& texto, const QString& patron)
{
    // t[i][j] says whether the first i characters of texto match the first j of patron. The
    // caller's 200-byte limits keep this table small.
    const qsizetype n = texto.size(), m = patron.size();
    std::vector<std::vector<char>> t(size_t(n + 1), std::vector<char>(size_t(m + 1), 0));
    t[0][0] = 1;
    // Empty text matches a pattern prefix only while that prefix is all wildcards. For "*%a",
    // t[0][1] and t[0][2] are 1 and t[0][3] is 0.
    for (qsizetype j = 1; j <= m; ++j)
        t[0][j] = t[0][j - 1] && (patron[j - 1] == QLatin1Char('*') || patron[j - 1] == QLatin1Char('%'));
    for (qsizetype i = 1; i <= n; ++i)
        for (qsizetype j = 1; j <= m; ++j) {
            // A wildcard either takes one more text character (t[i-1][j]) or matches nothing
            // (t[i][j-1]). Any other character must equal its text character after case folding,
            // so "A*" matches "ab": t[1][1]=1, t[1][2]=1, then t[2][2]=t[1][2]=1.
            const QChar p = patron[j - 1];
            if (p == QLatin1Char('*') || p == QLatin1Char('%'))
                t[i][j] = t[i - 1][j] || t[i][j - 1];
            else
                t[i][j] = t[i - 1][j - 1] && p.toCaseFolded() == texto[i - 1].toCaseFolded();
        }
    return t[n][m];
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* d, size_t n)
{
    // Empty input has no selector byte.
    if (n == 0)
        return 0;
    if (d[0] % 2 == 0) {
        const QString texto = fuzz::utf8(d + 1, n - 1);
        std::vector<bool> cumple;
        try {
            // The constructor may throw; the rows are tested in filas order, so cumple[i] belongs
            // to filas()[i].
            const ado::detalle::Filtro filtro(texto, columnas());
            for (const auto& fila : filas())
                cumple.push_back(filtro.cumple(fila));
        } catch (const ado::Error& e) {
            // A filter that is rejected must be rejected with argumentoNoValido; any other error
            // number fails the run.
            fuzz::exige(e.numero() == ado::errores::argumentoNoValido, "filtro con otro error", e.descripcion());
            return 0;
        }
        // The same condition written another way selects the same rows.
        for (const QString& otra : {QStringLiteral("(%1)").arg(texto), QStringLiteral("(%1) AND (%1)").arg(texto),
                                    QStringLiteral("(%1) OR (%1)").arg(texto)}) {
            // The filter is built apart from its use, so a rejected rewrite can be skipped and the
            // next one still tried. Each rewrite (grouped, ANDed with itself, ORed with itself) is
            // true for exactly the rows the original is true for.
            std::unique_ptr<ado::detalle::Filtro> f;
            try {
                f = std::make_unique<ado::detalle::Filtro>(otra, columnas());
            } catch (const ado::Error& e) {
                // Only the one level of parentheses added may be too many.
                fuzz::exige(e.descripcion().contains(QStringLiteral("paréntesis anidados")),
                            "una condición válida deja de serlo entre paréntesis", otra + QStringLiteral("\n") + e.descripcion());
                continue;
            }
            // Every row must give the same answer as the original filter.
            for (size_t i = 0; i < filas().size(); ++i)
                fuzz::exige(f->cumple(filas()[i]) == cumple[i], "la misma condición escrita de otro modo da otras filas",
                            texto + QStringLiteral("\n") + otra);
        }
        return 0;
    }
    // Odd selector: the bytes after byte 0 hold the text, a NUL, then the pattern.
    const QByteArray entrada = fuzz::bytes(d + 1, n - 1);
    const qsizetype nul = entrada.indexOf('\0');
    // Input with no NUL is skipped, and so is either side over 200 bytes. size - nul counts the
    // NUL, so with size 10 and NUL at 3 the text has 3 bytes and the pattern 6.
    if (nul < 0 || nul > 200 || entrada.size() - nul > 200)
        return 0;
    const QString texto = QString::fromUtf8(entrada.left(nul));
    // Any further NULs stay in the pattern as ordinary characters.
    const QString patron = QString::fromUtf8(entrada.mid(nul + 1));
    fuzz::exige(ado::detalle::comodinCoincide(texto, patron) == referencia(texto, patron),
                "LIKE no coincide con la referencia", fuzz::volcado(texto) + QStringLiteral("| ") + fuzz::volcado(patron));
    return 0;
}
