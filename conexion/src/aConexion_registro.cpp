// aConexion: the connection registry. One row per running connection in
// tConexiones, kept alive by `hit`, which also carries the administrator's
// messages and orders to leave.
#include "conexion/aConexion.h"

#include <comun/modTorvask1.h>
#include <plataforma/sistema.h>

namespace {

const QString kTextoConexionPerdida = QStringLiteral(
    "La conexión se ha perdido, se abandonará la aplicación automáticamente en 30 segundos.");
const QString kTextoEchar = QStringLiteral("Cuando acepte, saldrá de la aplicación automáticamente.");

}  // namespace

bool aConexion::añadeNuevaConexion(const DescripcionAplicacion& aplicacion, const Variant& delegacion,
                                   const Variant& perfil, int32_t codAgente)
{
    const QString ip = ipPublica();
    try {
        // Older registries lack the column; a failure here is a failed
        // registration like any other.
        añadeCampoTabla(QStringLiteral("tConexiones"), QStringLiteral("ip"), 7, 20, true, false);

        auto r = std::make_shared<ado::Recordset>();
        r->Open(QStringLiteral("SELECT * FROM tConexiones WHERE codConexion=-1"), *con_, ado::adOpenForwardOnly,
                ado::adLockOptimistic);
        codConexion_ = codsiguiente(QStringLiteral("tConexiones"), QStringLiteral("codConexion"), QString());
        const Variant ahora(ahoraSistema());
        r->AddNew();
        // Values are bound as parameters: names with quotes go in as they are.
        ado::Fields& f = r->Fields();
        f.Item(QStringLiteral("codConexion")).setValue(Variant(codConexion_));
        f.Item(QStringLiteral("appName")).setValue(Variant(aplicacion.productName));
        f.Item(QStringLiteral("conexion")).setValue(ahora);
        f.Item(QStringLiteral("delegacion")).setValue(delegacion);
        f.Item(QStringLiteral("perfil")).setValue(perfil);
        f.Item(QStringLiteral("codAgente")).setValue(Variant(codAgente));
        f.Item(QStringLiteral("pc")).setValue(Variant(plataforma::nombreEquipo()));
        f.Item(QStringLiteral("ip")).setValue(ip.isEmpty() ? Variant::nulo() : Variant(ip));
        f.Item(QStringLiteral("usuario")).setValue(Variant(plataforma::nombreUsuario()));
        f.Item(QStringLiteral("nSerie")).setValue(Variant(modTorvask1::numeroSerieVolumen()));
        f.Item(QStringLiteral("hit")).setValue(ahora);
        f.Item(QStringLiteral("version")).setValue(Variant(QString::number(aplicacion.Major) + QLatin1Char('.') +
                                                           QString::number(aplicacion.Minor) + QLatin1Char('.') +
                                                           QString::number(aplicacion.Revision)));
        f.Item(QStringLiteral("appPath")).setValue(Variant(aplicacion.Path));
        r->Update();
        r->Close();
        return true;
    } catch (...) {
        codConexion_ = -1;
        return false;
    }
}

// Clears the message that was read and nothing newer: an administrator's
// message written after the read stays for the next keep-alive.
void aConexion::limpiaMensaje(const QString& leido)
{
    executeNR(QStringLiteral("UPDATE tConexiones SET hit=") + ahora() + QStringLiteral(",mensaje=null WHERE codConexion=") +
              QString::number(codConexion_) + QStringLiteral(" AND mensaje=") + literal(leido));
}

void aConexion::hit(QWidget* padre)
{
    if (++contadorHit_ < 5)
        return;
    contadorHit_ = 0;
    if (codConexion_ < 1)
        return;

    const bool relojDesactivado = relojDesactivado_;
    const bool registroSql = modoRegistroSql_;
    desactivaReloj();
    try {
        registrandoSql_ = true;
        try {
            executeNR(QStringLiteral("UPDATE tConexiones SET hit=") + ahora() + QStringLiteral(" WHERE codConexion=") +
                      QString::number(codConexion_));
        } catch (...) {
            registrandoSql_ = false;
            throw;
        }
        registrandoSql_ = false;
        if (modoRegistroSql_)
            vuelcaRegistroSql();
        modoRegistroSql_ = false;

        Recordset r = con_->Execute(QStringLiteral("SELECT mensaje,echar ") +
                                        QStringLiteral(" FROM tConexiones WHERE codConexion=") +
                                        QString::number(codConexion_),
                                    nullptr, ado::adOptionUnspecified);
        if (!r || r->State() != ado::adStateOpen || r->Eof()) {
            // The row is gone: the administrator has closed this connection.
            modTorvask1::mensajeSistema(kTextoConexionPerdida, padre, true, segundosAbandono);
        } else {
            const Variant mensaje = r->Fields().Item(QStringLiteral("mensaje")).Value();
            const Variant echar = r->Fields().Item(QStringLiteral("echar")).Value();
            r->Close();
            if (bolActivo(echar)) {
                modTorvask1::mensajeSistema(kTextoEchar + QLatin1Char('\r') + mensaje.aTextoONulo(), padre, true, 0);
            } else if (!mensaje.esNull()) {
                const QString texto = mensaje.aTexto();
                if (texto.startsWith(QStringLiteral("SYS:"))) {
                    const QString orden = texto.mid(4).trimmed();
                    if (orden == QStringLiteral("SECUENCIAS") && secuencias_ &&
                        secuencias_->State() == ado::adStateOpen)
                        secuencias_->Requery();
                } else {
                    modTorvask1::mensajeSistema(texto, padre, false, 0);
                }
                limpiaMensaje(texto);
            }
        }
    } catch (...) {
        registrandoSql_ = false;
        if (conexionRota()) {
            try {
                reconecta(false);
            } catch (...) {
            }
        }
    }
    // Also after a failure: a keep-alive that fails once must not leave the
    // hourglass or the SQL journal switched off for the rest of the session.
    relojDesactivado_ = relojDesactivado;
    modoRegistroSql_ = registroSql;
}
