#pragma once
// A value of the kind the system passes around: a field value, a parameter,
// a length that may be twips or "mm" text. Empty ("never set") and Null
// ("no value", as a database gives it) are distinct states, because callers
// test them differently: an empty parameter reads as "", a null field does not.

#include <plataforma/plataforma_export.h>

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <cstdint>
#include <variant>

namespace plataforma {

class PLATAFORMA_EXPORT Variant {
public:
    enum class Tipo {
        Empty,     // never assigned
        Null,      // no value
        Booleano,
        Entero16,
        Entero32,
        Entero64,
        Simple,    // single precision
        Doble,
        Moneda,    // fixed point, four decimals (stored in ten-thousandths)
        Decimal,   // exact decimal as text ("-123.4500"), as a NUMERIC column gives it
        Fecha,     // date and time without time zone
        Texto,
        Bytes,
    };

    Variant() = default;
    Variant(bool b) : v_(b) {}
    Variant(int16_t n) : v_(n) {}
    Variant(int32_t n) : v_(n) {}
    Variant(int64_t n) : v_(n) {}
    Variant(float f) : v_(f) {}
    Variant(double d) : v_(d) {}
    Variant(const QString& s) : v_(s) {}
    Variant(const char* s) : v_(QString::fromUtf8(s)) {}
    Variant(const QByteArray& b) : v_(b) {}
    Variant(const QDateTime& f);
    Variant(const QDate& f) : Variant(QDateTime(f, QTime(0, 0))) {}

    static Variant nulo();
    static Variant moneda(int64_t diezMilesimas);
    static Variant monedaDesdeDoble(double d);
    static Variant decimal(const QString& texto);

    Tipo tipo() const;
    bool esEmpty() const { return tipo() == Tipo::Empty; }
    bool esNull() const { return tipo() == Tipo::Null; }
    bool esNumero() const;
    bool esTexto() const { return tipo() == Tipo::Texto; }
    bool esFecha() const { return tipo() == Tipo::Fecha; }
    bool esBytes() const { return tipo() == Tipo::Bytes; }

    // Conversions by the classic rules. Empty converts to 0, "" or false;
    // Null to anything but text is an error 94 ("Uso no válido de Null").
    // Text converts to a number when it reads as one ("." or "," as decimal
    // separator); otherwise error 13 ("No coinciden los tipos").
    QString aTexto() const;       // Null -> error 94
    QString aTextoONulo() const;  // Null -> "" (the usual `campo & ""` idiom)
    bool aBooleano() const;
    int16_t aEntero16() const;    // rounds half to even; out of range -> error 6
    int32_t aEntero32() const;    // likewise
    int64_t aEntero64() const;
    double aDoble() const;
    int64_t aMonedaDiezMilesimas() const;
    QDateTime aFecha() const;     // naive date and time (Qt::UTC carries "no zone")
    QByteArray aBytes() const;    // text gives its UTF-8 bytes

    bool operator==(const Variant& o) const;
    bool operator!=(const Variant& o) const { return !(*this == o); }

    // Name of the type as the classic TypeName gives it ("Empty", "Null",
    // "Long", "String", ...), for messages and tests.
    QString nombreTipo() const;

private:
    struct Nulo {
        bool operator==(const Nulo&) const { return true; }
    };
    struct Moneda {
        int64_t diezMilesimas;
        bool operator==(const Moneda& o) const { return diezMilesimas == o.diezMilesimas; }
    };
    struct Decimal {
        QString texto;
        bool operator==(const Decimal& o) const { return texto == o.texto; }
    };
    std::variant<std::monostate, Nulo, bool, int16_t, int32_t, int64_t, float, double, Moneda,
                 Decimal, QDateTime, QString, QByteArray>
        v_;
};

// Text of a date by the classic Spanish short form: "dd/mm/yyyy", plus
// " hh:nn:ss" when it has a time; a time alone on day zero (1899-12-30)
// gives just "hh:nn:ss".
PLATAFORMA_EXPORT QString textoFecha(const QDateTime& f);

// Day zero of the classic date serial (30 December 1899).
PLATAFORMA_EXPORT QDate diaCeroFechas();

}  // namespace plataforma
