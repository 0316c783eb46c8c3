// aConexion: settings, the connection string, opening, re-opening, probing
// and closing the connection.
#include "conexion/aConexion.h"

#include "conexion/cListaParametros.h"
#include "motores/motor.h"
#include "registro.h"

#include <comun/modTorvask1.h>
#include <plataforma/error.h>
#include <plataforma/eventos.h>
#include <plataforma/interaccion.h>
#include <plataforma/sistema.h>

// Connection log category. Messages below warning level are off unless logging rules enable them.
Q_LOGGING_CATEGORY(lcConexion, "vox9.conexion", QtWarningMsg)

namespace {

const QString kTituloMensajes = QStringLiteral("Objeto AConexion");
const QString kErrorAbriendo = QStringLiteral("Error abriendo la base de datos.");

std::function<void(const plataforma::Variant&, const plataforma::Variant&)>& ganchoReconexion()
{
    // Function-local static: one reconnection hook is shared by every aConexion. It stays empty
    // until estableceGanchoReconexion sets it.
    static std::function<void(const plataforma::Variant&, const plataforma::Variant&)> gancho;
    return gancho;
}

// The statement time-out every connection opens with: 60 seconds. The data
// layer derives from it how long the client waits for a silent server
// (60 + 10 s). Only tests change it, through VOX9_PRUEBA_TIEMPO_COMANDO
// (seconds), to see a frozen server end a fetch without waiting that long.
int tiempoComandoAlConectar()
{
    bool ok = false;
    const int prueba = plataforma::variableEntorno(QStringLiteral("VOX9_PRUEBA_TIEMPO_COMANDO")).toInt(&ok);
    // A missing, non-numeric, zero or negative value falls back to 60 seconds.
    return ok && prueba > 0 ? prueba : 60;
}

}  // namespace

aConexion::aConexion(QObject* parent) : QObject(parent), con_(std::make_unique<ado::Connection>())
{
    // Client-side cursor location, set before the connection is ever opened.
    con_->setCursorLocation(ado::adUseClient);
    // The connection's events go to this object's handlers. con_ConnectComplete is how an
    // asynchronous open reports that it has ended.
    connect(con_.get(), &ado::Connection::willExecute, this, &aConexion::con_WillExecute);
    connect(con_.get(), &ado::Connection::executeComplete, this, &aConexion::con_ExecuteComplete);
    connect(con_.get(), &ado::Connection::connectComplete, this, &aConexion::con_ConnectComplete);
    connect(con_.get(), &ado::Connection::infoMessage, this, &aConexion::con_InfoMessage);
    zonaHoraria_ = 0;
    activaReloj();
}

aConexion::~aConexion() = default;

void aConexion::ajustes(const AjustesConexion& a)
{
    ajustes_ = a;
    // Goes through tipoConexion, so a type-1 connection without a provider gets the engine's
    // default provider.
    tipoConexion(a.tipoConexion);
}

void aConexion::tipoConexion(int32_t tipo)
{
    ajustes_.tipoConexion = tipo;
    // Only type 1 fills in a missing provider here; construyeCadenaConexion fills it in for any
    // type.
    if (tipo == 1 && ajustes_.provider.isEmpty())
        ajustes_.provider = motor().providerPorDefecto();
}

QString aConexion::nombreMotor(int32_t tipoConexion)
{
    return motores::motorPara(tipoConexion).nombre();
}

void aConexion::azure(bool b)
{
    azure_ = b;
    // Turning Azure off leaves the time zone mode as it was.
    if (b)
        zonaHoraria_ = 2;
}

const motores::Motor& aConexion::motor() const
{
    // The engine is looked up on each call, so it follows any later change of tipoConexion.
    return motores::motorPara(ajustes_.tipoConexion);
}

void aConexion::estableceGanchoReconexion(std::function<void(const Variant&, const Variant&)> g)
{
    ganchoReconexion() = std::move(g);
}

QString aConexion::construyeCadenaConexion()
{
    if (ajustes_.provider.isEmpty())
        ajustes_.provider = motor().providerPorDefecto();
    // The database folder is rewritten with the engine's separator even when a ready-made
    // cadenaConexion_ is returned below.
    ajustes_.directorioBD = motores::carpetaBaseDatos(ajustes_.directorioBD, motor().separadorCarpeta());
    // A connection string set explicitly takes the place of the one the engine would build.
    if (!cadenaConexion_.isEmpty())
        return cadenaConexion_;
    // MySQL and Oracle adjust the port and the provider for good.
    return motor().cadenaConexion(ajustes_);
}

void aConexion::muestraErrorApertura(const QString& descripcion)
{
    plataforma::interaccion().mensaje(kTituloMensajes, kErrorAbriendo + QLatin1Char('\r') + descripcion,
                                      plataforma::Icono::Ninguno);
}

void aConexion::conecta(bool silencioso)
{
    // An open connection is closed first, so calling conecta again always starts from a fresh
    // open.
    if (con_->State() & ado::adStateOpen)
        con_->Close();
    // Failure flags, error text and the sequence cache are reset, so nothing left over from a
    // previous connection is reported for this one.
    roturaDetectada_ = false;
    errorProtocoloTDS_ = false;
    errorConexion_ = false;
    mensajeErrorConexion_.clear();
    conectando_ = true;
    ficheroBD_ = ajustes_.baseDatos;
    secuencias_.reset();

    const QString cadena = construyeCadenaConexion();
    // Set before Open, so the new connection's statements carry this time-out.
    con_->setCommandTimeout(tiempoComandoAlConectar());
    qCDebug(lcConexion).noquote() << "Conecta:" << motor().nombre() << "servidor" << ajustes_.servidor << "base"
                                  << ajustes_.baseDatos << "puerto" << ajustes_.puerto
                                  << (conexionAsincrona_ ? "(asíncrona)" : "");

    try {
        plataforma::interaccion().reloj(true);
        plataforma::dejaCorrerMensajes();
        // An asynchronous open returns at once with conectando_ still true. con_ConnectComplete
        // later clears it and emits conexionTerminada.
        if (conexionAsincrona_) {
            con_->Open(cadena, QString(), QString(), ado::adAsyncConnect);
        } else {
            con_->Open(cadena, QString(), QString(), ado::adOptionUnspecified);
            conectando_ = false;
        }
        plataforma::interaccion().reloj(false);

        // The follow-up queries need an open connection, so only a synchronous open runs them
        // here.
        if (!conexionAsincrona_) {
            // For engines that ask for the check, an edition of "SQL Azure" switches on Azure mode
            // and time zone mode 2.
            if (motor().compruebaEdicionTrasConectar() && sqlServerEdition() == QLatin1String("SQL Azure"))
                azure(true);
            cargaTablasSecuencia();
            const QString consultaLenguaje = motor().consultaLenguajeServidor();
            if (!consultaLenguaje.isEmpty())
                lenguajeServidor_ = contenido(QStringLiteral("lenguaje"), consultaLenguaje).aTextoONulo();
        }
    } catch (const plataforma::Error& e) {
        // A plataforma::Error from opening or from the follow-up queries lands here. The busy
        // cursor is turned off, the message is kept in mensajeErrorConexion_, and the dialog is
        // shown unless `silencioso` is set.
        plataforma::interaccion().reloj(false);
        mensajeErrorConexion_ = e.descripcion();
        conectando_ = false;
        errorConexion_ = true;
        qCDebug(lcConexion).noquote() << "No se pudo conectar:" << e.descripcion();
        if (!silencioso)
            muestraErrorApertura(e.descripcion());
    }
}

bool aConexion::reconecta(bool sinMensaje)
{
    qCDebug(lcConexion) << "Reconecta";
    bool resultado = false;
    try {
        if (!sinMensaje)
            plataforma::interaccion().reloj(true);
        if (con_->State() & ado::adStateOpen)
            con_->Close();
        plataforma::dejaCorrerMensajes();
        vaciaBuffers();
        if (conexionAsincrona_) {
            // Reopens with the string the connection itself holds rather than a rebuilt one, so
            // settings changed since conecta are not applied.
            con_->Open(con_->ConnectionString(), QString(), QString(), ado::adAsyncConnect);
        } else {
            con_->Open(con_->ConnectionString(), QString(), QString(), ado::adOptionUnspecified);
            cargaTablasSecuencia();
        }
        if (!sinMensaje)
            plataforma::interaccion().reloj(false);
        resultado = true;
        roturaDetectada_ = false;
    } catch (const plataforma::Error& e) {
        qCDebug(lcConexion).noquote() << "No se pudo reconectar:" << e.descripcion();
        if (!sinMensaje) {
            plataforma::interaccion().reloj(false);
            muestraErrorApertura(e.descripcion());
        }
        // A failed reconnection returns false, does not call the hook, and leaves roturaDetectada_
        // as it was.
        return resultado;
    }
    // The start-up module hears of the reconnection with the profile and the
    // agent. A program that keeps neither (the launcher) is not told that
    // the database failed to open: it did not.
    if (ganchoReconexion()) {
        const cListaParametros& p = cListaParametros::instancia();
        // A parameter that is missing reaches the hook as an empty Variant.
        const Variant perfil = p.existeValor(QStringLiteral("perfil")) ? p.valor(QStringLiteral("perfil")) : Variant();
        const Variant agente = p.existeValor(QStringLiteral("codAgente")) ? p.valor(QStringLiteral("codAgente")) : Variant();
        ganchoReconexion()(perfil, agente);
    }
    return resultado;
}

void aConexion::desconecta()
{
    try {
        if (con_->State() & ado::adStateOpen) {
            // Only a connection with a positive codConexion_ gets its disconnection time written
            // to tConexiones before closing.
            if (codConexion_ > 0)
                executeNR(QStringLiteral("UPDATE tConexiones SET desconexion=") + ahora() +
                          QStringLiteral(" WHERE codConexion=") + QString::number(codConexion_));
            vaciaBuffers();
            con_->Close();
        }
    } catch (const plataforma::Error& e) {
        // A plataforma::Error while closing is logged and shown to the user rather than thrown.
        qCDebug(lcConexion).noquote() << "Error al desconectar:" << e.descripcion();
        modTorvask1::mensajeAplicacion(QStringLiteral("Error al cerrar la conexión con la base de datos.") +
                                       QLatin1Char('\r') + e.descripcion());
    }
}

void aConexion::pruebaConexion()
{
    try {
        // A small query (the server date) that fails on a broken link. The exception itself is
        // swallowed.
        hoySistema();
    } catch (...) {
        // The execute events have noted what happened; see conexionRota.
    }
}

bool aConexion::conexionAbierta() const
{
    try {
        // State() may throw on a dead connection; any exception counts as closed.
        return (con_->State() & ado::adStateOpen) != 0;
    } catch (...) {
        return false;
    }
}

bool aConexion::conexionRota() const
{
    // Broken means closed, or open by state while an execute event has set roturaDetectada_.
    return !conexionAbierta() || roturaDetectada_;
}

QString aConexion::sqlServerEdition()
{
    return contenido(QStringLiteral("e"), QStringLiteral("SELECT SERVERPROPERTY('edition') as e")).aTextoONulo();
}

QString aConexion::sqlServerVersion()
{
    QString v = contenido(QStringLiteral("e"), QStringLiteral("SELECT @@version as e")).aTextoONulo();
    // Only the exact-case word "Azure" is replaced.
    v.replace(QStringLiteral("Azure"), QStringLiteral("Cloud"), Qt::CaseSensitive);
    return v;
}

QString aConexion::ubicacion()
{
    // Engines that do not work on a file have no location and return an empty string.
    if (!motor().esFichero())
        return QString();
    return motor().ubicacion(con_->Properties(QStringLiteral("Data Source")).aTextoONulo());
}

void aConexion::con_ConnectComplete(const ado::Error* error, int)
{
    // conectando_ is cleared and conexionTerminada emitted whether the asynchronous open succeeded
    // or failed, so listeners must check errorConexion_.
    conectando_ = false;
    if (error) {
        errorConexion_ = true;
        mensajeErrorConexion_ = error->descripcion();
        qCDebug(lcConexion).noquote() << "Conexión asíncrona fallida:" << error->descripcion();
    }
    emit conexionTerminada();
}
