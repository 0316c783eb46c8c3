#pragma once
// The compression component of ".jzp" files: one file compressed into
// another as standard zstd frames (so `zstd -d` also opens them). It is used
// as the launcher always used it: set the source, set the target, expand.
//
// Both directions stream through fixed buffers: memory does not grow with
// the file's size. The target is written to a temporary file beside it and
// renamed over the old one only when complete, so a failed or interrupted
// run leaves the old target as it was.
//
// Failures raise plataforma::Error: 53 the source is missing, 70 the target
// cannot be replaced (in use or no permission), 75 another file error,
// 30001 the compressed content is damaged.

#include <plataforma/plataforma_export.h>

#include <QString>

namespace plataforma {

class PLATAFORMA_EXPORT CompresorFichero {
public:
    static constexpr int32_t errorFicheroNoEncontrado = 53;
    static constexpr int32_t errorPermisoDenegado = 70;
    static constexpr int32_t errorAccesoRuta = 75;
    static constexpr int32_t errorContenidoDanado = 30001;

    void origen(const QString& ruta) { origen_ = ruta; }
    void destino(const QString& ruta) { destino_ = ruta; }
    const QString& origen() const { return origen_; }
    const QString& destino() const { return destino_; }
    // Level 1..19; the default favours speed, as files are compressed once
    // per upload and expanded on every workstation.
    void nivel(int n) { nivel_ = n; }

    void expande();
    void comprime();

private:
    QString origen_;
    QString destino_;
    int nivel_ = 6;
};

}  // namespace plataforma
