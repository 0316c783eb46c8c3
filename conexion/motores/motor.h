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

#include <plataforma/variant.h>

#include <QDateTime>
#include <QString>

#include <cstdint>
#include <optional>

namespace motores {

// The settings of a connection that take part in its connection string.
// aConexion may keep its settings in one of these and pass it as it is.
struct AjustesConexion {
    QString provider;
    QString servidor;
    QString baseDatos;
    QString login;
    QString password;
    int32_t puerto = 0;               // 16-bit in aConexion's interface, 32-bit inside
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

protected:
    // " FROM DUAL" where the engine needs a table to select a value.
    virtual QString sinTabla() const = 0;
};

// The engine of a connection type; MotorNulo for a code it does not know.
const Motor& motorPara(int32_t tipoConexion);

// ---- Engine-independent pieces of the catalogue and the settings

// Name of an abstract type code ("Entero largo" ...); Empty outside 0 to 12.
plataforma::Variant descTipoDato(int32_t codigo);

// Type code of a SQL Server type name, compared exactly ("int", not "INT").
// An unknown name is error 20000.
int32_t tipoDatoSqlServerAC(const QString& nombreTipo);

// The folder of the database file as `conecta` keeps it: with a separator
// at the end, and the program's folder when none was given. A folder that
// ends in "\" or "/" is left as it is; otherwise the platform's separator is
// added ("\" on Windows).
QString carpetaBaseDatos(const QString& directorioBD);

// Number and source of the errors the engines raise.
inline constexpr int32_t errorNoDefinido = 20000;
QString origenErrores();

}  // namespace motores
