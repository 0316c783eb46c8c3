// The engine of a connection type the system does not know: no connection
// string (the open then fails), empty text for every piece of SQL, no types.

#include "motores/motoresInternos.h"

namespace motores {
namespace {

using plataforma::Variant;

// Each method returns an empty string, an empty Variant, false, 0 or an empty span. The only
// exception is definicionCampo, which still builds column text.
class MotorNulo final : public Motor {
public:
    int32_t tipoConexion() const override { return -1; }
    QString nombre() const override { return {}; }

    QString providerPorDefecto() const override { return {}; }
    bool esFichero() const override { return false; }
    bool compruebaEdicionTrasConectar() const override { return false; }
    QString consultaLenguajeServidor() const override { return {}; }
    int32_t puertoPorDefecto() const override { return 0; }
    // With an empty string the open fails before any of the SQL below could be used.
    QString cadenaConexion(AjustesConexion&) const override { return {}; }
    QString ubicacion(const QString&) const override { return {}; }

    int32_t errorIndiceDuplicado() const override { return 0; }
    int32_t errorTimeOut() const override { return 0; }  // nothing runs, nothing times out
    bool esErrorProtocolo(const QString&) const override { return false; }

    QString fecha(const QDateTime&, const ContextoDialecto&) const override { return {}; }
    QString fechaHora(const QDateTime&, const ContextoDialecto&) const override { return {}; }
    QString ahora(const ContextoDialecto&) const override { return {}; }
    QString hoy(const ContextoDialecto&) const override { return {}; }
    QString concat(const QString&) const override { return {}; }
    QString concatena(const QString&) const override { return {}; }
    QString siNulo(const QString&, const QString&) const override { return {}; }
    QString condicion(const QString&, const QString&, const QString&) const override { return {}; }
    QString sql_like(const QString&, const QString&) const override { return {}; }
    QString bol(bool) const override { return {}; }
    Variant bolv(bool) const override { return {}; }
    Variant verdad() const override { return {}; }
    bool bolActivo(const Variant&) const override { return false; }
    QString update(const QString&, const QString&, const QString&, const QString&) const override { return {}; }

    Variant tipoDato(int32_t, int16_t) const override { return {}; }
    int32_t datoTipo(const QString&, int16_t, int16_t) const override { return 0; }
    // This returns an engaged optional holding 0, not std::nullopt, so every ADO type reads back
    // as code 0.
    std::optional<int32_t> tipoDatoType(int32_t, int16_t, int16_t) const override { return 0; }

    QString definicionCampo(const Columna& c) const override
    {
        // This uses IDENTITY as the identity keyword and adds no type marker.
        return detalle::definicionComun(c, QStringLiteral(" IDENTITY "));
    }

protected:
    QString sinTabla() const override { return {}; }
    std::span<const TipoAdo> tiposAdo() const override { return {}; }
};

}  // namespace

const Motor& detalle::motorNulo()
{
    // One shared instance, built on the first call.
    static const MotorNulo motor;
    return motor;
}

}  // namespace motores
