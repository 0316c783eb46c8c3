/*
 * Implements a tagged value, held in a std::variant, with the conversion and comparison rules of a
 * classic variant type: Empty reads as zero or empty text, Null raises on use, booleans read as -1
 * or 0 and integer conversions round half to even. Dates are naive date-times stored in UTC and
 * convert to and from a serial number of days counted from diaCeroFechas. Currency is kept as
 * whole ten-thousandths and decimals as their trimmed text. Failed conversions throw Error with a
 * type-mismatch, invalid-Null or overflow code.
 */
#include "plataforma/variant.h"

#include "plataforma/error.h"

#include <QLocale>

#include <cmath>
#include <limits>

namespace plataforma {

namespace {

constexpr double kSegundosDia = 86400.0;

[[noreturn]] void errorTipos()
{
    throw Error(errores::tiposNoCoinciden, QString(), QStringLiteral("No coinciden los tipos"));
}

[[noreturn]] void errorNull()
{
    throw Error(errores::usoNoValidoDeNull, QString(), QStringLiteral("Uso no válido de Null"));
}

[[noreturn]] void errorDesbordamiento()
{
    throw Error(errores::desbordamiento, QString(), QStringLiteral("Desbordamiento"));
}

QDateTime ingenua(const QDate& d, const QTime& t)
{
    // UTC has no daylight saving, so a date-time built here never shifts or skips an hour; only
    // the wall-clock date and time matter.
    return QDateTime(d, t, Qt::UTC);
}

// Serial date: days since day zero, the fraction being the time of day.
double serialDeFecha(const QDateTime& f)
{
    const double dias = static_cast<double>(diaCeroFechas().daysTo(f.date()));
    // Example: 31/12/1899 12:00 is day 1 plus 0.5, serial 1.5.
    const double frac = f.time().msecsSinceStartOfDay() / 1000.0 / kSegundosDia;
    // Before day zero the classic serial keeps the time as a positive fraction
    // of a negative day number (-1.25 is 29/12/1899 06:00).
    return dias < 0 ? dias - frac : dias + frac;
}

QDateTime fechaDeSerial(double serial)
{
    if (!std::isfinite(serial) || std::fabs(serial) > 2958466.0)  // beyond 31/12/9999
        errorDesbordamiento();
    // Example: 2.75 is day 2 with 64800000 ms, 01/01/1900 18:00; for a negative serial the
    // fraction still counts forward from that day's midnight.
    const double dias = std::trunc(serial);
    double frac = std::fabs(serial - dias);
    qint64 ms = std::llround(frac * kSegundosDia * 1000.0);
    qint64 d = static_cast<qint64>(dias);
    // A fraction within half a millisecond of 1 rounds to a whole day, which then carries into the
    // day number.
    if (ms >= 86400000) {
        ms -= 86400000;
        d += serial < 0 ? -1 : 1;
    }
    // Round to whole seconds, as the classic date keeps them.
    ms = (ms + 500) / 1000 * 1000;
    // Rounding to seconds can carry too: 0.999999 gives 86399914 ms, which rounds to 86400000 and
    // so becomes midnight of day 1.
    if (ms >= 86400000) {
        ms = 0;
        d += serial < 0 ? -1 : 1;
    }
    return ingenua(diaCeroFechas().addDays(d), QTime::fromMSecsSinceStartOfDay(static_cast<int>(ms)));
}

// Reads a number written with "." or with the user's decimal separator.
bool leeNumero(const QString& texto, double& valor)
{
    QString t = texto.trimmed();
    if (t.isEmpty())
        return false;
    // "," or "." as the decimal separator; with both, the last one is the
    // decimal separator and the other groups thousands ("1.234,5").
    const qsizetype coma = t.lastIndexOf(QLatin1Char(','));
    const qsizetype punto = t.lastIndexOf(QLatin1Char('.'));
    // Example: "1,234.5" has its last comma at 1 and its point at 5, so commas group thousands and
    // are dropped, leaving "1234.5"; "3,5" alone becomes "3.5".
    if (coma >= 0 && punto >= 0) {
        const QChar grupo = coma > punto ? QLatin1Char('.') : QLatin1Char(',');
        t.remove(grupo);
    }
    t.replace(QLatin1Char(','), QLatin1Char('.'));
    // The &H prefix reads the rest as a base-16 integer: "&HFF" gives 255.
    if (t.startsWith(QLatin1String("&H"), Qt::CaseInsensitive)) {
        bool ok = false;
        const qlonglong n = t.mid(2).toLongLong(&ok, 16);
        valor = static_cast<double>(n);
        return ok;
    }
    bool ok = false;
    valor = QLocale::c().toDouble(t, &ok);
    // "nan", "inf" and "infinity" are words, not numbers.
    return ok && std::isfinite(valor);
}

bool leeFecha(const QString& texto, QDateTime& f)
{
    const QString t = texto.trimmed();
    static const char* const formatos[] = {
        "yyyy-MM-dd HH:mm:ss", "yyyy-MM-ddTHH:mm:ss", "yyyy-MM-dd HH:mm", "yyyy-MM-dd",
        "dd/MM/yyyy HH:mm:ss", "d/M/yyyy H:mm:ss",    "dd/MM/yyyy HH:mm", "dd/MM/yyyy",
        "d/M/yyyy",            "dd-MM-yyyy",          "dd-MM-yy",         "HH:mm:ss",
        "H:mm:ss",             "HH:mm",
    };
    // Formats are tried in order and the first valid parse wins, so four-digit years match
    // dd-MM-yyyy before dd-MM-yy; time-only formats put the time on day zero.
    for (const char* formato : formatos) {
        const QString fmt = QString::fromLatin1(formato);
        if (!fmt.contains(QLatin1Char('y'))) {
            const QTime h = QTime::fromString(t, fmt);
            if (h.isValid()) {
                f = ingenua(diaCeroFechas(), h);
                return true;
            }
            continue;
        }
        QDateTime d = QDateTime::fromString(t, fmt);
        if (d.isValid()) {
            if (fmt.endsWith(QLatin1String("-yy")) && d.date().year() < 1930)
                d = d.addYears(100);  // two-digit years: 30..99 are 19xx, 00..29 are 20xx
            f = ingenua(d.date(), d.time());
            return true;
        }
    }
    return false;
}

// Round half to even, as the classic integer conversions do.
double redondeoBanquero(double d)
{
    // Example: 2.5 gives 2 and 3.5 gives 4.
    return std::nearbyint(d);  // default rounding mode is to nearest, ties to even
}

// Whether a whole double fits T. The bounds are compared as -2^n <= r < 2^n:
// both are exact doubles, whereas the maximum of a 64-bit integer is not
// (it rounds up to 2^63, which must overflow, not be cast).
template <typename T>
bool cabeEn(double r)
{
    const double minimo = static_cast<double>(std::numeric_limits<T>::min());
    // For int16_t the bounds are -32768 and 32768, so 32767.5, rounded to 32768, overflows.
    return std::isfinite(r) && r >= minimo && r < -minimo;
}

template <typename T>
T aEntero(double d)
{
    const double r = redondeoBanquero(d);
    if (!cabeEn<T>(r))
        errorDesbordamiento();
    return static_cast<T>(r);
}

QString textoDoble(double d, int precision)
{
    // Zero of either sign prints as "0".
    if (d == 0)
        return QStringLiteral("0");
    QString s = QString::number(d, 'g', precision);
    const QChar decimal = QLocale().decimalPoint().at(0);
    if (decimal != QLatin1Char('.'))
        s.replace(QLatin1Char('.'), decimal);
    return s;
}

QString textoMoneda(int64_t diezMilesimas)
{
    const bool negativo = diezMilesimas < 0;
    // Negating INT64_MIN would overflow, so the magnitude is formed as -(n+1) in signed arithmetic
    // and the 1 added back in unsigned.
    const uint64_t a = negativo ? static_cast<uint64_t>(-(diezMilesimas + 1)) + 1
                                : static_cast<uint64_t>(diezMilesimas);
    QString s = QString::number(a / 10000);
    uint64_t frac = a % 10000;
    // Trailing zeros of the four fraction digits are dropped and a zero fraction prints none:
    // 15000 gives "1" and "5", shown as 1.5 with the locale's point; -12345 gives -1.2345.
    if (frac) {
        QString f = QStringLiteral("%1").arg(frac, 4, 10, QLatin1Char('0'));
        while (f.endsWith(QLatin1Char('0')))
            f.chop(1);
        s += QLocale().decimalPoint() + f;
    }
    return negativo ? QLatin1Char('-') + s : s;
}

}  // namespace

QDate diaCeroFechas()
{
    return QDate(1899, 12, 30);
}

QString textoFecha(const QDateTime& f)
{
    // Midnight prints as a date only; a time on day zero prints as a time only, and day zero at
    // midnight prints as 30/12/1899.
    const bool sinHora = f.time().msecsSinceStartOfDay() == 0;
    if (f.date() == diaCeroFechas() && !sinHora)
        return f.time().toString(QStringLiteral("HH:mm:ss"));
    if (sinHora)
        return f.date().toString(QStringLiteral("dd/MM/yyyy"));
    return f.toString(QStringLiteral("dd/MM/yyyy HH:mm:ss"));
}

// Goes through ingenua so every stored date has the same UTC time spec and dates compare by their
// date and time fields alone.
Variant::Variant(const QDateTime& f) : v_(ingenua(f.date(), f.time())) {}

Variant Variant::nulo()
{
    Variant v;
    v.v_ = Nulo{};
    return v;
}

Variant Variant::moneda(int64_t diezMilesimas)
{
    Variant v;
    v.v_ = Moneda{diezMilesimas};
    return v;
}

Variant Variant::monedaDesdeDoble(double d)
{
    // Example: 1.23456 gives 12345.6, rounded to 12346 ten-thousandths.
    const double x = redondeoBanquero(d * 10000.0);
    if (!cabeEn<int64_t>(x))
        errorDesbordamiento();
    return moneda(static_cast<int64_t>(x));
}

Variant Variant::decimal(const QString& texto)
{
    Variant v;
    // The text is kept as given apart from surrounding blanks; it is only read as a number on
    // conversion, where a non-number raises a type mismatch.
    v.v_ = Decimal{texto.trimmed()};
    return v;
}

Variant::Tipo Variant::tipo() const
{
    // The cast assumes the Tipo enumerators follow the order of the variant's alternatives, as
    // nombreTipo's table does too.
    return static_cast<Tipo>(v_.index());
}

bool Variant::esNumero() const
{
    switch (tipo()) {
    case Tipo::Booleano:
    case Tipo::Entero16:
    case Tipo::Entero32:
    case Tipo::Entero64:
    case Tipo::Simple:
    case Tipo::Doble:
    case Tipo::Moneda:
    case Tipo::Decimal:
        return true;
    default:
        return false;
    }
}

QString Variant::aTexto() const
{
    switch (tipo()) {
    case Tipo::Empty:
        return QString();
    case Tipo::Null:
        errorNull();
    case Tipo::Booleano:
        return std::get<bool>(v_) ? QStringLiteral("Verdadero") : QStringLiteral("Falso");
    case Tipo::Entero16:
        return QString::number(std::get<int16_t>(v_));
    case Tipo::Entero32:
        return QString::number(std::get<int32_t>(v_));
    case Tipo::Entero64:
        return QString::number(std::get<int64_t>(v_));
    case Tipo::Simple:
        return textoDoble(std::get<float>(v_), 7);
    case Tipo::Doble:
        return textoDoble(std::get<double>(v_), 15);
    case Tipo::Moneda:
        return textoMoneda(std::get<Moneda>(v_).diezMilesimas);
    case Tipo::Decimal: {
        QString s = std::get<Decimal>(v_).texto;
        // Trailing zeros are trimmed only after a point: "1.500" gives 1.5 with the locale's point
        // and "2.000" gives 2, while "100" stays.
        if (s.contains(QLatin1Char('.'))) {
            while (s.endsWith(QLatin1Char('0')))
                s.chop(1);
            if (s.endsWith(QLatin1Char('.')))
                s.chop(1);
            s.replace(QLatin1Char('.'), QLocale().decimalPoint());
        }
        return s;
    }
    case Tipo::Fecha:
        return textoFecha(std::get<QDateTime>(v_));
    case Tipo::Texto:
        return std::get<QString>(v_);
    case Tipo::Bytes:
        return QString::fromUtf8(std::get<QByteArray>(v_));
    }
    return QString();
}

QString Variant::aTextoONulo() const
{
    return esNull() ? QString() : aTexto();
}

double Variant::aDoble() const
{
    switch (tipo()) {
    case Tipo::Empty:
        return 0;
    case Tipo::Null:
        errorNull();
    case Tipo::Booleano:
        return std::get<bool>(v_) ? -1 : 0;
    case Tipo::Entero16:
        return std::get<int16_t>(v_);
    case Tipo::Entero32:
        return std::get<int32_t>(v_);
    case Tipo::Entero64:
        return static_cast<double>(std::get<int64_t>(v_));
    case Tipo::Simple:
        return std::get<float>(v_);
    case Tipo::Doble:
        return std::get<double>(v_);
    case Tipo::Moneda:
        return static_cast<double>(std::get<Moneda>(v_).diezMilesimas) / 10000.0;
    case Tipo::Decimal: {
        bool ok = false;
        // Decimal text is parsed with the C locale, so its separator must be a point.
        const double d = QLocale::c().toDouble(std::get<Decimal>(v_).texto, &ok);
        if (!ok || !std::isfinite(d))
            errorTipos();
        return d;
    }
    case Tipo::Fecha:
        return serialDeFecha(std::get<QDateTime>(v_));
    case Tipo::Texto: {
        double d = 0;
        // Text goes through leeNumero, accepting either separator and &H hex; anything else is a
        // type mismatch.
        if (!leeNumero(std::get<QString>(v_), d))
            errorTipos();
        return d;
    }
    case Tipo::Bytes:
        errorTipos();
    }
    return 0;
}

bool Variant::aBooleano() const
{
    if (tipo() == Tipo::Booleano)
        return std::get<bool>(v_);
    if (tipo() == Tipo::Texto) {
        const QString t = std::get<QString>(v_).trimmed();
        if (t.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0 ||
            t.compare(QLatin1String("verdadero"), Qt::CaseInsensitive) == 0)
            return true;
        if (t.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0 ||
            t.compare(QLatin1String("falso"), Qt::CaseInsensitive) == 0)
            return false;
    }
    // Other text, and every other type, is true when it reads as a non-zero number; text like
    // "yes" raises a type mismatch and Null raises through aDoble.
    return aDoble() != 0;
}

int16_t Variant::aEntero16() const
{
    if (tipo() == Tipo::Entero16)
        return std::get<int16_t>(v_);
    // Other types pass through a double with half-to-even rounding: text "2.5" gives 2, and
    // 32767.5 overflows.
    return aEntero<int16_t>(aDoble());
}

int32_t Variant::aEntero32() const
{
    switch (tipo()) {
    case Tipo::Entero16:
        return std::get<int16_t>(v_);
    case Tipo::Entero32:
        return std::get<int32_t>(v_);
    case Tipo::Entero64: {
        const int64_t n = std::get<int64_t>(v_);
        // A 64-bit value is range-checked directly, without passing through a double.
        if (n < std::numeric_limits<int32_t>::min() || n > std::numeric_limits<int32_t>::max())
            errorDesbordamiento();
        return static_cast<int32_t>(n);
    }
    default:
        return aEntero<int32_t>(aDoble());
    }
}

int64_t Variant::aEntero64() const
{
    switch (tipo()) {
    case Tipo::Entero16:
        return std::get<int16_t>(v_);
    case Tipo::Entero32:
        return std::get<int32_t>(v_);
    case Tipo::Entero64:
        return std::get<int64_t>(v_);
    case Tipo::Decimal: {
        // Exact for whole decimals beyond the 53 bits of a double.
        const QString& t = std::get<Decimal>(v_).texto;
        // Text like "9007199254740993" parses exactly; with a point, or when toLongLong fails, the
        // double path is used.
        if (!t.contains(QLatin1Char('.'))) {
            bool ok = false;
            const qlonglong n = t.toLongLong(&ok);
            if (ok)
                return n;
        }
        return aEntero<int64_t>(aDoble());
    }
    default:
        return aEntero<int64_t>(aDoble());
    }
}

int64_t Variant::aMonedaDiezMilesimas() const
{
    if (tipo() == Tipo::Moneda)
        return std::get<Moneda>(v_).diezMilesimas;
    // Non-currency values pass through a double and round to whole ten-thousandths, overflowing as
    // monedaDesdeDoble does.
    return monedaDesdeDoble(aDoble()).aMonedaDiezMilesimas();
}

QDateTime Variant::aFecha() const
{
    switch (tipo()) {
    case Tipo::Fecha:
        return std::get<QDateTime>(v_);
    case Tipo::Null:
        errorNull();
    case Tipo::Texto: {
        QDateTime f;
        // Text must match one of leeFecha's formats; numeric text such as "2.5" is a type
        // mismatch, not a serial.
        if (leeFecha(std::get<QString>(v_), f))
            return f;
        errorTipos();
    }
    case Tipo::Bytes:
        errorTipos();
    default:
        // Numbers are read as serial days: Empty gives day zero at midnight and True, read as -1,
        // gives 29/12/1899.
        return fechaDeSerial(aDoble());
    }
}

QByteArray Variant::aBytes() const
{
    switch (tipo()) {
    case Tipo::Bytes:
        return std::get<QByteArray>(v_);
    case Tipo::Empty:
        return QByteArray();
    case Tipo::Null:
        errorNull();
    default:
        // Other values go through their text as UTF-8, so a true Booleano becomes the bytes of
        // "Verdadero".
        return aTexto().toUtf8();
    }
}

bool Variant::operator==(const Variant& o) const
{
    // Values of the same type compare directly, so two Doble NaNs differ and text compares
    // case-sensitively.
    if (tipo() == o.tipo())
        return v_ == o.v_;
    // Numbers of different widths compare by value, as the classic "=" does.
    // A decimal whose text reads as no number equals no number: comparing
    // never raises.
    if (esNumero() && o.esNumero() && tipo() != Tipo::Booleano && o.tipo() != Tipo::Booleano) {
        try {
            return aDoble() == o.aDoble();
        } catch (const Error&) {
            return false;
        }
    }
    return false;
}

QString Variant::nombreTipo() const
{
    static const char* const nombres[] = {"Empty",  "Null",     "Boolean", "Integer", "Long",
                                          "LongLong", "Single", "Double",  "Currency", "Decimal",
                                          "Date",   "String",   "Byte()"};
    // The thirteen names must follow the variant's alternative order.
    return QString::fromLatin1(nombres[v_.index()]);
}

}  // namespace plataforma
