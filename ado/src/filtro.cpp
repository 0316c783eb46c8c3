/*
 * Parses a recordset filter, made of field comparisons joined by AND and OR with parentheses, into
 * a tree, then tests rows against it. Analizador is a recursive-descent parser that moves a cursor
 * i_ over the text and resolves field names to column indexes at parse time, so evaluation works
 * on indexes only. OR binds looser than AND. Literals are quoted text, #dates#, numbers or NULL.
 * Each comparison chooses date, numeric or text comparison from the literal and the cell's type,
 * and comodinCoincide matches LIKE patterns.
 */
#include "filtro.h"

#include <QDateTime>
#include <QTimeZone>

#include <cmath>

namespace ado::detalle {

namespace {

// Every parse error is an argument error that quotes the whole filter text along with a detail.
Error malFormado(const QString& texto, const QString& detalle)
{
    return Error(errores::argumentoNoValido, QStringLiteral("ADO"),
                 QStringLiteral("Filtro no válido (%1): \"%2\".").arg(detalle, texto));
}

enum class Op { Igual, Distinto, Menor, Mayor, MenorIgual, MayorIgual, Como };

// texto keeps the raw text for text, date and number literals; numero is set only for numbers and
// fecha only for dates.
struct Literal {
    enum class Clase { Texto, Numero, Fecha, Nulo } clase;
    QString texto;
    double numero = 0;
    QDateTime fecha;
};

// Formats are tried in order and the first valid one wins, so "3/4/2020" matches M/d/yyyy and
// reads as March 4. An unparsable string returns an invalid QDateTime.
QDateTime leeFecha(const QString& t)
{
    const QString s = t.trimmed();
    // ISO first, then the month-first form the classic grammar uses.
    static const char* formatos[] = {"yyyy-MM-dd HH:mm:ss", "yyyy-MM-dd HH:mm", "yyyy-MM-dd",
                                     "yyyy/MM/dd HH:mm:ss", "yyyy/MM/dd",
                                     "M/d/yyyy H:mm:ss",    "M/d/yyyy H:mm",    "M/d/yyyy"};
    for (const char* f : formatos) {
        QDateTime d = QDateTime::fromString(s, QLatin1String(f));
        if (d.isValid()) {
            // Marked UTC so that comparisons do not depend on the local time zone.
            d.setTimeSpec(Qt::UTC);
            return d;
        }
    }
    return {};
}

}  // namespace

// A chain of ANDs (or of ORs) is one node with every operand as a child, so
// that a chain of any length is evaluated, and freed, at one level of the
// stack; only parentheses nest, and their depth is bounded by the parser.
struct Filtro::Nodo {
    enum class Clase { Y, O, Comparacion } clase = Clase::Comparacion;
    std::vector<std::unique_ptr<Nodo>> hijos;
    // Index into the row, set by campo during parsing.
    int columna = -1;
    Op op = Op::Igual;
    Literal valor;

    bool evalua(const std::vector<Variant>& fila) const
    {
        if (clase == Clase::Y) {
            for (const auto& h : hijos)
                if (!h->evalua(fila)) return false;
            return true;
        }
        if (clase == Clase::O) {
            for (const auto& h : hijos)
                if (h->evalua(fila)) return true;
            return false;
        }
        // The index is not checked against the row; it was resolved against the parse-time
        // columns, so rows must have that layout.
        const Variant& v = fila[size_t(columna)];
        // Null and Empty both count as null.
        const bool nulo = v.esNull() || v.esEmpty();
        if (valor.clase == Literal::Clase::Nulo) {
            // = NULL and <> NULL test nullness; any other operator with NULL never matches.
            if (op == Op::Igual) return nulo;
            if (op == Op::Distinto) return !nulo;
            return false;
        }
        // A null cell matches no comparison with a non-null value, not even <>.
        if (nulo) return false;
        int c = 0;  // -1, 0, 1
        try {
            if (op == Op::Como) {
                return comodinCoincide(v.aTexto(), valor.texto);
            } else if (valor.clase == Literal::Clase::Fecha || v.esFecha()) {
                const QDateTime a = v.aFecha();
                const QDateTime b = valor.clase == Literal::Clase::Fecha ? valor.fecha : leeFecha(valor.texto);
                if (!b.isValid()) return false;
                c = a < b ? -1 : (a == b ? 0 : 1);
            } else if (v.esNumero() || v.tipo() == Variant::Tipo::Booleano) {
                double b = valor.numero;
                if (valor.clase == Literal::Clase::Texto) {
                    bool ok = false;
                    b = valor.texto.trimmed().toDouble(&ok);
                    // A text literal that does not read as a number falls back to case-insensitive
                    // text comparison: cell 5 against 'abc' compares "5" with "abc".
                    if (!ok || std::isnan(b)) {  // 'nan' is a word: compared as text
                        const int t = v.aTexto().compare(valor.texto, Qt::CaseInsensitive);
                        c = t < 0 ? -1 : (t > 0 ? 1 : 0);
                        goto compara;
                    }
                }
                const double a = v.aDoble();
                c = a < b ? -1 : (a > b ? 1 : 0);
            } else {
                // A number compares as a number with a text that reads as
                // one, and as its written text otherwise.
                const QString& b = valor.texto;
                // A text cell holding "10" against the number 9 compares 10 > 9 numerically, where
                // text comparison would put "10" before "9".
                if (valor.clase == Literal::Clase::Numero) {
                    bool ok = false;
                    const double a = v.aTexto().trimmed().toDouble(&ok);
                    if (ok && !std::isnan(a)) {
                        c = a < valor.numero ? -1 : (a > valor.numero ? 1 : 0);
                        goto compara;
                    }
                }
                const int t = v.aTexto().compare(b, Qt::CaseInsensitive);
                c = t < 0 ? -1 : (t > 0 ? 1 : 0);
            }
        } catch (const plataforma::Error&) {
            return false;  // a value that does not convert matches nothing
        }
    // Each branch joins here with c set to -1, 0 or 1.
    compara:
        switch (op) {
        case Op::Igual: return c == 0;
        case Op::Distinto: return c != 0;
        case Op::Menor: return c < 0;
        case Op::Mayor: return c > 0;
        case Op::MenorIgual: return c <= 0;
        case Op::MayorIgual: return c >= 0;
        case Op::Como: return false;
        }
        return false;
    }
};

namespace {

class Analizador {
public:
    Analizador(const QString& t, const std::vector<Columna>& cols) : t_(t), cols_(cols) {}

    // Parses the whole text, and any non-blank remainder is an error: in "a = 1 b" it is reported
    // at b's 1-based position.
    std::unique_ptr<Filtro::Nodo> todo()
    {
        auto n = o();
        blancos();
        if (i_ < t_.size()) throw malFormado(t_, QStringLiteral("sobra texto en la posición %1").arg(i_ + 1));
        return n;
    }

private:
    void blancos()
    {
        while (i_ < t_.size() && t_[i_].isSpace()) ++i_;
    }
    // Matches a keyword case-insensitively, and only when no letter, digit or underscore follows,
    // so "ORDEN" is not read as OR.
    bool palabra(const char* p)
    {
        blancos();
        const QLatin1String w(p);
        if (t_.mid(i_, w.size()).compare(w, Qt::CaseInsensitive) != 0) return false;
        const qsizetype fin = i_ + w.size();
        if (fin < t_.size() && (t_[fin].isLetterOrNumber() || t_[fin] == '_')) return false;
        i_ = fin;
        return true;
    }
    // operando { palabra operando }, as one node; a single operand stands alone.
    template <typename Operando>
    std::unique_ptr<Filtro::Nodo> cadena(const char* enlace, Filtro::Nodo::Clase clase, Operando operando)
    {
        // With no connector after it, the first operand is returned alone, without a wrapper node;
        // otherwise the chain's operands all become children of one node.
        auto primero = (this->*operando)();
        if (!palabra(enlace)) return primero;
        auto n = std::make_unique<Filtro::Nodo>();
        n->clase = clase;
        n->hijos.push_back(std::move(primero));
        do
            n->hijos.push_back((this->*operando)());
        while (palabra(enlace));
        return n;
    }
    // OR chains are built from AND chains, so AND binds tighter: "a=1 OR b=2 AND c=3" becomes
    // O[a=1, Y[b=2, c=3]].
    std::unique_ptr<Filtro::Nodo> o() { return cadena("OR", Filtro::Nodo::Clase::O, &Analizador::y); }
    std::unique_ptr<Filtro::Nodo> y() { return cadena("AND", Filtro::Nodo::Clase::Y, &Analizador::termino); }
    std::unique_ptr<Filtro::Nodo> termino()
    {
        blancos();
        if (i_ >= t_.size()) throw malFormado(t_, QStringLiteral("falta una condición al final"));
        if (t_[i_] == '(') {
            // The depth limit bounds the recursion; the counter is decremented only on success,
            // since any error ends the parse.
            if (++profundidad_ > kProfundidadMaxima)
                throw malFormado(t_, QStringLiteral("más de %1 paréntesis anidados").arg(kProfundidadMaxima));
            ++i_;
            auto n = o();
            blancos();
            if (i_ >= t_.size() || t_[i_] != ')') throw malFormado(t_, QStringLiteral("falta cerrar un paréntesis"));
            ++i_;
            --profundidad_;
            return n;
        }
        auto n = std::make_unique<Filtro::Nodo>();
        n->columna = campo();
        n->op = operador();
        n->valor = valor();
        // LIKE takes only a quoted text.
        if (n->op == Op::Como && n->valor.clase != Literal::Clase::Texto)
            throw malFormado(t_, QStringLiteral("LIKE necesita un texto entre comillas"));
        return n;
    }
    int campo()
    {
        blancos();
        QString nombre;
        // Bracketed names may contain spaces or any character other than ']'; there is no escape
        // for ']'.
        if (t_[i_] == '[') {
            const qsizetype fin = t_.indexOf(']', i_);
            if (fin < 0) throw malFormado(t_, QStringLiteral("falta cerrar el corchete de un campo"));
            nombre = t_.mid(i_ + 1, fin - i_ - 1);
            i_ = fin + 1;
        } else {
            const qsizetype ini = i_;
            while (i_ < t_.size() && (t_[i_].isLetterOrNumber() || t_[i_] == '_' || t_[i_] == '.')) ++i_;
            nombre = t_.mid(ini, i_ - ini);
        }
        if (nombre.isEmpty())
            throw malFormado(t_, QStringLiteral("se esperaba un nombre de campo en la posición %1").arg(i_ + 1));
        // The first case-insensitive match wins.
        for (size_t k = 0; k < cols_.size(); ++k)
            if (cols_[k].nombre.compare(nombre, Qt::CaseInsensitive) == 0) return int(k);
        throw malFormado(t_, QStringLiteral("no existe el campo '%1'").arg(nombre));
    }
    Op operador()
    {
        blancos();
        auto es = [&](const char* s) {
            const QLatin1String w(s);
            if (t_.mid(i_, w.size()) == w) { i_ += w.size(); return true; }
            return false;
        };
        // Two-character operators are tried first, so "<=" is not read as "<" followed by "=".
        if (es("<=")) return Op::MenorIgual;
        if (es(">=")) return Op::MayorIgual;
        if (es("<>")) return Op::Distinto;
        if (es("=")) return Op::Igual;
        if (es("<")) return Op::Menor;
        if (es(">")) return Op::Mayor;
        // Symbols must match exactly, while LIKE is matched as a case-insensitive keyword.
        if (palabra("LIKE")) return Op::Como;
        throw malFormado(t_, QStringLiteral("se esperaba un operador (=, <>, <, >, <=, >=, LIKE) en la posición %1")
                                 .arg(i_ + 1));
    }
    Literal valor()
    {
        blancos();
        Literal l;
        if (i_ >= t_.size()) throw malFormado(t_, QStringLiteral("falta el valor de la última condición"));
        const QChar c = t_[i_];
        if (c == '\'') {
            ++i_;
            for (;;) {
                if (i_ >= t_.size()) throw malFormado(t_, QStringLiteral("falta cerrar una comilla"));
                if (t_[i_] == '\'') {
                    // A doubled quote is an escaped quote: 'O''Brien' reads as O'Brien.
                    if (i_ + 1 < t_.size() && t_[i_ + 1] == '\'') { l.texto += '\''; i_ += 2; continue; }
                    ++i_;
                    break;
                }
                l.texto += t_[i_++];
            }
            l.clase = Literal::Clase::Texto;
            return l;
        }
        if (c == '#') {
            // A date ends at the next '#', with no escape.
            const qsizetype fin = t_.indexOf('#', i_ + 1);
            if (fin < 0) throw malFormado(t_, QStringLiteral("falta cerrar una fecha con #"));
            l.texto = t_.mid(i_ + 1, fin - i_ - 1);
            l.fecha = leeFecha(l.texto);
            if (!l.fecha.isValid()) throw malFormado(t_, QStringLiteral("fecha no válida #%1#").arg(l.texto));
            i_ = fin + 1;
            l.clase = Literal::Clase::Fecha;
            return l;
        }
        if (palabra("NULL")) {
            l.clase = Literal::Clase::Nulo;
            return l;
        }
        const qsizetype ini = i_;
        if (t_[i_] == '-' || t_[i_] == '+') ++i_;
        while (i_ < t_.size() && (t_[i_].isDigit() || t_[i_] == '.' || t_[i_] == 'e' || t_[i_] == 'E')) ++i_;
        l.texto = t_.mid(ini, i_ - ini);
        bool ok = false;
        l.numero = l.texto.toDouble(&ok);
        // The empty check catches a bare word such as abc, where nothing is scanned.
        if (!ok || l.texto.isEmpty())
            throw malFormado(t_, QStringLiteral("valor no válido en la posición %1").arg(ini + 1));
        l.clase = Literal::Clase::Numero;
        return l;
    }

    // The text and columns are held by reference; the parser is a temporary inside Filtro's
    // constructor, so both outlive it.
    const QString& t_;
    const std::vector<Columna>& cols_;
    qsizetype i_ = 0;
    int profundidad_ = 0;
};

}  // namespace

// Parsing happens at construction, so a bad filter throws here and every constructed Filtro has a
// root.
Filtro::Filtro(const QString& texto, const std::vector<Columna>& columnas)
    : raiz_(Analizador(texto, columnas).todo())
{
}
Filtro::~Filtro() = default;

// The row must have the column layout the filter was parsed against.
bool Filtro::cumple(const std::vector<Variant>& fila) const { return raiz_->evalua(fila); }

// LIKE match: '*' or '%' matches any run, including an empty one, other characters compare
// case-folded, and the whole text must match.
bool comodinCoincide(const QString& texto, const QString& patron)
{
    // Iterative wildcard match with backtracking to the last '*'.
    qsizetype t = 0, p = 0, estrella = -1, marca = 0;
    while (t < texto.size()) {
        if (p < patron.size() && (patron[p] == '*' || patron[p] == '%')) {
            estrella = p++;
            marca = t;
        } else if (p < patron.size() && patron[p].toCaseFolded() == texto[t].toCaseFolded()) {
            ++p;
            ++t;
        } else if (estrella >= 0) {
            p = estrella + 1;
            t = ++marca;
        } else {
            return false;
        }
    }
    while (p < patron.size() && (patron[p] == '*' || patron[p] == '%')) ++p;
    return p == patron.size();
}

}  // namespace ado::detalle
