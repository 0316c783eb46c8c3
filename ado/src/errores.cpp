// From a driver's diagnostic to the classic number. The rule callers rely on:
// only a lost link carries 0x80004005, so that `roturaDetectada` means what
// it says; a plain failed statement never does.

#include "proveedor.h"

namespace ado::detalle {

int32_t numeroClasico(const Diagnostico& d, Motor motor)
{
    const QString& s = d.sqlState;
    const QString clase = s.left(2);
    const QString m = d.mensaje.toLower();

    if (s == QLatin1String("HYT00") || s == QLatin1String("HYT01")) return errores::tiempoAgotado;
    // MariaDB's max_statement_time; MySQL's max_execution_time.
    if (motor == Motor::MariaDb || motor == Motor::MySql) {
        if (d.nativo == 1969 || d.nativo == 3024 )
            return errores::tiempoAgotado;
        if (d.nativo == 2006 || d.nativo == 2013 || d.nativo == 2055) return errores::conexionPerdida;
    }
    if (motor == Motor::Sqlite) {
        switch (d.nativo & 0xff) {
        case 9: return errores::tiempoAgotado;          // interrupted by the time-out
        case 5: case 6: return errores::tiempoAgotado;  // busy / locked past the busy time-out
        case 19: return errores::integridad;            // constraint
        case 1:
            if (m.contains(QLatin1String("no such table"))) return errores::objetoNoExiste;
            return errores::sintaxisOAcceso;            // syntax, unknown column
        case 3: case 8: case 23: return errores::sintaxisOAcceso;  // permission, read-only, auth
        case 20: case 25: return errores::datosNoValidos;          // mismatch, range
        case 14: case 26: case 11: case 10: return errores::conexionPerdida;  // cannot open, not a db, corrupt, I/O
        default: return errores::errorSentencia;
        }
    }
    if (clase == QLatin1String("08")) return errores::conexionPerdida;
    if (m.contains(QLatin1String("gone away")) || m.contains(QLatin1String("lost connection"))
        || m.contains(QLatin1String("communication link failure")))
        return errores::conexionPerdida;
    if (clase == QLatin1String("23")) return errores::integridad;
    if (clase == QLatin1String("42") || clase == QLatin1String("28") || clase == QLatin1String("37"))
        return s == QLatin1String("42S02") ? errores::objetoNoExiste : errores::sintaxisOAcceso;
    if (clase == QLatin1String("22") || clase == QLatin1String("07")) return errores::datosNoValidos;
    if (s == QLatin1String("IM002") || s == QLatin1String("IM003")) return errores::proveedorNoEncontrado;
    if (clase == QLatin1String("IM"))
        return errores::conexionPerdida;
    return errores::errorSentencia;
}

Error errorDe(const Diagnostico& d, Motor motor, const QString& origen)
{
    return Error(numeroClasico(d, motor), origen, d.mensaje, d.nativo, d.sqlState);
}

}  // namespace ado::detalle
