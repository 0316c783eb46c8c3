#pragma once
// The error the data-access layer raises: the classic 32-bit number callers
// branch on (time-out, lost connection, integrity, syntax), the driver's own
// message as description, plus the engine's native number and SQLSTATE so that
// a caller can still tell one constraint from another.

#include <ado/ado_export.h>

#include <plataforma/error.h>

#include <QString>

#include <cstdint>

namespace ado {

// Classic error numbers. Only `conexionPerdida` means "the session is gone":
// callers reconnect on it, so no plain statement error may carry it.
namespace errores {
inline constexpr int32_t tiempoAgotado = int32_t(0x80040E31);      // time-out (HYT00/HYT01)
inline constexpr int32_t conexionPerdida = int32_t(0x80004005);    // link failure, lost session
inline constexpr int32_t integridad = int32_t(0x80040E2F);         // constraint, duplicate key
inline constexpr int32_t sintaxisOAcceso = int32_t(0x80040E14);    // syntax error, access denied
inline constexpr int32_t objetoNoExiste = int32_t(0x80040E37);     // table or view not found
inline constexpr int32_t datosNoValidos = int32_t(0x80040E07);     // conversion / data out of range
inline constexpr int32_t errorSentencia = int32_t(0x80040E21);     // any other statement failure
inline constexpr int32_t noHayRegistroActual = int32_t(0x800A0BCD);  // 3021: BOF or EOF
inline constexpr int32_t argumentoNoValido = int32_t(0x800A0BB9);    // 3001: bad argument, bad filter
inline constexpr int32_t elementoNoEncontrado = int32_t(0x800A0CC1); // 3265: no such field
inline constexpr int32_t objetoCerrado = int32_t(0x800A0E78);        // 3704: object is closed
inline constexpr int32_t objetoAbierto = int32_t(0x800A0E79);        // 3705: object is already open
inline constexpr int32_t operacionNoPermitida = int32_t(0x800A0C93); // 3219: not allowed in this context
inline constexpr int32_t proveedorNoEncontrado = int32_t(0x800A0E7A);// 3706: provider not found
}  // namespace errores

class ADO_EXPORT Error : public plataforma::Error {
public:
    Error(int32_t numero, QString origen, QString descripcion, int32_t nativo = 0,
          QString sqlState = {})
        : plataforma::Error(numero, std::move(origen), std::move(descripcion)),
          nativo_(nativo), sqlState_(std::move(sqlState)) {}

    // The classic member names, for code written against them.
    int32_t Number() const noexcept { return numero(); }
    const QString& Source() const noexcept { return origen(); }
    const QString& Description() const noexcept { return descripcion(); }
    int32_t NativeError() const noexcept { return nativo_; }
    const QString& SQLState() const noexcept { return sqlState_; }

private:
    int32_t nativo_;
    QString sqlState_;
};

}  // namespace ado
