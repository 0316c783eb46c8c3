#pragma once
// One section of a report: its write position, its height, its page counter
// and the ordered, keyed collection of its print objects. The collection owns
// its objects; references returned by Add and Item stay valid until the
// object is removed or the collection is emptied.

#include <rolvex/rolvex_export.h>

#include <rolvex/cObjeto.h>

#include <QHash>
#include <QString>

#include <cstdint>
#include <memory>
#include <variant>
#include <vector>

namespace rolvex {

class ROLVEX_EXPORT cObjetos {
public:
    // By 1-based position or by key.
    using Indice = std::variant<int32_t, QString>;

    int16_t pagina() const { return pagina_; }
    void pagina(int16_t v) { pagina_ = v; }
    int32_t nObjetos() const { return nObjetos_; }
    void nObjetos(int32_t v) { nObjetos_ = v; }
    float cursorY() const { return cursorY_; }
    void cursorY(float v) { cursorY_ = v; }
    float cursorX() const { return cursorX_; }
    void cursorX(float v) { cursorX_ = v; }
    float altura() const { return altura_; }
    void altura(float v) { altura_ = v; }

    // Removes every object; nObjetos, cursorY and cursorX go back to 0,
    // pagina and altura stay.
    void limpia();
    // Creates an object with the given Key, adds it at the end (under sKey
    // when sKey is not empty) and returns it. A key already in use raises
    // error 457.
    cObjeto& Add(const QString& Key, const QString& sKey = QString());
    // By 1-based position or key; error 9 when there is no such object.
    cObjeto& Item(const Indice& vntIndexKey);
    const cObjeto& Item(const Indice& vntIndexKey) const;
    cObjeto& operator[](const Indice& i) { return Item(i); }
    int32_t Count() const { return int32_t(objetos_.size()); }
    void Remove(const Indice& vntIndexKey);

    // for-each over the objects in the order they were added.
    class iterador {
    public:
        using Base = std::vector<std::unique_ptr<cObjeto>>::const_iterator;
        explicit iterador(Base b) : b_(b) {}
        cObjeto& operator*() const { return **b_; }
        cObjeto* operator->() const { return b_->get(); }
        iterador& operator++() { ++b_; return *this; }
        bool operator==(const iterador& o) const { return b_ == o.b_; }
        bool operator!=(const iterador& o) const { return b_ != o.b_; }
    private:
        Base b_;
    };
    iterador begin() const { return iterador(objetos_.begin()); }
    iterador end() const { return iterador(objetos_.end()); }
    iterador NewEnum() const { return begin(); }

private:
    size_t posicion(const Indice& i) const;

    int16_t pagina_ = 0;
    int32_t nObjetos_ = 0;
    float cursorY_ = 0, cursorX_ = 0, altura_ = 0;
    std::vector<std::unique_ptr<cObjeto>> objetos_;
    QHash<QString, cObjeto*> claves_;  // only the objects added with a key
    ContadorVivos vivo_;
};

}  // namespace rolvex
