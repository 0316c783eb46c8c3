#pragma once
// cDervanto: the file store kept inside the customer's database.
//
//   tCarpetas      (codCarpeta, carpeta, codCarpetaPadre)   a folder tree; 1 is "RAIZ"
//   tFicheros      (codFichero, codCarpeta, nombre, nBloques, comprimido, fechaUm)
//   tDatosFichero  (codFichero, nBloque, datos)             10240-byte blocks, 1 first
//
// Fetching streams the blocks into a temporary file beside the target and
// renames it over the old file only when every block has arrived and been
// checked: a cancelled, failed or killed fetch leaves the old file as it was,
// and memory does not grow with the file's size. Uploading adds the file as
// "<nombre>.new" and renames it when its last block is in, so the old copy
// stays visible until the new one is complete.
//
// Everything runs on the thread that owns the object; long loops let window
// messages run after every block, which is how `cancelar` reaches them.

#include <conexion/aConexion.h>

#include <QFile>
#include <QObject>
#include <QString>

#include <cstdint>
#include <memory>
#include <vector>

namespace plataforma {
class CompresorFichero;
}

class cDervanto : public QObject {
    Q_OBJECT
public:
    static constexpr int kTamañoBloque = 10240;
    // Blocks read per statement: bounded memory on every driver, whatever
    // the driver does with a result set.
    static constexpr int kBloquesPorLectura = 256;
    // A one-call upload commits what it has written every kMsPorTransaccion
    // or every kBloquesPorTransaccion blocks (80 MiB), whichever comes first:
    // other sessions of the database (workstations fetching, on SQLite even
    // readers) never wait long for the upload, and each transaction stays
    // bounded; a fast upload is one transaction, as each commit costs the
    // engine a write to disk.
    static constexpr int kMsPorTransaccion = 500;
    static constexpr int kBloquesPorTransaccion = 8192;

    explicit cDervanto(QObject* parent = nullptr);
    ~cDervanto() override;

    // The connection to use (not owned, never closed here).
    void conexion_ac(aConexion* c) { conexion_ = c; }
    aConexion* conexion_ac() const { return conexion_; }
    bool descargando() const { return descargando_; }
    int32_t codFicheroSubido() const { return codFicheroSubido_; }

    // Folder path inside the store ("\" or "/" separated) to its code; -1
    // when a folder of the path does not exist; "", "\" and "/" are the root.
    int32_t obtieneCodCarpeta(const QString& directorio);
    bool existeDirectorio(const QString& directorio);
    // The code of the file `nombre` in the store folder; -1 when it is not there.
    int32_t obtieneCodFichero(int32_t codCarpeta, const QString& nombre);

    // One entry of a store folder's listing.
    struct Entrada {
        QString nombre;                 // as stored: show it through plataforma::nombreLegible
        bool esCarpeta = false;
        int64_t tamaño = 0;             // bytes held (files)
        int32_t nBloques = 0;
        bool comprimido = false;
        plataforma::Variant fechaUm;    // the last upload; Null when not known
    };
    // The sub-folders of a store folder, then its files, each by name.
    std::vector<Entrada> contenidoCarpeta(int32_t codCarpeta);
    // Creates the folders of a store path that are missing (parents first)
    // and returns the code of the last one.
    int32_t creaDirectorio(const QString& directorio);

    bool descarga(const QString& fichero, const QString& directorio, const QString& directorioLocal);
    bool bajaFichero(int32_t codFichero, const QString& directorioLocal, const QString& fichero);
    void cancelar() { descargando_ = false; }
    void eliminafichero(int32_t codFichero);

    // Mirrors a store folder and its sub-folders into a local folder. A file
    // or folder whose stored name cannot be a local name (see
    // plataforma::motivoNombreNoValido) is reported through `estado` as an
    // error and left out; the rest goes on.
    void virtualizaDirectorio(const QString& origen, const QString& destino, plataforma::CompresorFichero& jzp);

    // Upload: in one call, or (asincronamente) started here and carried one
    // block per `pasoSubirFichero` call until it returns false.
    bool subeFichero(int32_t codCarpeta, const QString& fichero, const QString& nombre, bool comprimido,
                     bool asincronamente);
    bool pasoSubirFichero();

    void creaTablas();

    // Expands "<fichero>.jzp" into `fichero` and removes the ".jzp" whether
    // the expansion worked or not: one that could not be expanded is of no
    // use, and must not be left beside the file. Raises the component's error.
    static void expandeJzp(plataforma::CompresorFichero& jzp, const QString& fichero);

    // Opens a connection of the class's own when none is set (or hands out
    // the one set when it is open), with the string the engine writes for
    // `ajustes`; a store is reached over the network (SQL Server's string
    // names the TCP library). `salida` receives it. False, with the reason
    // through `estado`, when it does not open.
    bool conecta(const AjustesConexion& ajustes, aConexion** salida = nullptr);

signals:
    void progreso(float avance, qint32 resta, qint32 velocidad);
    void estado(const QString& mensaje, bool error);
    void ficheroSubido();
    void ficheroBajado(const QString& fichero, bool comprimido);

private:
    struct Subida;
    aConexion& con();
    bool escribeBloque();
    bool terminaSubida();
    void fallaSubida(const QString& descripcion);

    aConexion* conexion_ = nullptr;
    std::unique_ptr<aConexion> propia_;  // the connection `conecta` opened, when it did
    bool descargando_ = false;
    int32_t codFicheroSubido_ = 0;
    std::unique_ptr<Subida> subida_;
};
