#include "lectura.h"

#include <plataforma/error.h>

#include <cmath>

namespace rolvex::interno {

namespace {

// The common shapes of a length in millimetres ("25", "2.5", "2,5", "-3"),
// read without the general number parser: up to 15 digits in all, so the
// whole digits and the power of ten are exact doubles and one division gives
// the correctly rounded value, the same the general parser gives. Anything
// else answers false and goes to the general parser.
bool mmSencillo(QStringView n, double& mm)
{
    bool negativo = false;
    if (!n.isEmpty() && n.front() == QLatin1Char('-')) {
        negativo = true;
        n = n.mid(1);
    }
    const bool hayPunto = n.contains(QLatin1Char('.'));
    int64_t entero = 0;
    int digitos = 0, decimales = 0;
    bool separador = false;
    for (QChar c : n) {
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9')) {
            if (++digitos > 15)
                return false;
            entero = entero * 10 + (c.unicode() - '0');
            if (separador)
                ++decimales;
        } else if (!separador && (c == QLatin1Char('.') || (!hayPunto && c == QLatin1Char(',')))) {
            separador = true;
        } else {
            return false;
        }
    }
    if (digitos == 0 || (separador && decimales == 0))
        return false;
    static constexpr double potencias[] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6, 1e7,
                                           1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
    mm = double(entero) / potencias[decimales];
    if (negativo)
        mm = -mm;
    return true;
}

// A part of an interval is a page number when it reads as a number.
bool numeroDePagina(const QString& t, int& n)
{
    bool ok = false;
    QString s = t.trimmed();
    s.replace(QLatin1Char(','), QLatin1Char('.'));
    const double d = s.toDouble(&ok);
    if (!ok || !std::isfinite(d) || d < -32768.5 || d > 32767.5)
        return false;
    n = int(std::nearbyint(d));
    return true;
}

}  // namespace

float twipsDeLongitud(const plataforma::Variant& v)
{
    if (!v.esTexto())
        return float(v.aDoble());
    const QString t = v.aTexto();
    if (t.endsWith(QLatin1String("mm"))) {
        double rapido = 0;
        if (mmSencillo(QStringView(t).first(t.size() - 2).trimmed(), rapido))
            return float(rapido * twipsPorMm);
        // The number before "mm" is read by the Spanish rules ("2,5") and
        // also with a point ("2.5").
        QString n = t.left(t.size() - 2).trimmed();
        if (!n.contains(QLatin1Char('.')))
            n.replace(QLatin1Char(','), QLatin1Char('.'));
        bool ok = false;
        const double mm = n.toDouble(&ok);
        if (!ok || !std::isfinite(mm))
            throw plataforma::Error(plataforma::errores::tiposNoCoinciden, QStringLiteral("dIdoriv"),
                                    QStringLiteral("No coinciden los tipos"));
        return float(mm * twipsPorMm);
    }
    return float(v.aDoble());
}

std::vector<int16_t> paginasDeIntervalo(const QString& intervalo, int total, int16_t nCopias)
{
    std::vector<int16_t> copia;
    if (intervalo.isEmpty()) {
        for (int p = 1; p <= total; ++p)
            copia.push_back(int16_t(p));
    } else {
        for (const QString& parte : intervalo.split(QLatin1Char(','))) {
            const QStringList extremos = parte.split(QLatin1Char('-'));
            int a = 0, b = 0;
            if (extremos.size() == 2 && numeroDePagina(extremos[0], a) &&
                numeroDePagina(extremos[1], b)) {
                for (int p = a; p <= b; ++p)
                    if (p >= 1 && p <= total)
                        copia.push_back(int16_t(p));
            } else if (extremos.size() == 1 && numeroDePagina(extremos[0], a)) {
                if (a >= 1 && a <= total)
                    copia.push_back(int16_t(a));
            }
        }
    }
    std::vector<int16_t> todas;
    for (int c = 0; c < nCopias; ++c)
        todas.insert(todas.end(), copia.begin(), copia.end());
    return todas;
}

}  // namespace rolvex::interno
