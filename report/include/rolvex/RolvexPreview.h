#pragma once
// The preview control: a toolbar (zoom, paging, about, print) over the sheet
// of the current page, its shadow, the margin rectangle and the picture box
// in which the report draws the page, with scroll bars to move the sheet.
//
// The control keeps only the page number and the zoom; the page itself is
// drawn by the report (muestraPagina) and the sheet and margins are sized by
// it (posicionaMargen). Positions are given in twips and turned into pixels
// at the control's logical resolution (15 twips a pixel at 96 dpi).
//
// Children, found by objectName: fTools (the toolbar frame) with bZoomMas,
// bZoomMenos, bZoom100, eZoom, bPrimeraPagina, bPaginaAtras, bPaginaDelante,
// bUltimaPagina, bAcercaDe, bImprimir, ePagina; sPaginaSombra, sPagina,
// pic (with sMargen on it), scroll (vertical) and ScrollH (horizontal).
//
// The report is not owned: it must stay alive while it is bound (until
// another report is bound or the control is destroyed).

#include <rolvex/rolvex_export.h>

#include <rolvex/tipos.h>

#include <QWidget>

#include <cstdint>

class QFrame;
class QLabel;
class QScrollBar;
class QToolButton;

namespace rolvex {

class dIdoriv;

class ROLVEX_EXPORT RolvexPreview : public QWidget {
    Q_OBJECT
public:
    explicit RolvexPreview(QWidget* padre = nullptr);
    ~RolvexPreview() override;

    // Shows or hides the scroll bars for the sheet's size and sets their
    // ranges (steps of 15 twips).
    void estableceScroll();
    // Binds a report and shows its page 1 at the current zoom.
    void setReport(dIdoriv& ar);
    // Shows page p of the bound report (it becomes the current page when
    // it is one of the report's pages).
    void presentaPagina(int16_t p);
    // Places sheet, shadow and picture according to the scroll values.
    void establecePosicionPic();

    dIdoriv* report() const { return report_; }
    int16_t nPaginaActual() const { return nPaginaActual_; }
    float zcoef() const { return zcoef_; }

    // Toolbar height in twips.
    static constexpr int altoHerramientas = 375;
    // Below this width or height (twips) resizing rearranges nothing.
    static constexpr int ladoMinimo = 3000;

protected:
    void resizeEvent(QResizeEvent* e) override;

private:
    void dispone();
    void limpiaPic();
    void paginaAtras();
    void paginaDelante();
    void primeraPagina();
    void ultimaPagina();
    void zoomMas();
    void zoomMenos();
    void zoom100();
    void imprimir();
    void acercaDe();

    int px(double twips) const;
    double twips(int pixeles) const;

    dIdoriv* report_ = nullptr;
    int16_t nPaginaActual_ = 0;
    float zcoef_ = 1.0f;
    double twipsPorPixel_ = 15.0;

    QFrame* fTools_;
    QToolButton* bZoomMas_;
    QToolButton* bZoomMenos_;
    QToolButton* bZoom100_;
    QLabel* eZoom_;
    QToolButton* bPrimeraPagina_;
    QToolButton* bPaginaAtras_;
    QToolButton* bPaginaDelante_;
    QToolButton* bUltimaPagina_;
    QToolButton* bAcercaDe_;
    QToolButton* bImprimir_;
    QLabel* ePagina_;
    QWidget* sPagina_;
    QWidget* sPaginaSombra_;
    QWidget* sMargen_;
    QLabel* pic_;
    QScrollBar* scroll_;
    QScrollBar* ScrollH_;
    ContadorVivos vivo_;
};

}  // namespace rolvex
