/*
 * Holds a report's objects in insertion order, each owned through a unique_ptr, plus a map from
 * string key to object for lookup by key. Add appends and may register a key, while Item and
 * Remove accept either a 1-based position or a key; a bad index of either kind throws
 * plataforma::Error with indiceFueraDeRango. limpia empties both containers and resets the count
 * and the cursor fields.
 */
#include <rolvex/cObjetos.h>

#include <plataforma/error.h>

namespace rolvex {

namespace {
[[noreturn]] void fueraDeRango()
{
    throw plataforma::Error(plataforma::errores::indiceFueraDeRango, QStringLiteral("cObjetos"),
                            QStringLiteral("Subíndice fuera del intervalo"));
}
}  // namespace

void cObjetos::limpia()
{
    objetos_.clear();
    claves_.clear();
    nObjetos_ = 0;
    cursorY_ = 0;
    cursorX_ = 0;
}

cObjeto& cObjetos::Add(const QString& Key, const QString& sKey)
{
    // One hash lookup: the key's slot is found (or made, empty) once, and
    // filled when the object exists. An empty slot left by a failed
    // allocation reads as "no such key" everywhere.
    cObjeto** hueco = nullptr;
    // An empty sKey registers no key; a duplicate key throws error 457 before anything is
    // appended.
    if (!sKey.isEmpty()) {
        hueco = &claves_[sKey];
        if (*hueco)
            throw plataforma::Error(457, QStringLiteral("cObjetos"),
                                    QStringLiteral("Esta clave ya está asociada con un elemento de "
                                                   "esta colección"));
    }
    objetos_.push_back(std::make_unique<cObjeto>());
    cObjeto& o = *objetos_.back();
    o.Key = Key;
    if (hueco)
        *hueco = &o;
    return o;
}

size_t cObjetos::posicion(const Indice& i) const
{
    if (const int32_t* n = std::get_if<int32_t>(&i)) {
        if (*n < 1 || size_t(*n) > objetos_.size())
            fueraDeRango();
        // Positions are 1-based, so index 1 is slot 0; any index of 0 or below, or above the
        // count, throws.
        return size_t(*n - 1);
    }
    const cObjeto* o = claves_.value(std::get<QString>(i), nullptr);
    if (!o)
        fueraDeRango();
    // A key is turned into a position by a linear search for its object's pointer.
    for (size_t k = 0; k < objetos_.size(); ++k)
        if (objetos_[k].get() == o)
            return k;
    fueraDeRango();
}

cObjeto& cObjetos::Item(const Indice& i)
{
    if (const QString* k = std::get_if<QString>(&i)) {
        // Keys go straight through the map, without posicion's linear search.
        if (cObjeto* o = claves_.value(*k, nullptr))
            return *o;
        fueraDeRango();
    }
    return *objetos_[posicion(i)];
}

const cObjeto& cObjetos::Item(const Indice& i) const
{
    return const_cast<cObjetos*>(this)->Item(i);
}

void cObjetos::Remove(const Indice& i)
{
    const size_t k = posicion(i);
    // At most one key can point to the object, since Add refuses a key already in use, so the loop
    // stops at the first match.
    for (auto it = claves_.begin(); it != claves_.end(); ++it) {
        if (it.value() == objetos_[k].get()) {
            claves_.erase(it);
            break;
        }
    }
    // Objects after the removed one move down one position.
    objetos_.erase(objetos_.begin() + ptrdiff_t(k));
}

}  // namespace rolvex
