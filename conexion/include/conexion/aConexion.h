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
//   aConexion_esquema.cpp     the table builder and schema changes
//   aConexion_inspeccion.cpp  schema inspection (tables, columns, keys)
//   aConexion_politica.cpp    sequences, versions, roles, audits, copies
//   aConexion_controles.cpp   results bound to combos, lists and grids
//   aConexion_ficheros.cpp    pictures, fixed-width and clipboard tables,
//                             documents, stored files
//
// Everything runs on the thread that owns the object. Members that "raise"
// throw plataforma::Error (or ado::Error, which derives from it).

#include <conexion/conexion_export.h>
#include "conexion/ajustesConexion.h"

#include <ado/connection.h>
#include <ado/recordset.h>
#include <plataforma/error.h>
#include <plataforma/variant.h>

#include <QDateTime>
#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <vector>

class QImage;
class QWidget;
struct EntradaConexion;
class fAccesoBaseDatos;

namespace controles {
class ListaLigada;
class DataList;
class Rejilla;
}

namespace motores {
class Motor;
class Catalogo;
struct DescripcionCampo;
struct ClaveForanea;
}

class CONEXION_EXPORT aConexion : public QObject {
    Q_OBJECT
public:
    using Recordset = std::shared_ptr<ado::Recordset>;
    using Variant = plataforma::Variant;

    explicit aConexion(QObject* parent = nullptr);
    ~aConexion() override;

    // ---------------------------------------------------------------------
    // Settings
    // ---------------------------------------------------------------------
    // All the settings at once: what a caller read from a settings line or
    // a form, handed over as one value. Setting them applies the rule of
    // `tipoConexion` below.
    const AjustesConexion& ajustes() const { return ajustes_; }
    void ajustes(const AjustesConexion& a);

    int32_t tipoConexion() const { return ajustes_.tipoConexion; }
    // Setting 1 while `provider` is empty sets it to "sqloledb.1".
    void tipoConexion(int32_t tipo);
    // The engine's name as the system lists it ("MS Access", "SQL Server",
    // "MySQL", "ORACLE", "SQLite"), for a connection type or this connection's.
    static QString nombreMotor(int32_t tipoConexion);
    QString nombreMotor() const { return nombreMotor(ajustes_.tipoConexion); }
    const QString& provider() const { return ajustes_.provider; }
    void provider(const QString& s) { ajustes_.provider = s; }
    const QString& servidor() const { return ajustes_.servidor; }
    void servidor(const QString& s) { ajustes_.servidor = s; }
    const QString& baseDatos() const { return ajustes_.baseDatos; }
    void baseDatos(const QString& s) { ajustes_.baseDatos = s; }
    const QString& login() const { return ajustes_.login; }
    void login(const QString& s) { ajustes_.login = s; }
    const QString& Password() const { return ajustes_.password; }
    void Password(const QString& s) { ajustes_.password = s; }
    // The TCP port, 0 to 65535, held and used whole. `puerto()` is the
    // classic 16-bit reading, in which a port above 32767 shows negative;
    // `puertoTcp()` is the port itself. The setter takes either: a negative
    // 16-bit value is read as that classic form (-20536 is 45000), so that
    // copying one connection's `puerto()` into another keeps the port.
    int16_t puerto() const { return static_cast<int16_t>(ajustes_.puerto); }
    int32_t puertoTcp() const { return ajustes_.puerto; }
    void puerto(int32_t p) { ajustes_.puerto = p < 0 && p >= INT16_MIN ? p + 65536 : p; }
    const QString& sid() const { return ajustes_.sid; }
    void sid(const QString& s) { ajustes_.sid = s; }
    const QString& driver() const { return ajustes_.driver; }
    void driver(const QString& s) { ajustes_.driver = s; }
    const QString& directorioBD() const { return ajustes_.directorioBD; }
    void directorioBD(const QString& s) { ajustes_.directorioBD = s; }
    const QString& cadenaConexion() const { return cadenaConexion_; }
    void cadenaConexion(const QString& s) { cadenaConexion_ = s; }
    bool conexionEncriptada() const { return ajustes_.conexionEncriptada; }
    void conexionEncriptada(bool b) { ajustes_.conexionEncriptada = b; }
    bool servidorRemoto() const { return ajustes_.servidorRemoto; }
    void servidorRemoto(bool b) { ajustes_.servidorRemoto = b; }
    bool conexionAsincrona() const { return conexionAsincrona_; }
    void conexionAsincrona(bool b) { conexionAsincrona_ = b; }
    void lenguajeConexion(const QString& s) { ajustes_.lenguajeConexion = s; }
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
    const QString& textoLenguajeConexion() const { return ajustes_.lenguajeConexion; }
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
    // Runs `pasos` as one unit of work: all of it stays, or none of it
    // (what they raise is raised again after the rollback). Inside a
    // transaction already open, the steps are part of it and its owner ends it.
    void enUnaTransaccion(const std::function<void()>& pasos);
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
    // Diagnostics: the debug log (logvox9.txt in the temporary folder), the
    // SQL journal flushed into tRegistroSQl by `hit`, event rows in tSucesos.
    // ---------------------------------------------------------------------
    // Switching the log on deletes the file and restarts the timings.
    void modoDepuracion(bool b);
    bool modoDepuracion() const { return modoDepuracion_; }
    // Every log line is written scrambled (encriptaPassword, in hexadecimal).
    void encriptarDepuracion(bool b) { encriptarDepuracion_ = b; }
    void modoRegistroSql(bool b) { modoRegistroSql_ = b; }
    bool modoRegistroSql() const { return modoRegistroSql_; }
    // A timing summary line; nothing while the log is off.
    void log(const QString& cad);
    // Writes a tSucesos row; failures are raised.
    void suceso(const QString& cad);
    // The debug log file: carpetaTemporal + "logvox9.txt" (the system's
    // temporary folder when TEMP is not set).
    static QString ficheroLog();
    // Statements waiting in the SQL journal. At most limiteRegistroSql: past
    // it the oldest is dropped, and one tErrores row says so.
    int32_t nRegistroSql() const { return static_cast<int32_t>(registroSql_.size()); }
    static constexpr int32_t limiteRegistroSql = 32767;
    // The millisecond clock of the log (monotonic). Tests put their own;
    // returns the previous one.
    static std::function<int64_t()> estableceContadorMs(std::function<int64_t()> contador);
    static int64_t contadorMs();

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
    // Schema changes. One table builder per connection: nuevaTabla (or
    // añadeCamposTabla), nuevoCampo once per column, then creaTabla (or
    // modificaTabla). Type codes are the thirteen abstract codes.
    // ---------------------------------------------------------------------
    // An existing table is dropped with `eliminaSiExiste`, else error 2003.
    void nuevaTabla(const QString& tabla, bool eliminaSiExiste);
    // `defecto` Empty or Null: no default. Text defaults of codes 5 and 7
    // are quoted; dates of codes 2 and 10 become date literals.
    void nuevoCampo(const QString& nombre, int32_t tipo, int16_t tamaño, bool admiteNulos, bool clavePrimaria,
                    const Variant& defecto = Variant(), bool autonumerico = false);
    void creaTabla();
    QString sqlCreateTable() const;
    void añadeCamposTabla(const QString& tabla, bool silencioso);
    // Never raises: failed columns are shown unless the builder is silent.
    // False when any column could not be added.
    bool modificaTabla();
    void añadeCampoTabla(const QString& tabla, const QString& campo, int32_t tipo, int16_t tamaño, bool noUsado,
                         bool clavePrimaria, const Variant& defecto = Variant());
    // Applies to the next nuevoCampo only.
    void campoAutonumerico(bool b) { campoAutonumerico_ = b; }
    void modificaCampo(const QString& tabla, const QString& campo, int32_t tipo, int16_t tamaño, bool admiteNulos,
                       const Variant& defecto = Variant());
    void eliminaColumna(const QString& tabla, const QString& campo);
    void eliminaConstraints(const QString& tabla, const QString& campo);
    // These two never raise: what fails is shown with mensajeAplicacion.
    void creaClavePrimaria(const QString& nombre, const QString& tabla, const QString& campos, bool agrupada,
                           bool silencioso = false);
    void creaIndiceTabla(const QString& nombre, const QString& tabla, const QString& campos, bool silencioso = false,
                         bool unico = false);
    void creaClaveForanea(const QString& tabla, const QString& campo, const QString& tablaRef, const QString& campoRef);
    // An empty name is error 30020; any other failure is ignored.
    void eliminaTabla(const QString& tabla);
    QString nuevaTablaTemporal();
    // `claves`: "a,b"; `campos`: "nombre T 50 N,alta F x 01/01/2000,activo B".
    void creaTablaRapida(const QString& tabla, const QString& claves, const QString& campos);

    static constexpr int32_t errorTablaExiste = 2003;
    static constexpr int32_t errorTablaSinNombre = 30020;

    // ---------------------------------------------------------------------
    // Schema inspection. nTablas, nCampos and nClavesForaneas fill lists
    // read back by 1-based index; a call that finds nothing leaves the
    // previous list as it was (only the returned count is current).
    // ---------------------------------------------------------------------
    bool existeTabla(const QString& tabla);
    bool existeCampo(const QString& tabla, const QString& campo);
    bool existeIndice(const QString& tabla, const QString& indice);
    bool existeProcedimiento(const QString& nombre);
    int32_t nTablas();
    QString tabla(int16_t indice) const;
    Variant nCampos(const QString& tabla);
    // 0 name, 1 type text, 2 length, 3 default, 4 nulls allowed ("S"/"N"),
    // 5 primary key ("S"/"N"), 6 type code; any other number "".
    QString parametroCampo(int16_t indice, int32_t campo) const;
    int32_t nClavesForaneas(const QString& tabla);
    // "campoOrigen", "campoDestino", "tablaDestino", "claveForanea".
    QString parametroClaveForanea(int16_t indice, const QString& campo) const;
    Variant maxLength(const QString& tabla, const QString& campo);
    int16_t tamañoCampo(const QString& tabla, const QString& campo);
    int16_t tipoDatoCampo(const QString& tabla, const QString& campo);
    void añadeDefectoCampo(const QString& tabla, const QString& campo, const QString& defecto);
    // -1 when no row has that reference.
    int32_t codRef(const QString& tabla, const QString& campoRef, const QString& campoCod, const Variant& valor);
    void añadeReferenciaExterna(const QString& tablaOrigen, const QString& camposOrigen, const QString& tablaDestino,
                                const QString& camposDestino);
    // The catalogue the schema members ask; by default the connection's own.
    // Tests of engines that cannot run here answer the queries themselves.
    void catalogo(std::shared_ptr<motores::Catalogo> c) { catalogoPropio_ = std::move(c); }

    // ---------------------------------------------------------------------
    // Sequences, versions, roles and audits
    // ---------------------------------------------------------------------
    // Creates tSecuencias when missing and reads it as the sequence list.
    void cargaTablasSecuencia();
    int32_t codsiguiente(const QString& tabla, const QString& campoCod, const QString& filtro);

    // What verificaVersion reads of a program.
    struct DescripcionAplicacion {
        QString productName;
        int32_t Major = 0;
        int32_t Minor = 0;
        int32_t Revision = 0;
        // Folder the program runs from.
        QString Path;
        // The running program's own description (from the application object).
        static DescripcionAplicacion programa();
    };
    // False when the program is older than the minimum stored for it in
    // tVersiones (given in `versionMinima`, "3.2.10").
    bool verificaVersion(const DescripcionAplicacion& aplicacion, QString& versionMinima);
    int32_t creaRol(const QString& rol);
    // Comma-separated lists; no profiles means every profile.
    void añadeRol(const QString& roles, const QString& perfiles);
    void añadeRolAgentes(const QString& rol, const QString& agentes);
    void quitaRol(const QString& rol, const QString& perfiles);
    // One record audited at a time: auditaTabla before editing, finAuditaTabla
    // after, with the same table name.
    void auditaTabla(const QString& tabla, ado::Recordset& rs);
    void finAuditaTabla(const QString& tabla, const QString& claves, ado::Recordset& rs,
                        const QString& camposExcluidos = QString());
    Variant sqlInsertInto(const QString& tabla, ado::Recordset& rs);
    void selectInto(const QString& destino, const QString& campos, const QString& origen, const QString& cola,
                    bool añadeIdentidad);
    void insertaRegistrosTabla(const QString& origen, const QString& destino, const QString& campoClave);
    void duplicaRegistro(ado::Recordset& destino, ado::Recordset& origen);

    // ---------------------------------------------------------------------
    // Connection registry: this program's row in tConexiones, and the
    // keep-alive through which an administrator reaches it (mensaje, echar).
    // ---------------------------------------------------------------------
    // Writes the row (asking the public-IP service first; null ip when it
    // does not answer with an address). Never raises: false and
    // codConexion -1 on failure.
    bool añadeNuevaConexion(const DescripcionAplicacion& aplicacion, const Variant& delegacion,
                            const Variant& perfil, int32_t codAgente);
    int32_t codConexionRemota() const { return codConexion_; }
    // Called periodically; every fifth call stamps the row, flushes the SQL
    // journal and acts on the administrator's message. Never raises.
    void hit(QWidget* padre);
    static constexpr int32_t segundosAbandono = 30;
    // The public address as the service tells it, empty when it cannot be
    // had within the time-out or the answer is not an IP address.
    static QString ipPublica();
    // "http://" + the central server + the service's path.
    static QString urlIpPublica();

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
    // The text as the engine's string literal, quotes included, nothing
    // trimmed: how a value from outside (a name, a file name) goes inside
    // quotes in a statement. Exact whatever the text holds (quotes,
    // backslashes, comment marks).
    QString literal(const QString& texto) const;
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

    // ---------------------------------------------------------------------
    // Results bound to form controls (aConexion_controles.cpp). The grids'
    // rows keep the record's code in RowData and in the cell data of the
    // code columns; column 0 is the mark column.
    // ---------------------------------------------------------------------
    // The combo shows `rs`, which the connection keeps alive until the next
    // call. With `muestraPrimero` the first record is selected; with
    // `muestraSiUnico`, the only one of a one-record result. Returns the count.
    int32_t cargaComboRs(const Recordset& rs, controles::ListaLigada& combo, bool muestraPrimero,
                         bool muestraSiUnico);
    // BoundColumn and ListField are set only where they are empty (values
    // set at design time win); `combo2` (may be null) gets the same rows.
    int32_t cargaCombo(const QString& sql, const QString& campoCod, const QString& campoDes,
                       controles::ListaLigada& combo, controles::ListaLigada* combo2, bool muestraPrimero,
                       bool muestraSiUnico);
    // SELECT cod,des FROM tabla [WHERE condicion] [ORDER BY orden]: the
    // table, condition and order are the caller's SQL, placed as given.
    void cargaLista(controles::DataList& lista, const QString& tabla, const QString& campoCod,
                    const QString& campoDes, const QString& condicion, const QString& orden,
                    bool muestraPrimero);
    // One row per record: a tab and the value of each description column.
    // With one code column a null code raises error 94; with several, null
    // codes are skipped. Returns the count.
    int32_t cargaGrid(controles::Rejilla& grid, const QString& sql, const QString& camposCod,
                      const QString& camposDes, bool marcaTodos, bool sinCabecera);
    // Reloads the rows keeping the top row and the selected rows (found
    // again by their code); rows whose inactive flag is true are grey.
    void rellenaGrid(controles::Rejilla& grid, const QString& sql, const QString& campoDes,
                     const QString& campoCod, const QString& campoInactivo);
    // Writes the form's controls into the record's fields: a control takes
    // part when its `tag` property is not empty; the tag's first letter is
    // the kind (T text, C data combo, L fixed list "v0;v1;...", N whole
    // number, R real, H check box, D any Value, F date) and the field is the
    // control's object name without its first letter. Does not save the
    // record. Never raises: the first failure is shown, naming the field.
    void grabaDatos(QWidget* formulario, ado::Recordset& rs);
    // The source's current record into the destination's, field by name,
    // except codMarcaBD; a null into an unsigned-byte field becomes 0.
    void cargaRst(ado::Recordset& destino, const Variant& noUsado, ado::Recordset& origen);
    // Null for an empty text, the value otherwise; valorC as currency
    // (a text that is no number raises error 13).
    static Variant valor(const Variant& v);
    static Variant valorC(const Variant& v);
    // Always raises error 20000.
    [[noreturn]] QString campoTexto(const QString& tabla, const QString& columna);

    static constexpr int32_t errorCampoTextoNoDefinido = 20000;

    // ---------------------------------------------------------------------
    // Pictures, text and clipboard tables, documents and stored files
    // (aConexion_ficheros.cpp).
    // ---------------------------------------------------------------------
    // The file's bytes into a binary field (the record is not saved here).
    void cargaImagen(ado::Field campo, const QString& fichero);
    // The picture held in a binary field, read through a temporary file of
    // its own (removed after); a null image for a null field or a failure,
    // which is shown.
    QImage obtieneImagen(const ado::Field& campo);
    // The same, decoded in memory; a failure is shown in a warning box.
    QImage obtieneImagenMemoria(const ado::Field& campo);
    // Fixed-width lines into `tabla`, field by field ("1-5:6-8": only each
    // item's length counts), with the progress window. A line feed ends a
    // line: the empty lines at the end of the data (after a final line
    // feed) are no records; an empty line between others is a record whose
    // fields are all null. Rows are committed in groups (inside a
    // transaction the caller has open, they are the caller's to commit).
    // False after showing the failure, with how many records were loaded;
    // the rows saved before it stay.
    bool cargaTablaTextoFijo(const QString& tabla, const QString& definicion, const QString& datos,
                             QWidget* padre);
    // A temporary table (cod, c0, c1, ...) from cells copied to the
    // clipboard, named "tExt_" + the date and time as the engine names its
    // temporary tables ("#tExt_..." on SQL Server); returns its name, also
    // when the clipboard was empty. A row with more cells than the first
    // raises (the rows before it stay).
    QString excelTemporal();
    // Opens the file with the desktop's associated program
    // (plataforma::abreConProgramaAsociado). A missing file, or one the
    // desktop cannot open, raises error 53 with a Spanish description.
    static void abrirPdf(const QString& fichero);
    static void abrirFichero(const QString& fichero);
    // Deletes a stored file of the file store: its blocks and its row, in
    // one transaction, undone as a whole when either statement fails; the
    // failure is raised. Inside a transaction the caller has open, the two
    // statements are part of it and the caller ends it.
    void eliminafichero(int32_t codFichero);

    // ---------------------------------------------------------------------
    // Bootstrap files beside the program (aConexion_arranque.cpp): conex.cfg,
    // bdstart.cfg, respaldobd.cfg; see conexion/arranqueConexion.h.
    // "End the program" is comun::finPrograma(); when it returns (a test's
    // function), the member returns as well, with false.
    // ---------------------------------------------------------------------
    // The folder of an Access database (type 0 only), kept in conex.cfg.
    void estableceConexion(int32_t tipoConexion, QWidget* propietario, const QString& baseDatos);
    // Opens one of bdstart.cfg's connections; true once it is open.
    bool solicitaConexion();
    // The chosen entry of `conexiones` (entry 1 first): its number, -1
    // cancelled, -2 the host form's data (given in `desdeHost`).
    static int16_t seleccionaConexion(const QStringList& conexiones, EntradaConexion* desdeHost = nullptr);
    // Where the bootstrap files are; the program's folder unless set.
    QString carpetaArranque() const;
    void carpetaArranque(const QString& carpeta) { carpetaArranque_ = carpeta; }
    // The folder dialog of estableceConexion (tests answer it): the chosen
    // folder, empty when cancelled. Returns the previous one.
    using SelectorCarpeta = std::function<QString(QWidget* propietario, const QString& titulo)>;
    static SelectorCarpeta estableceSelectorCarpeta(SelectorCarpeta selector);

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
    // Starts a transaction; false when one is already open on the connection
    // (the statements then belong to it, and its owner ends it).
    bool empiezaTransaccionPropia();
    // Undoes the open transaction; a connection lost with the failure has
    // undone it already.
    void deshazTransaccion();
    void muestraErrorApertura(const QString& descripcion);
    void anotaHistorial(const QString& texto);
    void escribeErrorEjecucion(const QString& descripcion, const QString& comando);
    QString literalAplanado(const QString& texto) const;

    std::unique_ptr<ado::Connection> con_;
    // The result set last bound to a combo (cargaCombo, cargaComboRs).
    Recordset rsCombo_;

    // Settings: those of the connection string, and the rest.
    AjustesConexion ajustes_;
    QString cadenaConexion_;
    bool conexionAsincrona_ = false;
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

    // The table builder: the table, its column definitions, its key columns (",").
    QString textoDefecto(int32_t tipo, const Variant& defecto) const;
    void ejecutaIgnorandoError(const QString& sql);
    std::vector<plataforma::Error> añadeDefiniciones();
    void creaIndiceOClave(const QString& nombre, const QString& tabla, const QString& campos, bool esClave,
                          bool agrupada, bool unico);
    QString tablaConstruccion_;
    // One definition per column, kept apart: a default may hold any text,
    // ";" and "," included, so they are never split again.
    QStringList definicionesCampos_;
    QString camposClave_;
    bool modificacionSilenciosa_ = false;
    bool campoAutonumerico_ = false;

    // Registry.
    void limpiaMensaje(const QString& leido);
    int32_t contadorHit_ = 0;

    // Diagnostics.
    void escribeLog(const QString& linea, bool lineaVaciaDetras = false);
    void anotaSentenciaLog(ado::Recordset* recordset);
    void anotaRegistroSql(const QString& texto);
    void vuelcaRegistroSql();
    bool modoDepuracion_ = false;
    bool encriptarDepuracion_ = false;
    bool modoRegistroSql_ = false;
    bool registrandoSql_ = false;
    int64_t inicioQuery_ = 0;
    int64_t tiempoTotal_ = 0;
    int64_t tiempoParcial_ = 0;
    int64_t inicioLog_ = 0;
    bool logIniciado_ = false;  // inicioLog_ holds the first log call's tick
    std::deque<QString> registroSql_;
    bool avisoRegistroSqlLleno_ = false;

    std::shared_ptr<motores::Catalogo> catalogo();
    std::shared_ptr<motores::Catalogo> catalogoPropio_;

    // Inspection lists, filled from their first entry by each call.
    QStringList tablas_;
    std::vector<motores::DescripcionCampo> campos_;
    std::vector<motores::ClaveForanea> clavesForaneas_;

    QString carpetaArranque_;
    bool abreEntrada(const EntradaConexion& e, fAccesoBaseDatos& espera);

    // Audit: the table and its record's values as text, before editing.
    QString tablaAuditada_;
    QStringList valoresAuditados_;
};
