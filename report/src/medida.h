#pragma once
// Measuring of text, shared by layout and drawing.
//
// Text is shaped once per paragraph in a font whose pixel size is given in
// twips (a 7-point face is shaped at 140 "pixels"), unhinted and with design
// metrics, so that every width is a length on paper and scales linearly to
// any device and zoom. The measure keeps the glyphs of every output line, so
// drawing never shapes or measures again: it only places glyph runs.

#include <rolvex/tipos.h>

#include <QFont>
#include <QHash>
#include <QRawFont>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>
#include <vector>

namespace rolvex {

// A run of glyphs of one font inside an output line.
struct TramoGlifos {
    uint32_t primero = 0;  // first glyph in MedidaTexto::glifos / xs
    uint32_t cuantos = 0;
    uint16_t fuente = 0;   // index in the Medidor's raw fonts
};

// One output line of a box: the glyphs from tramos[primerTramo] on.
struct LineaTexto {
    float ancho = 0;  // advance width, twips
    uint32_t primerTramo = 0;
    uint16_t nTramos = 0;
};

// The measure of a box's text for a given font, inner width and wrap mode.
// `lineas` holds only the lines that are printed (with wordwrap false, the
// first output line of each paragraph).
struct MedidaTexto {
    uint64_t generacion = 0;  // of the Medidor and tab width it was made with
    float altoLinea = 0;      // height of one text line (a space), twips
    float ascenso = 0;        // baseline below the top of a line
    float altoTexto = 0;      // height by the layout rule of growing boxes
    std::vector<LineaTexto> lineas;
    std::vector<TramoGlifos> tramos;
    std::vector<uint32_t> glifos;
    std::vector<float> xs;  // glyph origin from the start of its line
};

class ParrafoFormado;

struct FuenteMedida {
    QString nombre;
    float puntos = 0;
    bool negrita = false;
};

class Medidor {
public:
    // Splits text into paragraphs the way boxes are printed: tabs become
    // `tab` spaces, CR LF becomes CR, and the text is cut at CR.
    static QStringList parrafos(const QString& texto, int tab);

    // Height of a space and ascent, twips.
    float altoEspacio(const FuenteMedida& f);
    float ascenso(const FuenteMedida& f);

    // Measures text for a box of inner width `ancho`.
    std::shared_ptr<MedidaTexto> mide(const QString& texto, const FuenteMedida& f, float ancho,
                                      bool wordwrap, int tab);

    // Where each printed line of the same measure lies: its paragraph (as
    // `parrafos` gives them) and its characters there, from its first word
    // to the end of its last.
    struct Corte {
        int parrafo = 0;
        int desde = 0;
        int hasta = 0;
    };
    std::vector<Corte> cortes(const QString& texto, const FuenteMedida& f, float ancho, bool wordwrap,
                              int tab);

    const QRawFont& fuente(uint16_t i) const { return fuentes_[i]; }
    // Width in twips of a text in a font (one shaping).
    float anchoTexto(const QString& texto, const FuenteMedida& f);

private:
    struct Metricas {
        float alto = 0;
        float ascenso = 0;
        QRawFont crudo;   // the face at its size in twips
        uint16_t indice = 0;  // of `crudo` in fuentes_
        QFont fuente;
        mutable float espacio = -1;  // width of a space, measured on first use
    };
    // A face at a size: the name, the pixel size in twips and the weight.
    // Two sizes in points that round to the same twips are the same face.
    struct Clave {
        QString nombre;
        long pixeles = 0;
        bool negrita = false;
    };
    static QFont qfont(const FuenteMedida& f);
    static Clave clave(const FuenteMedida& f);
    const Metricas& metricas(const FuenteMedida& f);
    uint16_t indiceFuente(const QRawFont& rf);
    static float anchoEspacio(const Metricas& m);
    void guardaLinea(MedidaTexto& m, const Metricas& met, const ParrafoFormado& pf, int desde,
                     int hasta, float anchoLinea);

    // A report uses a handful of faces, looked up thousands of times: a short
    // list searched in order beats building and hashing a text key.
    std::vector<std::pair<Clave, std::unique_ptr<Metricas>>> metricas_;  // stable addresses
    FuenteMedida ultimaFuente_;
    const Metricas* ultima_ = nullptr;
    std::vector<QRawFont> fuentes_;
};

}  // namespace rolvex
