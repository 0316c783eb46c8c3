#pragma once
// aConexion: the system's single gateway to a database. One object wraps one
// data-access connection for its whole life and hides which engine sits
// behind it (Access, SQL Server / Azure SQL, MySQL, Oracle, SQLite): callers
// set the settings, call `conecta`, and from then on send every statement
// through the execution members, whose event handlers classify failures
// (time-out, lost connection, protocol error), keep a short history of
// successful statements and record failed ones.
//
// The class is large; its member definitions live in files by concern:
//   aConexion_ajustes.cpp     settings, connection string, open / close
//   aConexion_ejecucion.cpp   statements, events, retries, buffers, history
//   aConexion_registros.cpp   reading and saving records
//   aConexion_dialecto.cpp    engine-specific SQL pieces and data types
//                             (written by the engine, see conexion/motores/)
//   aConexion_politica.cpp    sequences
//
// Everything runs on the thread that owns the object. Members that "raise"
// throw plataforma::Error (or ado::Error, which derives from it).

#include <ado/connection.h>
#include <ado/recordset.h>
#include <plataforma/variant.h>

#include <QDateTime>
#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>

namespace motores {
class Motor;
}

class aConexion : public QObject {
    Q_OBJECT
public:
    using Recordset = std::shared_ptr<ado::Recordset>;
    using Variant = plataforma::Variant;

    explicit aConexion(QObject* parent = nullptr);
    ~aConexion() override;

    // ---------------------------------------------------------------------
    // Settings
    // ---------------------------------------------------------------------
    int32_t tipoConexion() const { return tipoConexion_; }
    // Setting 1 while `provider` is empty sets it to "sqloledb.1".
    void tipoConexion(int32_t tipo);
    const QString& provider() const { return provider_; }
    void provider(const QString& s) { provider_ = s; }
    const QString& servidor() const { return servidor_; }
    void servidor(const QString& s) { servidor_ = s; }
    const QString& baseDatos() const { return baseDatos_; }
    void baseDatos(const QString& s) { baseDatos_ = s; }
    const QString& login() const { return login_; }
    void login(const QString& s) { login_ = s; }
    const QString& Password() const { return password_; }
    void Password(const QString& s) { password_ = s; }
    // The port travels as a 16-bit value (ports above 32767 cannot be given)
    // and is held as a 32-bit one.
    int16_t puerto() const { return static_cast<int16_t>(puerto_); }
    void puerto(int16_t p) { puerto_ = p; }
    const QString& sid() const { return sid_; }
    void sid(const QString& s) { sid_ = s; }
    const QString& driver() const { return driver_; }
    void driver(const QString& s) { driver_ = s; }
    const QString& directorioBD() const { return directorioBD_; }
    void directorioBD(const QString& s) { directorioBD_ = s; }
    const QString& cadenaConexion() const { return cadenaConexion_; }
    void cadenaConexion(const QString& s) { cadenaConexion_ = s; }
    bool conexionEncriptada() const { return conexionEncriptada_; }
    void conexionEncriptada(bool b) { conexionEncriptada_ = b; }
    bool servidorRemoto() const { return servidorRemoto_; }
    void servidorRemoto(bool b) { servidorRemoto_ = b; }
    bool conexionAsincrona() const { return conexionAsincrona_; }
    void conexionAsincrona(bool b) { conexionAsincrona_ = b; }
    void lenguajeConexion(const QString& s) { lenguajeConexion_ = s; }
    void zonaHoraria(int16_t horas) { zonaHoraria_ = horas; }
    // Azure SQL; setting it true also sets the time zone to 2 hours.
    void azure(bool b);
    bool respaldo() const { return respaldo_; }
    void respaldo(bool b) { respaldo_ = b; }
    void reconectarSiRotura(bool b) { reconectarSiRotura_ = b; }

    // Read-only views the engines and the diagnostics need.
    bool esAzure() const { return azure_; }
    int16_t horasZona() const { return zonaHoraria_; }
    const QString& lenguajeServidor() const { return lenguajeServidor_; }
    const QString& textoLenguajeConexion() const { return lenguajeConexion_; }
    // The connection string `conecta` would build from the settings now
    // (the engine rules; `cadenaConexion` when it is set). Applies the
    // permanent port and provider adjustments of MySQL and Oracle.
    QString construyeCadenaConexion();

    // ---------------------------------------------------------------------
    // Connection
    // ---------------------------------------------------------------------
    ado::Connection& con() { return *con_; }
    // Never raises on a failed open: see errorConexion / mensajeErrorConexion.
    void conecta(bool silencioso = false);
    bool reconecta(bool sinMensaje = false);
    void desconecta();
    void pruebaConexion();
    bool conexionAbierta() const;
    bool conexionRota() const;
    bool conectando() const { return conectando_; }
    bool errorConexion() const { return errorConexion_; }
    const QString& mensajeErrorConexion() const { return mensajeErrorConexion_; }
    const QString& ficheroBD() const { return ficheroBD_; }
    QString sqlServerEdition();
    QString sqlServerVersion();
    QString ubicacion();

    // What the start-up module does after a successful `reconecta` with the
    // profile and agent code of the parameter list (nothing by default).
    static void estableceGanchoReconexion(std::function<void(const Variant&, const Variant&)> g);

    // ---------------------------------------------------------------------
    // Execution
    // ---------------------------------------------------------------------
    void executeNR(const QString& sql);
    void executeAsincronoNR(const QString& sql);
    void ejecuta(const QString& sql);
    void ejecutaSinTimeout(const QString& sql, int16_t nVecesMaximo);
    Recordset ejecutaAccion(const QString& sql, const QString& descripcionAccion);
    bool rs(Recordset& r, const QString& sql, bool asinc = false);
    int32_t nRegistros(const QString& tabla, const QString& filtro);
    bool errorTimeOut() const { return errorTimeOut_; }
    bool errorProtocoloTDS() const { return errorProtocoloTDS_; }
    bool roturaDetectada() const { return roturaDetectada_; }
    int32_t ERindiceDuplicado() const;
    int32_t ERtimeOut() const;

    Recordset Buffer(const QString& nombre) const;
    void cargaBuffer(const QString& nombre, const QString& sql);
    Recordset datosBuffer(const QString& nombre, const QString& filtro);
    void recargaBuffers();
    void vaciaBuffers();

    QString historialQuerys();
    void activaReloj() { relojDesactivado_ = false; }
    void desactivaReloj() { relojDesactivado_ = true; }
    void desactivaDepurador(bool b) { desactivaDepurador_ = b; }
    bool depuradorDesactivado() const { return desactivaDepurador_; }

    // Key of this connection's row in tConexiones, stamped on diagnostic rows.
    int32_t codConexion() const { return codConexion_; }
    void codConexion(int32_t c) { codConexion_ = c; }
    // Writes an error row unless `desactivaDepurador`; failures are raised.
    void marcaError(const QString& mensajeError, const QString& query, const QString& historial);

    // ---------------------------------------------------------------------
    // Records
    // ---------------------------------------------------------------------
    Variant campo(ado::Recordset& r, const QString& nombre);
    void campo(ado::Recordset& r, const QString& nombre, const Variant& valor);
    const QString& ultimoCampoAsignado() const { return ultimoCampoAsignado_; }
    Variant r(ado::Recordset& rs, const QString& nombre);
    Variant dato(ado::Recordset& rs, const QString& nombre);
    Variant contenido(const QString& nombre, const QString& query);
    Variant valorCampo(const QString& nombre, const QString& query);
    QString contenidoRegistro(ado::Recordset& rs);
    bool actualiza(ado::Recordset& rs);
    Variant nuevoElemento(const QString& tabla, const QString& campoCod, const QString& campoDes,
                          const QString& valorCampo);

    static constexpr int32_t errorQuerySinResultados = 3005;

    // ---------------------------------------------------------------------
    // Sequences
    // ---------------------------------------------------------------------
    void cargaTablasSecuencia();
    int32_t codsiguiente(const QString& tabla, const QString& campoCod, const QString& filtro);

    // ---------------------------------------------------------------------
    // Dialect: the engine writes each piece (see conexion/motores/).
    // ---------------------------------------------------------------------
    const motores::Motor& motor() const;
    QString fecha(const Variant& d) const;
    QString fechaHora(const Variant& d) const;
    QDateTime fechaV(const Variant& d) const;
    QString between(const Variant& desde, const Variant& hasta) const;
    QString ahora() const;
    QString hoy() const;
    // Read from the server (or this workstation's clock when nothing comes back).
    QDateTime ahoraSistema();
    QDateTime hoySistema();
    QString concat(const QString& s) const;
    QString concatena(const QString& lista) const;
    QString siNulo(const QString& columna, const QString& valor) const;
    QString condicion(const QString& e, const QString& siCierto, const QString& siFalso) const;
    QString sql_like(const QString& columna, const QString& patron) const;
    static QString aplana(const QString& s);
    static QString como(const Variant& v);
    static QString numero(const Variant& v);
    static QString dbl(double d);
    static QString cur(const Variant& v);
    QString bol(bool b) const;
    Variant bolv(bool b) const;
    Variant verdad() const;
    bool bolActivo(const Variant& v) const;
    static QString une(const QString& tabla, const QString& lista);
    void update(const QString& tabla, const QString& set, const QString& join, const QString& where);

    // ---------------------------------------------------------------------
    // Data types: thirteen abstract codes (0 "Entero largo" ... 12 "Decimal").
    // ---------------------------------------------------------------------
    Variant tipoDato(int32_t codigo, int16_t tamaño) const;
    static Variant descTipoDato(int32_t codigo);
    int32_t datoTipo(const QString& nombreTipo, int16_t tamaño, int16_t decimales) const;
    static int32_t tipoDatoSqlServerAC(const QString& nombreTipo);
    int32_t tipoDatoType(int32_t tipoAdo, int16_t precision, int16_t decimales) const;

signals:
    // Raised when an asynchronous `conecta` has finished (opened or not).
    void conexionTerminada();

private slots:
    void con_WillExecute(const QString& source, int cursorType, int lockType, int options);
    void con_ExecuteComplete(qint64 recordsAffected, const ado::Error* error, int status,
                             ado::Recordset* recordset);
    void con_ConnectComplete(const ado::Error* error, int status);
    void con_InfoMessage(const ado::Error* error, int status);

private:
    void abre(int opciones);
    void muestraErrorApertura(const QString& descripcion);
    void anotaHistorial(const QString& texto);
    void escribeErrorEjecucion(const QString& descripcion, const QString& comando);

    std::unique_ptr<ado::Connection> con_;

    // Settings.
    int32_t tipoConexion_ = 0;
    QString provider_;
    QString servidor_;
    QString baseDatos_;
    QString login_;
    QString password_;
    int32_t puerto_ = 0;
    QString sid_;
    QString driver_;
    QString directorioBD_;
    QString cadenaConexion_;
    bool conexionEncriptada_ = false;
    bool servidorRemoto_ = false;
    bool conexionAsincrona_ = false;
    QString lenguajeConexion_ = QStringLiteral("spanish");
    int16_t zonaHoraria_ = 0;
    bool azure_ = false;
    bool respaldo_ = false;
    bool reconectarSiRotura_ = false;

    // Connection state.
    bool conectando_ = false;
    bool errorConexion_ = false;
    QString mensajeErrorConexion_;
    QString ficheroBD_;
    QString lenguajeServidor_;

    // Execution state.
    bool errorTimeOut_ = false;
    bool errorProtocoloTDS_ = false;
    bool roturaDetectada_ = false;
    bool relojDesactivado_ = false;
    bool desactivaDepurador_ = false;
    bool registrandoError_ = false;
    QString descripcionAccion_;
    QString queryEnCurso_;
    // The last ten successful statements: slot indice_ (1..10) is the newest;
    // 0 means the history is empty.
    std::array<QString, 10> historial_;
    int16_t indiceHistorial_ = 0;
    // Named result sets, keys compared without regard to case, in the order
    // they were added.
    QStringList nombresBuffers_;
    QHash<QString, Recordset> buffers_;
    int32_t codConexion_ = 0;
    // The failure of the last statement, as its execute event told it: how an
    // asynchronous statement's failure reaches the member that waited for it.
    std::unique_ptr<ado::Error> ultimoError_;

    // The server clock as last read.
    QDateTime ultimoAhoraSistema_;
    QDateTime ultimoHoySistema_;

    // Records.
    QString ultimoCampoAsignado_;

    // Sequences: the rows of tSecuencias, read once per connection.
    Recordset secuencias_;
};
