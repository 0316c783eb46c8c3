#pragma once
// The error a member "raises": a number, a source and a description, thrown
// as a C++ exception. Members that report instead of raising never throw.

#include <plataforma/plataforma_export.h>

#include <QString>

#include <cstdint>
#include <exception>
#include <string>

namespace plataforma {

class PLATAFORMA_EXPORT Error : public std::exception {
public:
    Error(int32_t numero, QString origen, QString descripcion)
        : numero_(numero), origen_(std::move(origen)), descripcion_(std::move(descripcion)),
          utf8_(descripcion_.toStdString()) {}

    int32_t numero() const noexcept { return numero_; }
    const QString& origen() const noexcept { return origen_; }
    const QString& descripcion() const noexcept { return descripcion_; }
    const char* what() const noexcept override { return utf8_.c_str(); }

private:
    int32_t numero_;
    QString origen_;
    QString descripcion_;
    std::string utf8_;
};

// Classic run-time error numbers used where a conversion or a call fails.
namespace errores {
inline constexpr int32_t desbordamiento = 6;       // "Desbordamiento"
inline constexpr int32_t tiposNoCoinciden = 13;    // "No coinciden los tipos"
inline constexpr int32_t argumentoNoValido = 5;    // "Llamada a procedimiento o argumento no válidos"
inline constexpr int32_t usoNoValidoDeNull = 94;   // "Uso no válido de Null"
inline constexpr int32_t indiceFueraDeRango = 9;   // "Subíndice fuera del intervalo"
}  // namespace errores

}  // namespace plataforma
