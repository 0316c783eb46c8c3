#pragma once
// A connection to one database, with the classic members and events.
//
// Events are Qt signals emitted on the thread that owns the Connection: for
// synchronous calls before the call returns, for asynchronous ones when that
// thread lets events run. Every statement (Execute, Recordset::Open, Requery)
// raises willExecute before it runs and executeComplete after it ends, also
// when it fails; driver warnings arrive as infoMessage before executeComplete.
//
// The only other thread is the connection's worker, started on the first
// asynchronous call; it carries asynchronous opens and statements one at a
// time. A synchronous call made while one is running waits for it.

#include <ado/ado_export.h>

#include <ado/constantes.h>
#include <ado/error.h>
#include <plataforma/variant.h>

#include <QObject>
#include <QString>

#include <cstdint>
#include <memory>

namespace ado {

class Recordset;
namespace detalle { class Nucleo; }

class ADO_EXPORT Connection : public QObject {
    Q_OBJECT
public:
    explicit Connection(QObject* parent = nullptr);
    ~Connection() override;
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    // The caller's text, always, whatever it was translated to.
    QString ConnectionString() const;
    void setConnectionString(const QString& cadena);
    int ConnectionTimeout() const;            // login time-out, seconds (default 15)
    void setConnectionTimeout(int segundos);
    int CommandTimeout() const;               // statement time-out, seconds (default 30, 0 = none)
    void setCommandTimeout(int segundos);
    int CursorLocation() const;               // adUseServer (default) or adUseClient
    void setCursorLocation(int ubicacion);
    int State() const;                        // ObjectState bits

    // opciones: adOptionUnspecified (synchronous) or adAsyncConnect (returns
    // at once in adStateConnecting; connectComplete tells the outcome).
    void Open(const QString& cadena = {}, const QString& usuario = {}, const QString& clave = {},
              int opciones = adOptionUnspecified);
    void Close();

    // opciones: -1, adExecuteNoRecords (returns nullptr), adAsyncExecute
    // (+ adExecuteNoRecords). Without adExecuteNoRecords the result is a
    // Recordset with the connection's CursorLocation: open when the statement
    // gave rows, closed when it gave none, executing while asynchronous.
    // `registrosAfectados` receives the count of a synchronous statement.
    std::shared_ptr<Recordset> Execute(const QString& sql, int64_t* registrosAfectados = nullptr,
                                       int opciones = adOptionUnspecified);

    // "Data Source" (as the connection string gave it, or the driver's
    // server/file), "DBMS Name", "DBMS Version". Empty when unknown.
    plataforma::Variant Properties(const QString& nombre) const;
    // Whether a server-side cursor's rows come as they are read (SQLite, the
    // native MariaDB/MySQL provider), so that memory does not grow with the
    // result; false through ODBC, whose drivers may hold a result whole.
    bool leeEnFlujo() const;

    // adSchemaTables: a client recordset with TABLE_CATALOG, TABLE_SCHEMA,
    // TABLE_NAME, TABLE_TYPE ("TABLE", "VIEW", ...), DESCRIPTION.
    std::shared_ptr<Recordset> OpenSchema(int esquema);

    // Transactions: the statements between BeginTrans and CommitTrans (or
    // RollbackTrans) are one unit of work. One level only: BeginTrans inside
    // an open transaction is error 3219. Returns the level (1).
    int BeginTrans();
    void CommitTrans();
    void RollbackTrans();

    // Stops a running asynchronous open or statement.
    void Cancel();

    std::shared_ptr<detalle::Nucleo> nucleo() const { return n_; }

signals:
    void willExecute(const QString& source, int cursorType, int lockType, int options);
    void executeComplete(qint64 recordsAffected, const ado::Error* error, int status,
                         ado::Recordset* recordset);
    void connectComplete(const ado::Error* error, int status);
    void infoMessage(const ado::Error* error, int status);

private:
    std::shared_ptr<detalle::Nucleo> n_;
};

}  // namespace ado
