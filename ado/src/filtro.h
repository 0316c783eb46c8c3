#pragma once
// The classic Filter grammar, over the rows a client cursor holds:
//
//   filtro    := o
//   o         := y { OR y }
//   y         := término { AND término }
//   término   := '(' o ')' | campo operador valor
//   campo     := name | [name with blanks]
//   operador  := = | <> | < | > | <= | >= | LIKE
//   valor     := 'text' (quotes doubled) | number | #date# | NULL
//
// LIKE takes * or % as "any characters". Text compares without case. A
// comparison with a Null field is false, except "= NULL" / "<> NULL".
//
// Parentheses nest at most kProfundidadMaxima deep (deeper is a malformed
// filter), which bounds the stack the parser and the evaluation use; chains
// of AND and OR have no length limit.

#include "proveedor.h"

#include <memory>

namespace ado::detalle {

inline constexpr int kProfundidadMaxima = 100;

class Filtro {
public:
    struct Nodo;
    // Throws Error(argumentoNoValido) with a Spanish description of what is wrong.
    Filtro(const QString& texto, const std::vector<Columna>& columnas);
    ~Filtro();
    bool cumple(const std::vector<Variant>& fila) const;

private:
    std::unique_ptr<Nodo> raiz_;
};

// "*" and "%" match any run of characters; case-insensitive.
bool comodinCoincide(const QString& texto, const QString& patron);

}  // namespace ado::detalle
