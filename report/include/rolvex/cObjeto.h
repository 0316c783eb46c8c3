#pragma once
// One print object of a report: a fixed text box, a variable text box (its
// "%p" / "%P" are replaced when drawn) or a picture. Every property is a plain
// stored value with a getter and a setter, in twips where it is a length,
// relative to the origin of the section that holds the object.
//
// Besides its values an object may carry the measurement of its text (the
// glyphs and output lines), made once by the report that laid it out and
// reused every time it is drawn. Any setter that changes what the measure
// depends on drops it, so a stale measure is never drawn.

#include <rolvex/rolvex_export.h>

#include <rolvex/tipos.h>

#include <QString>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>

namespace rolvex {

struct MedidaTexto;  // private to the library
class dIdoriv;

class ROLVEX_EXPORT cObjeto {
public:
    QString Key;

    float x() const { return x_; }
    void x(float v) { x_ = v; }
    float Y() const { return y_; }
    void Y(float v) { y_ = v; }
    float ancho() const { return ancho_; }
    void ancho(float v) { ancho_ = v; olvidaMedida(); }
    float alto() const { return alto_; }
    void alto(float v) { alto_ = v; }

    const QString& texto() const { return texto_; }
    void texto(const QString& v) { texto_ = v; olvidaMedida(); }
    const QString& grafico() const { return grafico_; }
    void grafico(const QString& v) { grafico_ = v; }
    // "" fixed text box, "V" variable text box, "G" picture.
    const QString& tipo() const { return tipo_; }
    void tipo(const QString& v) { tipo_ = v; olvidaMedida(); }
    int16_t pagina() const { return pagina_; }
    void pagina(int16_t v) { pagina_ = v; }
    aJusH jusH() const { return jusH_; }
    void jusH(aJusH v) { jusH_ = v; }

    const QString& fuente() const { return fuente_; }
    void fuente(const QString& v) { fuente_ = v; olvidaMedida(); }
    // Whole points, as the classic property holds the size.
    int16_t tamañoFuente() const { return tamanoFuente_; }
    void tamañoFuente(int16_t v) { tamanoFuente_ = v; puntos_ = v; olvidaMedida(); }
    // The size the box was laid out in and is drawn in, fractions kept (7.5):
    // measuring at one size and drawing at another would lose lines.
    // tamañoFuente follows it rounded half to even.
    float tamañoFuenteExacto() const { return puntos_; }
    void tamañoFuenteExacto(float v)
    {
        puntos_ = v;
        tamanoFuente_ = int16_t(std::clamp(std::nearbyint(v), -32768.0f, 32767.0f));
        olvidaMedida();
    }
    bool fuenteBold() const { return fuenteBold_; }
    void fuenteBold(bool v) { fuenteBold_ = v; olvidaMedida(); }

    Color colorLetra() const { return colorLetra_; }
    void colorLetra(Color v) { colorLetra_ = v; }
    Color colorFondo() const { return colorFondo_; }
    void colorFondo(Color v) { colorFondo_ = v; }
    Color colorBorde() const { return colorBorde_; }
    void colorBorde(Color v) { colorBorde_ = v; }

    bool borde() const { return borde_; }
    void borde(bool v) { borde_ = v; }
    bool fondoOpaco() const { return fondoOpaco_; }
    void fondoOpaco(bool v) { fondoOpaco_ = v; }
    bool wordwrap() const { return wordwrap_; }
    void wordwrap(bool v) { wordwrap_ = v; olvidaMedida(); }
    bool puedecrecer() const { return puedecrecer_; }
    void puedecrecer(bool v) { puedecrecer_ = v; }
    float tamañoBorde() const { return tamanoBorde_; }
    void tamañoBorde(float v) { tamanoBorde_ = v; }
    // Edges to draw: 1 bottom, 2 top, 4 left, 8 right; 0 means all four.
    int16_t tipoBorde() const { return tipoBorde_; }
    void tipoBorde(int16_t v) { tipoBorde_ = v; }

    float sepTop() const { return sepTop_; }
    void sepTop(float v) { sepTop_ = v; }
    float sepBottom() const { return sepBottom_; }
    void sepBottom(float v) { sepBottom_ = v; }
    float sepLeft() const { return sepLeft_; }
    void sepLeft(float v) { sepLeft_ = v; olvidaMedida(); }
    float sepRight() const { return sepRight_; }
    void sepRight(float v) { sepRight_ = v; olvidaMedida(); }

private:
    friend class dIdoriv;
    void olvidaMedida() { medida_.reset(); }

    float x_ = 0, y_ = 0, ancho_ = 0, alto_ = 0;
    QString texto_, grafico_, tipo_, fuente_;
    int16_t pagina_ = 0;
    aJusH jusH_ = aJusHIzq;
    int16_t tamanoFuente_ = 0;
    float puntos_ = 0;
    int16_t tipoBorde_ = 0;
    bool fuenteBold_ = false;
    bool borde_ = false, fondoOpaco_ = false, wordwrap_ = false, puedecrecer_ = false;
    Color colorLetra_ = 0, colorFondo_ = 0, colorBorde_ = 0;
    float tamanoBorde_ = 0;
    float sepTop_ = 0, sepBottom_ = 0, sepLeft_ = 0, sepRight_ = 0;
    // Shared between copies of an object (a group copied from the buffer into
    // the body keeps the measure made in the buffer).
    mutable std::shared_ptr<const MedidaTexto> medida_;
    [[no_unique_address]] ContadorVivos vivo_;
};

}  // namespace rolvex
