#pragma once
// The database engines behind aConexion. Everything that differs from one
// engine to another lives in one class per engine: the connection string,
// the pieces of SQL the dialect members write, the type catalogue and the
// engine's error facts. aConexion asks `motorPara(tipoConexion)` and hands
// the call on; nothing else in the system tests the connection type.
//
//   0 MotorAccess     Jet database file
//   1 MotorSqlServer  SQL Server, also Azure SQL
//   2 MotorMySql      MySQL through ODBC
//   3 MotorOracle     Oracle
//   4 MotorSqlite     SQLite database file, no server
//   any other code    MotorNulo: empty texts, nothing to open
//
// Engines are stateless singletons. What a piece needs from the connection
// comes in as an argument: the settings for the connection string (taken by
// reference, because MySQL and Oracle adjust them), and a ContextoDialecto
// for the pieces that depend on the server's language or clock offset.

#include <conexion/conexion_export.h>
#include <plataforma/variant.h>

#include <QDateTime>
#include <QDir>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace ado {
class Connection;
class Recordset;
}

namespace motores {

// What the catalogue and schema members of an engine need from the open
// connection: statements run directly on it (not through aConexion's retry
// path), whose errors reach the caller unchanged. CatalogoAdo below is the
// real one; tests may answer the queries themselves.
class Catalogo {
public:
    virtual ~Catalogo() = default;
    // Rows of a query in a client-side (filterable) result; a statement that
    // gives no rows gives a closed result.
    virtual std::shared_ptr<ado::Recordset> consulta(const QString& sql) = 0;
    virtual void ejecuta(const QString& sql) = 0;
    // The provider's tables schema rowset (TABLE_NAME, TABLE_TYPE, ...).
    virtual std::shared_ptr<ado::Recordset> esquemaTablas() = 0;
    // The connection's type code, as the 20000 errors append it.
    virtual int32_t tipoConexion() const = 0;
    virtual QString login() const = 0;
};

class CatalogoAdo final : public Catalogo {
public:
    CatalogoAdo(ado::Connection& con, int32_t tipo, QString login)
        : con_(con), tipo_(tipo), login_(std::move(login)) {}
    std::shared_ptr<ado::Recordset> consulta(const QString& sql) override;
    void ejecuta(const QString& sql) override;
    std::shared_ptr<ado::Recordset> esquemaTablas() override;
    int32_t tipoConexion() const override { return tipo_; }
    QString login() const override { return login_; }

private:
    ado::Connection& con_;
    int32_t tipo_;
    QString login_;
};

// One column of the table builder, as nuevoCampo hands it to the engine.
struct Columna {
    QString nombre;
    int32_t codigo = 0;     // abstract type code
    QString tipo;           // tipoDato of the code and size
    bool admiteNulos = true;
    QString defecto;        // default text, already a literal; empty: none
    bool autonumerico = false;
};

// One column description of nCampos; the fields in parametroCampo's order.
struct DescripcionCampo {
    QString nombre;
    QString tipo;           // type text (see each engine's nCampos)
    QString longitud;
    QString defecto;
    bool admiteNulos = false;
    bool clavePrimaria = false;
    int32_t codigo = 0;
};

// One foreign key of nClavesForaneas.
struct ClaveForanea {
    QString campoOrigen;
    QString campoDestino;
    QString tablaDestino;
    QString nombre;
};

// The settings of a connection that take part in its connection string.
// aConexion may keep its settings in one of these and pass it as it is.
struct AjustesConexion {
    QString provider;
    QString servidor;
    QString baseDatos;
    QString login;
    QString password;
    int32_t puerto = 0;               // the whole port, 0 to 65535
    QString sid;                      // Oracle service name
    QString driver;                   // MySQL ODBC driver; empty means "mySQL"
    QString directorioBD;             // already through carpetaBaseDatos
    QString lenguajeConexion = QStringLiteral("spanish");
    bool conexionEncriptada = false;  // SQL Server
    bool servidorRemoto = false;      // SQL Server
};

// The state of an open connection that some dialect pieces read.
struct ContextoDialecto {
    int16_t zonaHoraria = 0;    // hours added to the SQL Server clock
    QString lenguajeServidor;   // only "us_english", exactly, counts as English
    bool azure = false;
};

class Motor {
public:
    virtual ~Motor() = default;

    virtual int32_t tipoConexion() const = 0;
    // Name shown wherever the system lists the engines ("MS Access", ...).
    virtual QString nombre() const = 0;

    // ---- Settings and connection string

    // Provider that `conecta` puts in an empty `provider` (empty: none).
    virtual QString providerPorDefecto() const = 0;
    // Whether the database is a file on the workstation's reach (Access,
    // SQLite): `ubicacion` has a folder to give.
    virtual bool esFichero() const = 0;
    // Whether `conecta` asks the server's edition after opening, to learn
    // that it is Azure SQL ("SQL Azure").
    virtual bool compruebaEdicionTrasConectar() const = 0;
    // The statement that reads the connection's language after opening
    // (column "lenguaje"); empty where the engine has none to read.
    virtual QString consultaLenguajeServidor() const = 0;
    // Port the engine's server listens on by default (0: no port).
    virtual int32_t puertoPorDefecto() const = 0;
    // Separator `conecta` puts after the database folder: the platform's,
    // unless the engine's paths are always of one kind (Access: Windows).
    virtual QChar separadorCarpeta() const { return QDir::separator(); }
    // The connection string of these settings. MySQL and Oracle change a
    // port of 1433 (the SQL Server default) into their own, and Oracle
    // forces its provider: those changes stay in `a`, as they stay in the
    // connection's settings. Empty: the engine has no string (the open fails).
    virtual QString cadenaConexion(AjustesConexion& a) const = 0;
    // Folder of the open database file, from the connection's "Data Source"
    // property; empty for engines without a file.
    virtual QString ubicacion(const QString& fuenteDatos) const = 0;

    // ---- Error facts

    // Error number of a duplicate key (ERindiceDuplicado).
    virtual int32_t errorIndiceDuplicado() const = 0;
    // Error number of a statement time-out (ERtimeOut).
    virtual int32_t errorTimeOut() const = 0;
    // Whether a failed statement's description is the SQL Server protocol
    // sequence error, which is retried once and never logged.
    virtual bool esErrorProtocolo(const QString& descripcion) const = 0;

    // ---- Dialect

    virtual QString fecha(const QDateTime& d, const ContextoDialecto& c) const = 0;
    virtual QString fechaHora(const QDateTime& d, const ContextoDialecto& c) const = 0;
    QString between(const QDateTime& desde, const QDateTime& hasta, const ContextoDialecto& c) const;
    virtual QString ahora(const ContextoDialecto& c) const = 0;
    virtual QString hoy(const ContextoDialecto& c) const = 0;
    // The statements that read the server's clock (ahoraSistema, hoySistema):
    // column "ahora", column "hoy".
    QString consultaAhora(const ContextoDialecto& c) const;
    QString consultaHoy(const ContextoDialecto& c) const;
    virtual QString concat(const QString& s) const = 0;
    // `lista`: columns separated by ","; an empty list is error 5.
    virtual QString concatena(const QString& lista) const = 0;
    virtual QString siNulo(const QString& columna, const QString& valor) const = 0;
    virtual QString condicion(const QString& e, const QString& siCierto, const QString& siFalso) const = 0;
    virtual QString sql_like(const QString& columna, const QString& patron) const = 0;
    // The text as a string literal of this engine, quotes included: every
    // member that places a caller's text inside quotes writes it with this,
    // and nothing else quotes. The default doubles the quotes, which is exact
    // on every engine here: MySQL/MariaDB sessions run with
    // NO_BACKSLASH_ESCAPES (the data layer sets it on every open), so a
    // backslash is an ordinary character there too.
    virtual QString literal(const QString& texto) const;
    virtual QString bol(bool b) const = 0;
    virtual plataforma::Variant bolv(bool b) const = 0;
    virtual plataforma::Variant verdad() const = 0;
    virtual bool bolActivo(const plataforma::Variant& v) const = 0;
    // The statement `update` runs; empty when there is nothing to run.
    virtual QString update(const QString& tabla, const QString& set, const QString& join,
                           const QString& where) const = 0;

    // ---- Type catalogue

    // DDL text of an abstract type code (Empty outside the table). `tamaño`
    // is the length of code 7 and the decimals of code 12.
    virtual plataforma::Variant tipoDato(int32_t codigo, int16_t tamaño) const = 0;
    // Type code of a column as the engine's catalogue names it.
    virtual int32_t datoTipo(const QString& nombreTipo, int16_t tamaño, int16_t decimales) const = 0;
    // Type code of an ADO field type; nullopt for a type the engine does not
    // know, for which aConexion sounds the beep and answers 0.
    virtual std::optional<int32_t> tipoDatoType(int32_t tipoAdo, int16_t precision,
                                                int16_t decimales) const = 0;

    // ---- Schema changes (the table builder and the single statements)

    // The definition nuevoCampo appends: name, DDL type and clauses.
    virtual QString definicionCampo(const Columna& c) const = 0;
    // Whether an autonumeric column's definition already makes it the key
    // (the builder then leaves it out of the PRIMARY KEY clause).
    virtual bool autonumericoEsClave() const { return false; }
    // modificaCampo: the statement that changes the column's type and
    // nullability (and, where the engine does it in the same statement, its
    // default), and the statement that sets the default afterwards (empty:
    // nothing more to run).
    virtual QString alteraColumna(const QString& tabla, const Columna& c) const;
    virtual QString fijaDefecto(const QString& tabla, const QString& columna, const QString& defecto) const;
    // añadeCampoTabla: a boolean column filled with its default becomes NOT
    // NULL (empty: the engine cannot change it; it stays as added).
    virtual QString columnaBooleanaNoNula(const QString& tabla, const QString& columna) const;
    // The query whose rows name the column's default constraints (empty:
    // the engine keeps defaults in the column itself).
    virtual QString consultaRestriccionesDefecto(const QString& tabla, const QString& columna) const;
    // An item of an index column list, written as the engine quotes names.
    virtual QString columnaIndice(const QString& columna) const;
    virtual QString clavePrimaria(const QString& nombre, const QString& tabla, const QString& columnas,
                                  bool agrupada) const;
    // Removing an index before creating it again (errors are ignored).
    virtual QString borraIndice(const QString& nombre, const QString& tabla) const;
    virtual void creaClaveForanea(Catalogo& cat, const QString& tabla, const QString& columna,
                                  const QString& tablaRef, const QString& columnaRef) const;
    // The name of a temporary table built on `base` ("temp_5_0042") and
    // whether a leftover table of that name must be dropped first.
    virtual QString nombreTablaTemporal(const QString& base, const ContextoDialecto& c) const;
    virtual bool tablaTemporalPermanente() const { return true; }

    // ---- Schema inspection. The defaults are the answers of an engine
    // without a catalogue: error 20000, false or 0 as each member gives them.

    virtual bool existeTabla(Catalogo& cat, const QString& tabla) const;
    virtual bool existeCampo(Catalogo& cat, const QString& tabla, const QString& columna) const;
    virtual bool existeIndice(Catalogo& cat, const QString& tabla, const QString& indice) const;
    virtual bool existeProcedimiento(Catalogo& cat, const QString& nombre) const;
    virtual QStringList tablas(Catalogo& cat) const;
    // Fills `lista` from its first entry, one entry per column (entries past
    // the last column keep what an earlier call left); returns the count.
    virtual int32_t nCampos(Catalogo& cat, const QString& tabla, std::vector<DescripcionCampo>& lista) const;
    virtual int32_t clavesForaneas(Catalogo& cat, const QString& tabla, std::vector<ClaveForanea>& lista) const;
    virtual plataforma::Variant maxLength(Catalogo& cat, const QString& tabla, const QString& columna) const;
    virtual int16_t tamañoCampo(Catalogo& cat, const QString& tabla, const QString& columna) const;
    virtual int16_t tipoDatoCampo(Catalogo& cat, const QString& tabla, const QString& columna) const;
    virtual QString añadeDefectoCampo(Catalogo& cat, const QString& tabla, const QString& columna,
                                      const QString& defecto) const;

    // ---- Sequences, roles, copies

    // The call of the database-side routine that hands out the next code of
    // a table listed in tSecuencias (first column of its row); empty: the
    // engine has none and max()+1 is used.
    virtual QString llamadaSecuencia(const QString& tabla, const QString& campoCod) const;
    // An INSERT of one row unless `existe` (a query) finds it; empty: the
    // engine has no such statement and the caller asks first.
    virtual QString insertaSiNoExiste(const QString& existe, const QString& tabla, const QString& columnas,
                                      const QString& valores) const;
    virtual QString selectInto(const QString& destino, const QString& columnas, const QString& origen,
                               const QString& cola) const;
    // Whether one execution may carry several statements separated by ";"
    // (the audit's batch); otherwise they are sent one by one.
    virtual bool admiteLotes() const { return true; }
    // A date of sqlInsertInto, quoted, to the minute.
    virtual QString fechaInsercion(const QDateTime& d) const;

protected:
    // " FROM DUAL" where the engine needs a table to select a value.
    virtual QString sinTabla() const = 0;
};

// The engine of a connection type; MotorNulo for a code it does not know.
// Exported for the launcher's window title, which names the engine; the
// rest of the engines stays inside the library.
CONEXION_EXPORT const Motor& motorPara(int32_t tipoConexion);

// ---- Engine-independent pieces of the catalogue and the settings

// Name of an abstract type code ("Entero largo" ...); Empty outside 0 to 12.
plataforma::Variant descTipoDato(int32_t codigo);

// Type code of a SQL Server type name, compared exactly ("int", not "INT").
// An unknown name is error 20000.
int32_t tipoDatoSqlServerAC(const QString& nombreTipo);

// The folder of the database file as `conecta` keeps it: with a separator
// at the end, and the program's folder when none was given. A folder that
// ends in "\" or "/" is left as it is; otherwise `separador` is added (by
// default the platform's, "\" on Windows).
QString carpetaBaseDatos(const QString& directorioBD, QChar separador = QDir::separator());

// Number and source of the errors the engines raise.
inline constexpr int32_t errorNoDefinido = 20000;
QString origenErrores();
// Error 20000 with `texto` followed by the connection type.
[[noreturn]] void noDefinido(const QString& texto, int32_t tipoConexion);

}  // namespace motores
