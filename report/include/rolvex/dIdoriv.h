#pragma once
// A report: six sections of print objects laid out in memory as they are
// fed, then drawn page by page on the system printer, a PDF file, an image or
// any QPainter.
//
// Lengths are twips (1/1440 inch). Every argument typed `Longitud` may be a
// number of twips or a text ending in "mm" (see `convierte`).
//
// Invariants the layout keeps:
//  - every object keeps the page and position it got when it was added;
//    pages are never reflowed;
//  - nothing laid out by addTexto or a group passes the bottom of the body
//    of its page: a row that does not fit moves whole to the next page, a
//    group taller than a page breaks like ordinary lines, and a growing box
//    taller than the room left goes on, line by line, over the following
//    pages (each part a box of its own);
//  - body positions are relative to the top of the body area of their page,
//    header and footer positions to the top of their band;
//  - text is measured with the font metrics of the selected printer, once,
//    at the box's exact (fractional) size; drawing reuses that measure on
//    every surface and at every zoom, so the preview breaks lines exactly
//    where the paper does.

#include <rolvex/rolvex_export.h>

#include <rolvex/cObjeto.h>
#include <rolvex/cObjetos.h>
#include <rolvex/tipos.h>

#include <plataforma/variant.h>

#include <QSize>
#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class QImage;
class QObject;
class QPagedPaintDevice;
class QPaintDevice;
class QPainter;
class QPixmap;
class QPrinter;
class QRectF;
class QWidget;

namespace rolvex {

using Longitud = plataforma::Variant;

class Medidor;
struct ContextoDibujo;

// "Rolvex" and the library's own version, as the message box captions show them.
ROLVEX_EXPORT QString nombreProducto();
ROLVEX_EXPORT QString versionRolvex();  // "9.1.0"

class ROLVEX_EXPORT dIdoriv {
public:
    // Finds the default printer and applies the defaults; with no printer
    // installed it says so and the report stays without defaults until a
    // printer is selected.
    dIdoriv();
    ~dIdoriv();
    dIdoriv(const dIdoriv&) = delete;
    dIdoriv& operator=(const dIdoriv&) = delete;

    // Shows the installed printers (fImpresoras) and selects the one the
    // user accepts, which re-applies the defaults. False when the user
    // closed the list without choosing or there is no printer.
    bool seleccionaImpresora();

    void matenerPieInformeAbajo(bool v) { pieAbajo_ = v; }
    bool matenerPieInformeAbajo() const { return pieAbajo_; }
    void estableceSeparacionTexto(const Longitud& arriba, const Longitud& abajo,
                                  const Longitud& izquierda, const Longitud& derecha);
    void nuevoGrupo(const Longitud& altura);
    void finGrupo();

    void seccion(int32_t v);
    int32_t seccion() const { return seccion_; }
    void grupo(bool v);
    bool grupo() const { return grupo_; }

    void colorLetra(Color v) { colorLetra_ = v; }
    Color colorLetra() const { return colorLetra_; }
    void colorFondo(Color v) { colorFondo_ = v; }
    Color colorFondo() const { return colorFondo_; }
    void colorBorde(Color v) { colorBorde_ = v; }
    Color colorBorde() const { return colorBorde_; }
    void fuenteTransparente(bool v) { fuenteTransparente_ = v; }
    bool fuenteTransparente() const { return fuenteTransparente_; }
    void wordwrap(bool v) { wordwrap_ = v; }
    bool wordwrap() const { return wordwrap_; }
    bool puedecrecer() const { return puedecrecer_; }
    void puedecrecer(bool v) { puedecrecer_ = v; }
    bool fondoOpaco() const { return fondoOpaco_; }
    void fondoOpaco(bool v) { fondoOpaco_ = v; }
    void tipoBorde(int16_t v) { tipoBorde_ = v; }
    int16_t tipoBorde() const { return tipoBorde_; }
    void fuenteBold(bool v) { fuenteBold_ = v; }
    bool fuenteBold() const { return fuenteBold_; }

    void margenInf(float v) { margenInf_ = v; }
    float margenInf() const { return margenInf_; }
    void margenSup(float v) { margenSup_ = v; }
    float margenSup() const { return margenSup_; }
    // Index in the system's printer list; setting it selects that printer
    // and re-applies the defaults (fonts, colours, margins).
    int16_t impresora() const { return impresora_; }
    void impresora(int16_t v);
    // 1 portrait, 2 landscape; setting it re-applies the defaults too.
    int16_t orientacion() const { return orientacion_; }
    void orientacion(int16_t v);
    void margenDrch(float v) { margenDrch_ = v; }
    float margenDrch() const { return margenDrch_; }
    void margenIzq(float v) { margenIzq_ = v; }
    float margenIzq() const { return margenIzq_; }

    float offsetIzquierdo() const { return offsetIzquierdo_; }
    float offsetDerecho() const { return offsetDerecho_; }
    float offsetSuperior() const { return offsetSuperior_; }
    float offsetInferior() const { return offsetInferior_; }

    void posy(float v);
    float posy() const;
    void posX(float v);
    float posX() const;
    float anchoImpresora() const { return anchoImpresora_; }
    int16_t anchoTabulacion() const { return anchoTabulacion_; }
    void anchoTabulacion(int16_t v) { anchoTabulacion_ = v; }
    float altoImpresora() const { return altoImpresora_; }

    void nuevaPagina();
    void pagina(int16_t v) { paginaUsuario_ = v; }
    int16_t pagina() const { return paginaUsuario_; }
    int16_t paginas() const;

    void borde(bool v) { borde_ = v; }
    bool borde() const { return borde_; }
    void tamañoFuente(float v) { tamanoFuente_ = v; }
    float tamañoFuente() const { return tamanoFuente_; }
    void fuente(const QString& v) { fuente_ = v; }
    const QString& fuente() const { return fuente_; }
    void tamañoBorde(float v) { tamanoBorde_ = v; }
    float tamañoBorde() const { return tamanoBorde_; }
    int16_t nCopias() const { return nCopias_; }
    void nCopias(int16_t v) { nCopias_ = v; }

    void addTextoLn(const QString& cad, aJusH jus = aJusHIzq, const Longitud& ancho = Longitud(""),
                    const QString& tipoLetra = QString(), float tamañoLetra = 0,
                    bool letraBold = false);
    void addTexto(const QString& cad, aJusH jus = aJusHIzq, const Longitud& ancho = Longitud(""),
                  const QString& tipoLetra = QString(), float tamañoLetra = 0,
                  bool letraBold = false);
    void saltaLinea();
    // Twips from a number of twips or from a text ending in "mm". A value
    // that reads as no number raises error 13.
    float convierte(const Longitud& v) const;
    void addCajaTexto(const Longitud& x, const Longitud& Y, const QString& texto, aJusH jusH,
                      const Longitud& ancho, const Longitud& alto, bool variable = false,
                      const QString& tipoLetra = QString(), float tamañoLetra = 0,
                      bool letraBold = false);
    void addGrafico(const Longitud& x, const Longitud& Y, const QString& grafico,
                    const Longitud& ancho, const Longitud& alto);
    // Height of the current section.
    void altura(const Longitud& v);

    // Draws page p at zoom zcoef (returned through zc); zcoef becomes the
    // zoom posicionaMargen and recorta follow (zoom()). The image overloads
    // first size the picture to the printable area times zcoef at the
    // picture's own resolution; the painter overload draws on whatever the
    // painter is open on (size it with `tamañoMuestra`).
    void muestraPagina(QImage& pic, int16_t p, float& zc, float zcoef = 1.0f);
    void muestraPagina(QPixmap& pic, int16_t p, float& zc, float zcoef = 1.0f);
    void muestraPagina(QPainter& pic, int16_t p, float& zc, float zcoef = 1.0f);
    // Size in device pixels of the printable area at zoom zcoef on a device.
    QSize tamañoMuestra(float zcoef, const QPaintDevice& dispositivo) const;
    // Preview geometry at the zoom of the last muestraPagina: the sheet
    // shape gets the page size, the margin rectangle is placed on the
    // picture (relative to it; a child of the picture or a sibling) and
    // shown. Pixels follow the picture's logical resolution.
    void posicionaMargen(QWidget& sPagina, QWidget& sMargen, QWidget& pic) const;
    // Zoom of the last muestraPagina, which posicionaMargen and recorta
    // follow (1.0 before any). Printing and PDF export draw at zoom 1 without
    // changing it.
    float zoom() const { return zoomVista_; }

    // Prints the pages of intervalo ("" all; "2-3,5"), nCopias times, on the
    // selected printer. False when printing failed (the user was told).
    bool imprime(const QString& intervalo = QString(), int16_t nCopias = 1);
    // Writes the same pages to a PDF file without going through any printer:
    // same page size, same placement as on paper. False when it failed (the
    // user was told, as for a printer).
    bool guardaPdf(const QString& fichero, const QString& intervalo = QString(),
                   int16_t nCopias = 1);

    // Longest prefix of l narrower than zoom x ancho twips in the font the
    // painter has now, on its device; "" when not even one character fits.
    QString recorta(const QString& l, float ancho, QPainter& display) const;
    // Custom paper: the printer's paper becomes a named page size
    // "vox9_" + alto + "x" + ancho (as written by the caller).
    void estableceAltoAncho(const Longitud& alto, const Longitud& ancho);
    // Raises each margin to the printer's offset on its side.
    void ajustaMargenes();

    QObject* DataSource() const { return dataSource_; }
    void DataSource(QObject* v) { dataSource_ = v; }
    const QString& DataMember() const { return dataMember_; }
    void DataMember(const QString& v) { dataMember_ = v; }

    // Beyond the classic interface: what tools, tests and the preview need.
    const cObjetos* objetos(aTipoSeccion s) const;  // null when never used
    float anchoPagina() const { return anchoPagina_; }
    float altoPagina() const { return altoPagina_; }
    // Usable height: the page less the top and bottom margins. Derived, so
    // it always follows the margins the caller set.
    float altoUtil() const { return altoPagina_ - margenSup_ - margenInf_; }
    QString nombreImpresora() const;          // device name of the selected printer
    static QStringList impresoras();          // installed printers, system order
    const QString& formulario() const { return formulario_; }  // last custom paper name
    // Title of the print job (what the spooler and a PDF queue name it by).
    void nombreDocumento(const QString& v) { nombreDocumento_ = v; }
    const QString& nombreDocumento() const { return nombreDocumento_; }

private:
    bool buscaImpresoraPredeterminada();
    void abreImpresora(int16_t indice);
    void valoresIniciales();
    void leeMedidasImpresora();
    float limiteInferior() const;
    float limitePagina(int) const;  // bottom limit of the body on a page
    cObjetos& coleccion(int32_t s);
    cObjetos& cuerpo() { return coleccion(aSecReport); }
    float altoEspacio();  // height of a space in the printer's current font
    void compruebaPieInforme();
    cObjeto& nuevoObjeto(cObjetos& s);  // next key of the section, at the end

    // Page breaks of the body (see the invariants above the class).
    void siguientePagina();
    bool bloque(int32_t desde, const std::vector<cObjeto*>& fila, float alto, float& arriba,
                float& fondo) const;
    void subeAPagina(int32_t desde, const std::vector<cObjeto*>& fila, float arriba);
    void haceSitio(float alto, float primera);
    void parte(cObjeto& o);
    void asientaFila();
    void copiaGrupoPartido();

    std::vector<int16_t> paginasDelIntervalo(const QString& intervalo, int16_t nCopias) const;
    // Drawing reads the document and its context only: it never changes the
    // report, so a preview and a print job cannot disturb each other.
    bool imprimeEn(QPagedPaintDevice& destino, const QString& dispositivo,
                   const QString& intervalo, int16_t nCopias,
                   const std::function<bool()>& hayError) const;
    void imprimePagina(const ContextoDibujo& c) const;
    void dibujaSecciones(const ContextoDibujo& c) const;
    void dibujaObjeto(const cObjeto& o, const ContextoDibujo& c, float desplazamiento) const;
    void dibujaTexto(const cObjeto& o, const ContextoDibujo& c, const QRectF& caja) const;
    // The measure of a box's text; one made here is kept on the box when
    // `guarda` (the preview redraws its pages; paper draws each page once, so
    // keeping them would hold a measure of every box of the report).
    std::shared_ptr<const MedidaTexto> medida(const cObjeto& o, const QString& texto,
                                              bool guarda) const;

    // Sections, created on first use; index = aTipoSeccion - 1.
    std::array<std::unique_ptr<cObjetos>, 6> secciones_;
    cObjetos* actual_ = nullptr;
    int32_t seccion_ = 0;

    // Growing boxes of the current line, whose heights saltaLinea evens out.
    std::vector<cObjeto*> objetosLinea_;
    // The body's current row: the boxes addTexto laid out on it since the
    // last line break. A row that does not fit below the cursor moves to the
    // next page whole; a growing box taller than the room left is parted into
    // boxes on the following pages (filaExtra_ of them, the row's height on
    // the last being filaAltoFinal_), and the body stays on the row's first
    // page until the row is closed.
    std::vector<cObjeto*> fila_;
    int16_t filaExtra_ = 0;
    float filaAltoFinal_ = 0;
    bool enAddTexto_ = false;
    float altoLinea_ = 0;
    float altoUltimaLinea_ = 0;

    float offsetIzquierdo_ = 0, offsetSuperior_ = 0, offsetDerecho_ = 0, offsetInferior_ = 0;
    float anchoImpresora_ = 0, altoImpresora_ = 0;
    float anchoImprimible_ = 0, altoImprimible_ = 0;
    float anchoPagina_ = 0, altoPagina_ = 0;
    float margenIzq_ = 0, margenDrch_ = 0, margenSup_ = 0, margenInf_ = 0;

    QString fuente_;
    float tamanoFuente_ = 0;
    bool fuenteBold_ = false, borde_ = false, wordwrap_ = false, puedecrecer_ = false;
    bool fondoOpaco_ = false;
    bool fuenteTransparente_ = false;
    float tamanoBorde_ = 0;
    int16_t tipoBorde_ = 0;
    Color colorLetra_ = 0, colorFondo_ = 0, colorBorde_ = 0;
    float sepArriba_ = 0, sepIzquierda_ = 0, sepDerecha_ = 0, sepAbajo_ = 0;
    int16_t anchoTabulacion_ = 0;
    int16_t impresora_ = 0;
    int16_t orientacion_ = 0;
    int16_t nCopias_ = 1;
    int16_t paginaUsuario_ = 0;

    bool grupo_ = false;
    int32_t inicioGrupo_ = 0;
    float altoGrupo_ = 0;
    float altoAcumuladoGrupo_ = 0;
    bool pieAbajo_ = false;
    bool pieDesborda_ = false;

    // The zoom the preview showed last (see zoom()): the classic interface
    // hands it from muestraPagina to posicionaMargen and recorta. Drawing
    // itself takes its zoom and page from its context.
    float zoomVista_ = 1.0f;
    QString formulario_;
    int16_t papelGuardado_ = 0;

    // The printer's current font, as the classic printer object kept it: the
    // measuring font of the last addTexto, used for the "height of a space".
    QString fuenteImpresora_;
    float tamanoFuenteImpresora_ = 0;
    bool boldImpresora_ = false;

    std::unique_ptr<QPrinter> impresoraQt_;
    std::unique_ptr<Medidor> medidor_;
    QString nombreDocumento_;
    QObject* dataSource_ = nullptr;
    QString dataMember_;
    ContadorVivos vivo_;
};

}  // namespace rolvex
