#pragma once
// The program's named values ("formatoFecha", "perfil", "codAgente"...): one
// list for the whole process, created on first use. Names are compared
// without regard to case: they are lower-cased before any use.

#include <conexion/conexion_export.h>

#include <plataforma/variant.h>

#include <QHash>
#include <QString>
#include <QStringList>

#include <cstdint>

class CONEXION_EXPORT cListaParametros {
public:
    static cListaParametros& instancia();

    // Stores the value, replacing an earlier one; the name moves to the end
    // of the order `parametro` walks. Never fails.
    void valor(const QString& nombre, const plataforma::Variant& v);
    // The stored value. A missing name is error 10008 ("No se encontró el
    // parámetro: " + name), or empty text when `noHaceFaltaIniciar` is set.
    plataforma::Variant valor(const QString& nombre) const;
    bool existeValor(const QString& nombre) const;
    int32_t nParametros() const;
    // Lower-case name at a 1-based position; outside the list, error 9.
    QString parametro(int32_t indice) const;
    void limpiar();
    void noHaceFaltaIniciar(bool b) { noHaceFaltaIniciar_ = b; }

    static constexpr int32_t errorParametroNoEncontrado = 10008;

    cListaParametros() = default;  // tests may use a list of their own
    cListaParametros(const cListaParametros&) = delete;
    cListaParametros& operator=(const cListaParametros&) = delete;

private:
    QHash<QString, plataforma::Variant> valores_;
    QStringList nombres_;  // insertion order
    bool noHaceFaltaIniciar_ = false;
};
