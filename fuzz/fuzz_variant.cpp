// Variant conversions. Byte 0 chooses how the value is made (text, exact
// decimal text, or a number of each width from the following bytes); every
// conversion either gives a value that agrees with the others or raises one
// of the classic errors (6, 13, 94), and the round trips through text and
// the date serial give back what went in.

#include "comun.h"

#include <plataforma/error.h>
#include <plataforma/variant.h>

#include <cmath>
#include <cstring>
#include <limits>

using plataforma::Variant;

namespace {

template <typename T>
T lee(const uint8_t* d, size_t n)
{
    T v{};
    std::memcpy(&v, d, std::min(n, sizeof v));
    return v;
}

bool errorClasico(const plataforma::Error& e)
{
    return e.numero() == plataforma::errores::desbordamiento || e.numero() == plataforma::errores::tiposNoCoinciden ||
           e.numero() == plataforma::errores::usoNoValidoDeNull;
}

template <typename F>
void prueba(const char* que, F&& f)
{
    try {
        f();
    } catch (const plataforma::Error& e) {
        fuzz::exige(errorClasico(e), que, e.descripcion());
    }
}

// A whole-number conversion agrees with the double it rounds: it gives the
// double rounded half to even when that fits the type, error 6 otherwise.
template <typename T>
void compruebaEntero(const Variant& v, T (Variant::*conversion)() const, const char* que)
{
    double d = 0;
    try {
        d = v.aDoble();
    } catch (const plataforma::Error&) {
        return;
    }
    const double r = std::nearbyint(d);
    const bool cabe = std::isfinite(r) && r >= double(std::numeric_limits<T>::min()) &&
                      r < -double(std::numeric_limits<T>::min());
    try {
        const T n = (v.*conversion)();
        fuzz::exige(cabe && double(n) == r, que, QStringLiteral("%1 -> %2").arg(d, 0, 'g', 17).arg(qlonglong(n)));
    } catch (const plataforma::Error& e) {
        fuzz::exige(!cabe && e.numero() == plataforma::errores::desbordamiento, que,
                    QStringLiteral("%1: %2").arg(d, 0, 'g', 17).arg(e.descripcion()));
    }
}

void todas(const Variant& v)
{
    prueba("aTexto", [&] { (void)v.aTexto(); });
    prueba("aTextoONulo", [&] { (void)v.aTextoONulo(); });
    prueba("aBooleano", [&] { (void)v.aBooleano(); });
    prueba("aEntero16", [&] { (void)v.aEntero16(); });
    prueba("aEntero32", [&] { (void)v.aEntero32(); });
    prueba("aEntero64", [&] { (void)v.aEntero64(); });
    prueba("aDoble", [&] { (void)v.aDoble(); });
    prueba("aMoneda", [&] { (void)v.aMonedaDiezMilesimas(); });
    prueba("aFecha", [&] { (void)v.aFecha(); });
    prueba("aBytes", [&] { (void)v.aBytes(); });
    (void)v.nombreTipo();
    (void)(v == Variant(int32_t(1)));
    if (v.tipo() == Variant::Tipo::Texto || v.tipo() == Variant::Tipo::Doble || v.tipo() == Variant::Tipo::Simple) {
        compruebaEntero<int16_t>(v, &Variant::aEntero16, "aEntero16 no es el doble redondeado");
        compruebaEntero<int32_t>(v, &Variant::aEntero32, "aEntero32 no es el doble redondeado");
        compruebaEntero<int64_t>(v, &Variant::aEntero64, "aEntero64 no es el doble redondeado");
    }
}

// Whole numbers of up to 53 bits and currency amounts come back from their text.
void vueltaTexto(int64_t n)
{
    if (n > (int64_t(1) << 53) || n < -(int64_t(1) << 53))
        return;
    const QString t = Variant(n).aTexto();
    fuzz::exige(Variant(t).aEntero64() == n, "un entero no vuelve de su texto", t);
    if (n > -100000000000000 && n < 100000000000000) {
        const QString m = Variant::moneda(n).aTexto();
        fuzz::exige(Variant(m).aMonedaDiezMilesimas() == n, "una moneda no vuelve de su texto", m);
    }
}

// A date of years 100..9999, to the second, comes back from its serial.
void vueltaFecha(int64_t dias, int64_t segundos)
{
    const QDate dia = QDate(100, 1, 1).addDays(dias % QDate(100, 1, 1).daysTo(QDate(9999, 12, 31)));
    const QDateTime f(dia, QTime(0, 0).addSecs(int(segundos % 86400)), Qt::UTC);
    const double serial = Variant(f).aDoble();
    const QDateTime g = Variant(serial).aFecha();
    fuzz::exige(g == f, "una fecha no vuelve de su número de serie",
                f.toString(Qt::ISODate) + QStringLiteral(" -> %1 -> ").arg(serial, 0, 'g', 17) + g.toString(Qt::ISODate));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* d, size_t n)
{
    if (n == 0)
        return 0;
    const uint8_t* r = d + 1;
    const size_t m = n - 1;
    switch (d[0] % 10) {
    case 0: todas(Variant(fuzz::utf8(r, m))); break;
    case 1: todas(Variant::decimal(fuzz::utf8(r, m))); break;
    case 2: todas(Variant(lee<double>(r, m))); break;
    case 3: todas(Variant(lee<float>(r, m))); break;
    case 4: todas(Variant(lee<int64_t>(r, m))); vueltaTexto(lee<int64_t>(r, m)); break;
    case 5: todas(Variant(lee<int32_t>(r, m))); vueltaTexto(lee<int32_t>(r, m)); break;
    case 6: todas(Variant(lee<int16_t>(r, m))); break;
    case 7: todas(Variant::moneda(lee<int64_t>(r, m))); break;
    case 8: prueba("monedaDesdeDoble", [&] { todas(Variant::monedaDesdeDoble(lee<double>(r, m))); }); break;
    case 9: {
        const uint64_t dias = lee<uint64_t>(r, m), segundos = m > 8 ? lee<uint64_t>(r + 8, m - 8) : 0;
        vueltaFecha(int64_t(dias >> 1), int64_t(segundos >> 1));
        todas(Variant(QDateTime(QDate(1, 1, 1).addDays(qint64(dias % 3652059)), QTime(0, 0))));
        break;
    }
    }
    return 0;
}
