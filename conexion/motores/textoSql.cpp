/*
 * Builds the SQL text pieces that every engine writes alike: quote doubling, Split- and Trim-style
 * helpers, decimal and currency text with "." as the separator, and chains of INNER JOINs. `une`
 * writes "t a INNER JOIN x ON a.c=x.c ..." chains. `desarmaJoin` takes exactly that shape apart
 * into alias, joined tables and ON conditions, and refuses any other. The public members in
 * `motores` build on the helpers in `detalle`, and `escapaLiteral` is the quote-doubling step they
 * share.
 */
#include "motores/textoSql.h"

#include <plataforma/error.h>

namespace motores {

using plataforma::Variant;

namespace detalle {

QString escapaLiteral(const QString& texto)
{
    // Works on a copy, since QString::replace changes the string it is called on; "it's" becomes
    // "it''s".
    QString r = texto;
    return r.replace(QLatin1Char('\''), QLatin1String("''"));
}

QString literalFiltro(const QString& texto)
{
    return QLatin1Char('\'') + escapaLiteral(texto) + QLatin1Char('\'');
}

QStringList divide(const QString& s, QChar separador)
{
    if (s.isEmpty())
        return {};
    // KeepEmptyParts gives the classic Split behaviour: "a,,b" gives three parts, and the middle
    // one is empty.
    return s.split(separador, Qt::KeepEmptyParts);
}

QString recorta(const QString& s)
{
    // Only the space character is trimmed, unlike QString::trimmed, which would also drop tabs and
    // line breaks. An all-blank text ends with i == j and gives an empty string.
    qsizetype i = 0, j = s.size();
    while (i < j && s.at(i) == QLatin1Char(' '))
        ++i;
    while (j > i && s.at(j - 1) == QLatin1Char(' '))
        --j;
    return s.mid(i, j - i);
}

QString alias(const QString& expresionTabla)
{
    // "tB b" gives "b". "tB" and "tB AS b" (three words) both give the first word, "tB". An empty
    // expression gives no words and so an empty alias.
    const QStringList palabras = divide(expresionTabla, QLatin1Char(' '));
    if (palabras.size() == 2)
        return palabras.at(1);
    return palabras.isEmpty() ? QString() : palabras.at(0);
}

void errorArgumento()
{
    throw plataforma::Error(plataforma::errores::argumentoNoValido, QString(),
                            QStringLiteral("Llamada a procedimiento o argumento no válidos"));
}

QStringList partesNivelSuperior(const QString& s, QChar separador)
{
    QStringList partes;
    QString actual;
    int nivel = 0;
    bool enComillas = false;
    // Parenthesis depth and quote state keep separators inside "f(a,b)" or 'x,y' in the current
    // part, so "a,f(b,c),'d,e'" split at "," gives "a", "f(b,c)" and "'d,e'". The separators
    // themselves are dropped, and an empty text still yields one empty part.
    for (const QChar ch : s) {
        if (enComillas) {
            if (ch == QLatin1Char('\''))
                enComillas = false;  // a doubled quote closes and reopens: same result
        } else if (ch == QLatin1Char('\'')) {
            enComillas = true;
        } else if (ch == QLatin1Char('(')) {
            ++nivel;
        } else if (ch == QLatin1Char(')')) {
            --nivel;
        } else if (ch == separador && nivel == 0) {
            partes << actual;
            actual.clear();
            continue;
        }
        actual += ch;
    }
    partes << actual;
    return partes;
}

namespace {

// Position of `palabra` (case-insensitive, as a whole word between blanks).
qsizetype busca(const QString& s, const QString& palabra, qsizetype desde = 0)
{
    // The word needs a blank on each side, so a word at the very start or end of `s` is not found.
    return s.indexOf(QLatin1Char(' ') + palabra + QLatin1Char(' '), desde, Qt::CaseInsensitive);
}

}  // namespace

JoinDesarmado desarmaJoin(const QString& tabla, const QString& join)
{
    JoinDesarmado r;
    // simplified() collapses whitespace runs to single blanks, so the blank-delimited searches
    // below also match words split by tabs or double spaces.
    const QString unido = join.simplified();
    if (unido.startsWith(QLatin1Char('(')))
        return r;  // nested joins
    // Any outer, cross or natural join leaves `valida` false.
    for (const char* otra : {"LEFT", "RIGHT", "FULL", "CROSS", "OUTER", "NATURAL"})
        if (busca(unido, QLatin1String(otra)) >= 0)
            return r;

    const QString separador = QStringLiteral(" INNER JOIN ");
    QStringList trozos;
    qsizetype desde = 0;
    // Splits at each case-insensitive " INNER JOIN ": "t a INNER JOIN tB b ON a.x=b.x" gives "t a"
    // and "tB b ON a.x=b.x".
    for (;;) {
        const qsizetype p = unido.indexOf(separador, desde, Qt::CaseInsensitive);
        if (p < 0) {
            trozos << unido.mid(desde);
            break;
        }
        trozos << unido.mid(desde, p - desde);
        desde = p + separador.size();
    }
    if (trozos.size() < 2)
        return r;

    const QStringList principal = trozos.at(0).split(QLatin1Char(' '));
    const QString nombreTabla = tabla.simplified().section(QLatin1Char(' '), 0, 0);
    // The first piece must start with the updated table's name (the first word of `tabla`), or the
    // join is not about that table.
    if (principal.at(0).compare(nombreTabla, Qt::CaseInsensitive) != 0)
        return r;
    if (principal.size() == 1)
        r.alias = principal.at(0);
    else if (principal.size() == 2)
        r.alias = principal.at(1);
    else if (principal.size() == 3 && principal.at(1).compare(QLatin1String("AS"), Qt::CaseInsensitive) == 0)
        r.alias = principal.at(2);
    else
        return r;

    for (qsizetype i = 1; i < trozos.size(); ++i) {
        // `on` points at the blank before "ON", so on + 4 skips " ON ". "tB b ON a.x=b.x" gives
        // the table "tB b" and the condition "a.x=b.x". A piece that still holds a JOIN word is
        // refused.
        const qsizetype on = busca(trozos.at(i), QStringLiteral("ON"));
        if (on < 0 || busca(trozos.at(i), QStringLiteral("JOIN")) >= 0)
            return r;
        r.tablas << trozos.at(i).left(on);
        r.condiciones << trozos.at(i).mid(on + 4);
    }
    r.valida = true;
    return r;
}

}  // namespace detalle

QString aplana(const QString& s)
{
    return detalle::recorta(detalle::escapaLiteral(s));
}

QString como(const Variant& v)
{
    // Trimmed before escaping. Each "*" then becomes "%", so "ab*" becomes the LIKE pattern "ab%".
    QString r = detalle::escapaLiteral(detalle::recorta(v.aTexto()));
    r.replace(QLatin1Char('*'), QLatin1Char('%'));
    return r;
}

QString dbl(double d)
{
    // Zero, including negative zero, is written "0".
    if (d == 0)
        return QStringLiteral("0");
    // Fifteen significant digits and the exponent written "1E+15", "1E-05",
    // as the workstation writes a double; never a grouping separator.
    QString s = QString::number(d, 'g', 15);
    s.replace(QLatin1Char('e'), QLatin1Char('E'));
    // Any "," becomes ".", so only "." ever reaches the SQL as a decimal separator.
    s.replace(QLatin1Char(','), QLatin1Char('.'));
    return s;
}

QString numero(const Variant& v)
{
    return dbl(v.aDoble());
}

QString cur(const Variant& v)
{
    const int64_t n = v.aMonedaDiezMilesimas();
    const bool negativo = n < 0;
    // The magnitude is computed without negating `n` itself: even for the smallest int64 value,
    // -(n + 1) fits, and the unsigned +1 completes it.
    const uint64_t a = negativo ? static_cast<uint64_t>(-(n + 1)) + 1 : static_cast<uint64_t>(n);
    QString s = QString::number(a / 10000);
    if (const uint64_t fraccion = a % 10000) {
        // The fraction is padded to four digits, and then trailing zeros are cut. -12345 gives
        // "-1.2345", 15000 gives "1.5", and 20000 gives "2" with no point.
        QString f = QStringLiteral("%1").arg(fraccion, 4, 10, QLatin1Char('0'));
        while (f.endsWith(QLatin1Char('0')))
            f.chop(1);
        s += QLatin1Char('.') + f;
    }
    return negativo ? QLatin1Char('-') + s : s;
}

QDateTime fechaV(const QDateTime& d)
{
    QDateTime r = d;
    // Keeps the date of `d` and sets its clock to 00:00:00.
    r.setTime(QTime(0, 0));
    return r;
}

QString une(const QString& tabla, const QString& lista)
{
    // The main alias is taken once from `tabla`. Every ON compares it with the joined table's own
    // alias.
    const QString aliasPrincipal = detalle::alias(tabla);
    QString r = tabla;
    // An empty `lista` returns `tabla` unchanged. Parts after the second ";" are ignored.
    for (const QString& item : detalle::divide(lista, QLatin1Char(','))) {
        const QStringList partes = detalle::divide(item, QLatin1Char(';'));
        if (partes.size() < 2)
            throw plataforma::Error(plataforma::errores::indiceFueraDeRango, QString(),
                                    QStringLiteral("Subíndice fuera del intervalo"));
        const QString& tablaUnida = partes.at(0);
        const QString& columna = partes.at(1);
        // une("tA a", "tB b;codX,tC;codY") gives "tA a INNER JOIN tB b ON a.codX=b.codX INNER JOIN
        // tC ON a.codY=tC.codY".
        r += QStringLiteral(" INNER JOIN ") + tablaUnida + QStringLiteral(" ON ") + aliasPrincipal +
             QLatin1Char('.') + columna + QLatin1Char('=') + detalle::alias(tablaUnida) +
             QLatin1Char('.') + columna;
    }
    return r;
}

}  // namespace motores
