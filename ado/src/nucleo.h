#pragma once
// What a Connection shares with its recordsets: the provider link, the lock
// that makes one thread at a time use it, the worker thread, the settings.
// Recordsets hold it by shared_ptr, so a recordset that outlives its
// Connection finds a closed link and raises "object closed", never crashes.

#include "proveedor.h"

#include <ado/cadena.h>
#include <ado/connection.h>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>

namespace ado::detalle {

// The per-connection worker: runs queued jobs one after another. Started on
// the first job; stopped and joined by its destructor.
class Trabajador {
public:
    ~Trabajador();
    void encola(std::function<void()> trabajo);
    void espera();  // until the queue is empty and no job runs

private:
    void bucle();
    std::thread hilo_;
    std::mutex m_;
    std::condition_variable cv_;
    std::deque<std::function<void()>> cola_;
    bool ocupado_ = false;
    bool fin_ = false;
};

// The outcome of one statement, built on whichever thread ran it and handed
// to the owner's thread.
struct Resultado {
    std::unique_ptr<Cursor> cursor;                // kept open for a server cursor
    std::vector<Columna> columnas;
    std::vector<std::vector<Variant>> filas;       // client cursor: every row
    bool tieneFilas = false;
    bool cliente = false;
    int64_t afectados = -1;
    std::optional<Error> error;
    std::vector<Diagnostico> avisos;
};

class Nucleo {
public:
    std::mutex mutex;                 // held by whoever calls into `enlace`
    std::unique_ptr<Enlace> enlace;   // null while closed
    // The same link, readable without the lock: only to interrupt a running
    // call from the owner's thread. Set and cleared with `enlace`.
    std::atomic<Enlace*> enlaceVivo{nullptr};
    void ponEnlace(std::unique_ptr<Enlace> e) { enlaceVivo = e.get(); enlace = std::move(e); }
    void interrumpe() { if (Enlace* e = enlaceVivo.load()) e->interrumpe(); }
    Motor motor = Motor::Otro;
    QString proveedor;                // source of this connection's errors

    // Owner thread only.
    Connection* conexion = nullptr;   // cleared when the Connection goes
    int estado = adStateClosed;
    int asincronas = 0;               // asynchronous statements in flight
    QString cadena;
    int tiempoConexion = 15;
    int tiempoComando = 30;
    int ubicacion = adUseServer;
    bool enTransaccion = false;
    CadenaTraducida traducida;

    Trabajador trabajador;

    // Runs one statement with the link locked. Never throws: the error goes
    // into the result. `cliente` reads every row; `sinFilas` discards them.
    Resultado ejecuta(const QString& sql, bool cliente, bool sinFilas);
    std::unique_ptr<Cursor> ejecutaParametros(const QString& sql, const std::vector<Variant>& parametros);

    void exigeAbierta() const;
    // Event helpers: they do nothing once the Connection is gone.
    void antes(const QString& sql, int cursorType, int lockType, int opciones);
    void despues(const Resultado& r, Recordset* rs);
    // Posts `f` to the owner's thread (to run when it lets events run).
    void alDueño(std::function<void()> f);
};

Error errorCerrado();
Error errorSinRegistro();

}  // namespace ado::detalle
