// The preview control and dIdoriv::posicionaMargen, the report's half of
// the preview geometry.
#include <rolvex/RolvexPreview.h>

#include <rolvex/dIdoriv.h>
#include <rolvex/dialogos.h>

#include "iconos.h"

#include <QFrame>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QScrollBar>
#include <QToolButton>

#include <cmath>

namespace rolvex {

namespace {

// A shape: a filled rectangle with an outline. The margin rectangle lies on
// the picture, so it has no fill and lets the mouse through.
class Forma : public QWidget {
public:
    // A default-constructed (invalid) QColor for the fill or the outline means that part is not
    // drawn at all; the outline pen is always one pixel wide.
    Forma(QWidget* padre, const char* nombre, QColor relleno, QColor borde, Qt::PenStyle estilo)
        : QWidget(padre), relleno_(relleno), borde_(borde), estilo_(estilo)
    {
        setObjectName(QLatin1String(nombre));
        if (!relleno.isValid())
            setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        if (relleno_.isValid())
            p.fillRect(rect(), relleno_);
        if (borde_.isValid()) {
            p.setPen(QPen(borde_, 1, estilo_));
            p.setBrush(Qt::NoBrush);
            // The rectangle is shrunk by one pixel on the right and bottom so that the one-pixel
            // outline's right and bottom edges fall inside the widget instead of just past it,
            // where they would be clipped.
            p.drawRect(rect().adjusted(0, 0, -1, -1));
        }
    }

private:
    QColor relleno_, borde_;
    Qt::PenStyle estilo_;
};

// Toolbar buttons: left edge in twips; page buttons are 240 wide, the others
// 315; all are 315 high, 30 below the top of the toolbar.
constexpr int arribaBotones = 30;
constexpr int altoBoton = 315;
constexpr int anchoBoton = 315;
constexpr int anchoBotonPagina = 240;
constexpr int anchoBarra = 240;     // scroll bar thickness
constexpr int sombra = 60;          // shadow offset, right and down
constexpr int pasoScroll = 15;      // twips per scroll step
constexpr int cambioPequeno = 15;   // steps an arrow moves (225 twips)

}  // namespace

RolvexPreview::RolvexPreview(QWidget* padre) : QWidget(padre)
{
    setObjectName(QStringLiteral("RolvexPreview"));
    // The conversion factor comes from the screen's logical DPI, 1440 twips to the inch, so at 96
    // DPI one pixel is 15 twips; a non-positive DPI keeps the member's default and avoids a
    // division by zero.
    if (logicalDpiX() > 0)
        twipsPorPixel_ = 1440.0 / logicalDpiX();
    setAutoFillBackground(true);
    QPalette fondo = palette();
    fondo.setColor(QPalette::Window, QColor(144, 144, 144));
    setPalette(fondo);

    // Back to front: shadow, sheet, picture (with the margins on it), scroll
    // bars, toolbar.
    sPaginaSombra_ = new Forma(this, "sPaginaSombra", QColor(64, 64, 64), QColor(), Qt::SolidLine);
    sPagina_ = new Forma(this, "sPagina", Qt::white, Qt::black, Qt::SolidLine);
    pic_ = new QLabel(this);
    pic_->setObjectName(QStringLiteral("pic"));
    pic_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    pic_->setAutoFillBackground(true);
    QPalette blanco = pic_->palette();
    blanco.setColor(QPalette::Window, Qt::white);
    pic_->setPalette(blanco);
    sMargen_ = new Forma(pic_, "sMargen", QColor(), QColor(150, 150, 150), Qt::DotLine);
    for (QWidget* w : {sPaginaSombra_, sPagina_, static_cast<QWidget*>(pic_), sMargen_})
        w->hide();

    scroll_ = new QScrollBar(Qt::Vertical, this);
    scroll_->setObjectName(QStringLiteral("scroll"));
    ScrollH_ = new QScrollBar(Qt::Horizontal, this);
    ScrollH_->setObjectName(QStringLiteral("ScrollH"));
    scroll_->hide();
    ScrollH_->hide();
    connect(scroll_, &QScrollBar::valueChanged, this, [this] { establecePosicionPic(); });
    connect(ScrollH_, &QScrollBar::valueChanged, this, [this] { establecePosicionPic(); });

    fTools_ = new QFrame(this);
    fTools_->setObjectName(QStringLiteral("fTools"));
    fTools_->setFrameShape(QFrame::StyledPanel);
    fTools_->setAutoFillBackground(true);
    // This first geometry uses the size the widget has at construction; dispone lays the toolbar
    // out again on every resize.
    fTools_->setGeometry(0, 0, width(), px(altoHerramientas));

    auto boton = [this](const char* nombre, int izquierda, int ancho, interno::Imagen imagen,
                        const QString& ayuda, void (RolvexPreview::*accion)()) {
        auto* b = new QToolButton(fTools_);
        b->setObjectName(QLatin1String(nombre));
        // Positions and sizes are given in twips and converted here, so at 15 twips per pixel the
        // zoom-in button sits 4 px from the left and is 21 px square, with a 17 px icon.
        b->setGeometry(px(izquierda), px(arribaBotones), px(ancho), px(altoBoton));
        const QSize tam(px(ancho) - 4, px(altoBoton) - 4);
        b->setIcon(interno::icono(imagen, tam.width(), tam.height()));
        b->setIconSize(tam);
        b->setAutoRaise(true);
        b->setToolTip(ayuda);
        connect(b, &QToolButton::clicked, this, accion);
        return b;
    };
    using I = interno::Imagen;
    bZoomMas_ = boton("bZoomMas", 60, anchoBoton, I::ZoomMas, QStringLiteral("Ampliar"),
                      &RolvexPreview::zoomMas);
    bZoomMenos_ = boton("bZoomMenos", 420, anchoBoton, I::ZoomMenos, QStringLiteral("Reducir"),
                        &RolvexPreview::zoomMenos);
    bZoom100_ = boton("bZoom100", 780, anchoBoton, I::Zoom100, QStringLiteral("Tamaño real"),
                      &RolvexPreview::zoom100);
    eZoom_ = new QLabel(QStringLiteral("100%"), fTools_);
    eZoom_->setObjectName(QStringLiteral("eZoom"));
    eZoom_->setGeometry(px(1110), px(arribaBotones), px(600), px(altoBoton));
    eZoom_->setAlignment(Qt::AlignCenter);
    bPrimeraPagina_ = boton("bPrimeraPagina", 1770, anchoBotonPagina, I::PrimeraPagina,
                            QStringLiteral("Primera página"), &RolvexPreview::primeraPagina);
    bPaginaAtras_ = boton("bPaginaAtras", 2040, anchoBotonPagina, I::PaginaAtras,
                          QStringLiteral("Página anterior"), &RolvexPreview::paginaAtras);
    bPaginaDelante_ = boton("bPaginaDelante", 2310, anchoBotonPagina, I::PaginaDelante,
                            QStringLiteral("Página siguiente"), &RolvexPreview::paginaDelante);
    bUltimaPagina_ = boton("bUltimaPagina", 2580, anchoBotonPagina, I::UltimaPagina,
                           QStringLiteral("Última página"), &RolvexPreview::ultimaPagina);
    bAcercaDe_ = boton("bAcercaDe", 2850, anchoBoton, I::AcercaDe, QStringLiteral("Acerca de"),
                       &RolvexPreview::acercaDe);
    bImprimir_ = boton("bImprimir", 3210, anchoBoton, I::Imprimir, QStringLiteral("Imprimir"),
                       &RolvexPreview::imprimir);
    ePagina_ = new QLabel(QStringLiteral("Página:"), fTools_);
    ePagina_->setObjectName(QStringLiteral("ePagina"));
    ePagina_->setGeometry(px(3570), px(arribaBotones), px(2700), px(altoBoton));
    ePagina_->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);

    // As created: no zoom shown, nothing to page or print yet.
    eZoom_->clear();
    for (QToolButton* b : {bPaginaAtras_, bPaginaDelante_, bZoomMas_, bZoomMenos_, bZoom100_, bImprimir_})
        b->setEnabled(false);
    // 9000 by 6000 twips, or 600 by 400 pixels at 96 DPI.
    resize(px(9000), px(6000));
}

RolvexPreview::~RolvexPreview() = default;

int RolvexPreview::px(double t) const
{
    // Rounds to the nearest pixel, so 22 twips at 15 twips per pixel gives 1 px and 23 twips gives
    // 2 px.
    return int(std::lround(t / twipsPorPixel_));
}

double RolvexPreview::twips(int pixeles) const
{
    return pixeles * twipsPorPixel_;
}

void RolvexPreview::resizeEvent(QResizeEvent*)
{
    dispone();
}

void RolvexPreview::dispone()
{
    // When either side is below ladoMinimo twips the layout is left as it was.
    if (twips(width()) < ladoMinimo || twips(height()) < ladoMinimo)
        return;
    const int barra = px(anchoBarra), herramientas = px(altoHerramientas);
    // Showing one bar can make the other necessary: a second pass places
    // them for the visibility estableceScroll settled on.
    for (int vuelta = 0; vuelta < 2; ++vuelta) {
        // Visibility is read before estableceScroll may change it; the vertical bar stops one bar
        // thickness above the bottom when the horizontal bar shows, and the horizontal bar stops
        // short of the vertical one.
        const bool vertical = !scroll_->isHidden(), horizontal = !ScrollH_->isHidden();
        fTools_->setGeometry(0, 0, width(), herramientas);
        scroll_->setGeometry(width() - barra, herramientas, barra,
                             height() - herramientas - (horizontal ? barra : 0));
        ScrollH_->setGeometry(0, height() - barra, width() - (vertical ? barra : 0), barra);
        estableceScroll();
        // Stops after the first pass when estableceScroll left both bars as they were, so there
        // are at most two passes.
        if (vertical == !scroll_->isHidden() && horizontal == !ScrollH_->isHidden())
            break;
    }
}

void RolvexPreview::estableceScroll()
{
    // Scroll values count steps of pasoScroll twips. For a sheet 12000 twips wide in a window 9000
    // wide, the range is 0 to (12000 − 9000 + 240) / 15 = 216 and the page step is 9000 / 15 =
    // 600; the extra anchoBarra lets the far edge scroll clear of the other bar.
    auto ajusta = [](QScrollBar* b, double hoja, double visible, double control) {
        if (hoja > visible) {
            b->setSingleStep(cambioPequeno);
            b->setPageStep(std::max(1, int(control / pasoScroll)));
            b->setRange(0, int((hoja - visible + anchoBarra) / pasoScroll));
            b->show();
        } else {
            b->hide();
            // Hiding a bar also returns it to 0, so the sheet goes back to its unscrolled place
            // along that axis.
            b->setValue(0);
        }
    };
    // A hidden sheet counts as size zero, so before any page is shown both bars are hidden.
    const double hojaAlto = sPagina_->isHidden() ? 0 : twips(sPagina_->height());
    const double hojaAncho = sPagina_->isHidden() ? 0 : twips(sPagina_->width());
    ajusta(scroll_, hojaAlto, twips(height()) - altoHerramientas, twips(height()));
    ajusta(ScrollH_, hojaAncho, twips(width()), twips(width()));
}

void RolvexPreview::establecePosicionPic()
{
    // Each scroll value is a step of pasoScroll twips: a horizontal value of 100 moves the sheet
    // 1500 twips, 100 px at 96 DPI, to the left; vertically the sheet starts just below the
    // toolbar.
    const int x = -px(double(pasoScroll) * ScrollH_->value());
    const int y = px(altoHerramientas - double(pasoScroll) * scroll_->value());
    sPagina_->move(x, y);
    const double izquierda = report_ ? report_->offsetIzquierdo() * zcoef_ : 0.0;
    const double arriba = report_ ? report_->offsetSuperior() * zcoef_ : 0.0;
    // The picture sits inside the sheet at the report's left and top offsets scaled by the zoom,
    // and the shadow follows 60 twips right and down.
    pic_->move(x + px(izquierda), y + px(arriba));
    sPaginaSombra_->setGeometry(x + px(sombra), y + px(sombra), sPagina_->width(), sPagina_->height());
}

void RolvexPreview::setReport(dIdoriv& ar)
{
    // Only the address is kept, so the report must stay alive for as long as the preview can page,
    // zoom or print.
    report_ = &ar;
    nPaginaActual_ = 1;
    presentaPagina(1);
    for (QToolButton* b : {bPaginaAtras_, bPaginaDelante_, bZoomMas_, bZoomMenos_, bZoom100_, bImprimir_})
        b->setEnabled(true);
    // The sheet's size is known only after presentaPagina, so the bars are set and the sheet is
    // positioned afterwards.
    dispone();
    establecePosicionPic();
}

void RolvexPreview::limpiaPic()
{
    pic_->clear();
}

void RolvexPreview::presentaPagina(int16_t p)
{
    if (!report_)
        return;
    limpiaPic();
    // A zoom factor of 1.2 shows as "120%".
    eZoom_->setText(QString::number(qRound(double(zcoef_) * 100.0)) + QLatin1Char('%'));
    QPixmap imagen;
    float zc = 0;
    report_->muestraPagina(imagen, p, zc, zcoef_);
    pic_->setPixmap(imagen);
    // deviceIndependentSize gives the picture's size in logical pixels, so a high-DPI pixmap is
    // not shown at several times its size.
    pic_->resize(imagen.deviceIndependentSize().toSize());
    sPagina_->move(0, px(altoHerramientas));
    // The sheet is put just below the toolbar before posicionaMargen sizes it and places the
    // margin rectangle; establecePosicionPic then moves both for the scroll bars.
    report_->posicionaMargen(*sPagina_, *sMargen_, *pic_);
    // The page on screen is the one the print dialog's "Pagina Actual" prints.
    if (p >= 1 && p <= report_->paginas())
        nPaginaActual_ = p;
    ePagina_->setText(QStringLiteral("Página: ") + QString::number(p) + QStringLiteral(" de ") +
                      QString::number(report_->paginas()));
    for (QWidget* w : {sPaginaSombra_, sPagina_, static_cast<QWidget*>(pic_)})
        w->show();
    dispone();
    establecePosicionPic();
}

void RolvexPreview::primeraPagina()
{
    if (!report_)
        return;
    limpiaPic();
    nPaginaActual_ = 1;
    presentaPagina(nPaginaActual_);
}

void RolvexPreview::ultimaPagina()
{
    if (!report_)
        return;
    limpiaPic();
    nPaginaActual_ = report_->paginas();
    presentaPagina(nPaginaActual_);
}

void RolvexPreview::paginaAtras()
{
    if (!report_)
        return;
    limpiaPic();
    // On page 1 the page is only shown again.
    if (nPaginaActual_ > 1)
        --nPaginaActual_;
    presentaPagina(nPaginaActual_);
}

void RolvexPreview::paginaDelante()
{
    if (!report_)
        return;
    limpiaPic();
    // On the last page the page is only shown again.
    if (nPaginaActual_ < report_->paginas())
        ++nPaginaActual_;
    presentaPagina(nPaginaActual_);
}

// The bounds are tested on single-precision values before each step: from
// 1.0 twelve steps up reach 2.2 and nine steps down reach 0.1.
void RolvexPreview::zoomMas()
{
    if (zcoef_ < 2.2f)
        zcoef_ += 0.1f;
    presentaPagina(nPaginaActual_);
}

void RolvexPreview::zoomMenos()
{
    if (zcoef_ > 0.1f)
        zcoef_ -= 0.1f;
    presentaPagina(nPaginaActual_);
    estableceScroll();
}

void RolvexPreview::zoom100()
{
    // Setting exactly 1.0 also drops the rounding error that repeated 0.1 steps build up in the
    // float.
    zcoef_ = 1.0f;
    presentaPagina(nPaginaActual_);
}

void RolvexPreview::imprimir()
{
    if (!report_)
        return;
    // A modal dialog that gets the page now on screen for its "page shown" choice.
    fImprimir f(this);
    f.estableceImpresora(*report_, nPaginaActual_);
    f.exec();
}

void RolvexPreview::acercaDe()
{
    fAcercaDe f(this);
    f.exec();
}

void dIdoriv::posicionaMargen(QWidget& sPagina, QWidget& sMargen, QWidget& pic) const
{
    // max(1, …) keeps a zero DPI from dividing by zero; at 96 DPI this is 15 twips per pixel.
    const double twipsPorPixel = 1440.0 / std::max(1, pic.logicalDpiX());
    auto px = [twipsPorPixel](double t) { return int(std::lround(t / twipsPorPixel)); };
    const double z = zoomVista_;
    sPagina.resize(px(anchoPagina_ * z), px(altoPagina_ * z));
    // The picture already starts at the printer's offsets, so each margin is measured from the
    // picture's edge: a 1440-twip left margin with a 360-twip offset at zoom 1 gives 1080 / 15 =
    // 72 px.
    const double izquierdo = margenIzq_ - offsetIzquierdo_;
    const double superior = margenSup_ - offsetSuperior_;
    const double derecho = margenDrch_ - offsetDerecho_;
    const double inferior = margenInf_ - offsetInferior_;
    QPoint origen(px(izquierdo * z), px(superior * z));
    // Outside the picture the rectangle's coordinates belong to the picture's parent, so the
    // picture's position is added; the preview makes it a child of the picture, so there the
    // origin is the picture's corner.
    if (sMargen.parentWidget() != &pic)
        origen += pic.pos();
    sMargen.setGeometry(origen.x(), origen.y(), pic.width() - px((derecho + izquierdo) * z),
                        pic.height() - px((inferior + superior) * z));
    sMargen.show();
}

}  // namespace rolvex
