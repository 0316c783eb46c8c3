#pragma once
// Pieces of SQL text that are the same on every engine: text made safe
// inside quotes, numbers with "." as the decimal separator whatever the
// workstation's format, join chains. aConexion's members of the same names
// hand on to these.

#include <plataforma/variant.h>

#include <QDateTime>
#include <QString>
#include <QStringList>

namespace motores {

// Quotes doubled, then blanks trimmed at both ends; no quotes added. For
// callers that write their own SQL; the system's members place text inside
// quotes with their engine's `Motor::literal`, which trims nothing.
QString aplana(const QString& s);
// The value as text, blanks trimmed, quotes doubled, "*" wildcards as "%".
QString como(const plataforma::Variant& v);
// Shortest decimal text of the value as a double ("1.5", "1E+15"); a value
// that is not a number raises the conversion error (13, or 94 for Null).
QString numero(const plataforma::Variant& v);
QString dbl(double d);
// A currency (four decimals); other numbers are converted to one first.
QString cur(const plataforma::Variant& v);
// The date part of `d` at 00:00:00 (a value, not SQL text).
QDateTime fechaV(const QDateTime& d);

// FROM-clause text: `tabla` ("tA" or "tA a") followed by one INNER JOIN per
// item of `lista` ("tB b;codX,tC;codY"), each comparing the main table's
// column with the same-named column of the joined table. An item without
// ";" is error 9.
QString une(const QString& tabla, const QString& lista);

namespace detalle {

// The inside of a string literal: every quote doubled. The one place that
// knows how; Motor::literal, aplana, como and the Filter literals use it.
QString escapaLiteral(const QString& texto);
// A text as a literal of the recordset Filter grammar ('text', quotes
// doubled), which is not SQL and the same for every engine.
QString literalFiltro(const QString& texto);

// Splits as the classic Split does: at every separator, empty parts kept;
// an empty text gives no parts at all.
QStringList divide(const QString& s, QChar separador);
// Blanks (spaces only) trimmed at both ends, as the classic Trim does.
QString recorta(const QString& s);
// Alias of a table expression: the second word of exactly two, else the first.
QString alias(const QString& expresionTabla);
[[noreturn]] void errorArgumento();
// `forma` applied to every item of a comma-separated list, joined by
// `separador`; an empty list is error 5.
template <typename F>
QString concatenaLista(const QString& lista, F forma, const QString& separador)
{
    const QStringList items = divide(lista, QLatin1Char(','));
    if (items.isEmpty())
        errorArgumento();
    QStringList partes;
    for (const QString& item : items)
        partes << forma(item);
    return partes.join(separador);
}

// The main table of a join expression written as "t [alias] INNER JOIN x
// ON c INNER JOIN ..." (as `une` writes it), taken apart for engines whose
// UPDATE cannot repeat the updated table. `valida` is false for any other
// shape (other joins, parentheses, a first table other than `tabla`).
struct JoinDesarmado {
    bool valida = false;
    QString alias;           // alias of the updated table in the join ("a", or the table name)
    QStringList tablas;      // joined tables, as written ("tB b")
    QStringList condiciones; // their ON conditions
};
JoinDesarmado desarmaJoin(const QString& tabla, const QString& join);

// Items of a list at its top level (not inside parentheses or quotes).
QStringList partesNivelSuperior(const QString& s, QChar separador);

}  // namespace detalle

}  // namespace motores
