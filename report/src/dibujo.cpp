// Drawing of pages on every surface (printer, PDF file, image, any painter),
// printing with intervals and copies, and the custom paper size.
//
// There is one drawing routine, dibujaObjeto. It works in twips of the
// printable area; each caller sets the painter's transform for its device
// and zoom, so the same code serves paper and screen.
#include <rolvex/dIdoriv.h>

#include "interno.h"
#include "medida.h"

#include <plataforma/error.h>
#include <plataforma/interaccion.h>

#include <QFontMetricsF>
#include <QGlyphRun>
#include <QImage>
#include <QImageReader>
#include <QPainter>
#include <QPdfWriter>
#include <QPixmap>
#include <QPrinter>
#include <QSaveFile>

#include <algorithm>
#include <cmath>

namespace rolvex {

namespace {

void mensajeErrorImpresion(const QString& dispositivo, const QString& descripcion)
{
    qCInfo(lcInforme).noquote()
        << QStringLiteral("Error de impresión en %1: %2").arg(dispositivo, descripcion);
    plataforma::interaccion().mensaje(
        interno::tituloMensajes(),
        QStringLiteral("Error al intentar imprimir en la impresora: ") + QLatin1Char('\n') +
            dispositivo + QStringLiteral("\n\n") + descripcion,
        plataforma::Icono::Ninguno, 0);
}

// Whether the device is a raster (image, pixmap, widget), where a mask pen
// combines colours, or a vector surface (PDF, printer, picture), whose
// engines ignore raster operations even where they claim them.
bool esVectorial(const QPaintDevice* d)
{
    if (!d)
        return true;
    switch (d->devType()) {
    case QInternal::Image:
    case QInternal::Pixmap:
    case QInternal::Widget:
    case QInternal::CustomRaster:
        return false;
    default:
        return true;
    }
}

// Pixels per twip of a device at a zoom.
double pixelesPorTwip(const QPaintDevice& d, float zoom)
{
    const int dpi = d.logicalDpiX() > 0 ? d.logicalDpiX() : 96;
    return dpi / 1440.0 * zoom;
}

}  // namespace

std::vector<int16_t> dIdoriv::paginasDelIntervalo(const QString& intervalo, int16_t nCopias) const
{
    return interno::paginasDeIntervalo(intervalo, paginas(), nCopias);
}

std::shared_ptr<const MedidaTexto> dIdoriv::medida(const cObjeto& o, const QString& texto,
                                                   bool guarda) const
{
    const FuenteMedida f{o.fuente(), o.tamañoFuenteExacto(), o.fuenteBold()};
    const float iw = o.ancho() - o.sepLeft() - o.sepRight();
    if (tipoObjeto(o) == TipoObjeto::Variable)
        return medidor_->mide(texto, f, iw, o.wordwrap(), anchoTabulacion_);
    const uint64_t g = interno::generacion(anchoTabulacion_);
    if (o.medida_ && o.medida_->generacion == g)
        return o.medida_;
    auto m = medidor_->mide(texto, f, iw, o.wordwrap(), anchoTabulacion_);
    m->generacion = g;
    if (guarda)
        o.medida_ = m;
    return m;
}

void dIdoriv::dibujaObjeto(const cObjeto& o, const ContextoDibujo& c, float desplazamiento) const
{
    Superficie& s = c.superficie;
    QPainter& p = *s.pintor;
    const float X = o.x() + margenIzq_ - offsetIzquierdo_;
    const float Y = o.Y() + desplazamiento + margenSup_ - offsetSuperior_;
    const QRectF caja(X, Y, o.ancho(), o.alto());

    if (tipoObjeto(o) == TipoObjeto::Grafico) {
        if (o.grafico().isEmpty())
            return;
        auto it = s.imagenes.find(o.grafico());
        if (it == s.imagenes.end()) {
            QImageReader lector(o.grafico());
            it = s.imagenes.insert(o.grafico(), lector.read());
            if (it->isNull())
                qCWarning(lcInforme).noquote()
                    << QStringLiteral("No se puede leer la imagen %1: %2")
                           .arg(o.grafico(), lector.errorString());
        }
        // A picture that cannot be read is passed over; the page goes on.
        if (!it->isNull())
            p.drawImage(caja, *it);
        return;
    }

    // On a raster the background is combined with a mask pen (destination AND
    // colour) after the text, which keeps the text visible. A vector surface
    // cannot combine: there the background goes first, and the text and its
    // opaque cells take the colours the mask would have given them.
    const bool fondo = o.colorFondo() != colorBlanco;
    p.setRenderHint(QPainter::Antialiasing, false);
    if (fondo && s.vectorial)
        p.fillRect(caja, aQColor(o.colorFondo()));

    dibujaTexto(o, c, caja);

    if (!s.vectorial)
        p.setCompositionMode(QPainter::RasterOp_SourceAndDestination);
    if (fondo && !s.vectorial)
        p.fillRect(caja, aQColor(o.colorFondo()));
    if (o.borde()) {
        // Border widths are screen pixels: on paper they keep the width they
        // have on screen; elsewhere they follow the zoom, never under a pixel.
        double ancho;
        if (s.papel) {
            ancho = o.tamañoBorde() * interno::twipsPorPixelPantalla;
        } else {
            const double px = std::max(double(o.tamañoBorde()) * c.zoom, 1.0);
            ancho = px / s.pixelesPorTwip;
        }
        QPen lapiz(aQColor(o.colorBorde()), ancho, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin);
        p.setPen(lapiz);
        const int lados = o.tipoBorde() == 0 ? 15 : o.tipoBorde();
        if (lados & 1)
            p.drawLine(caja.bottomLeft(), caja.bottomRight());
        if (lados & 2)
            p.drawLine(caja.topLeft(), caja.topRight());
        if (lados & 4)
            p.drawLine(caja.topLeft(), caja.bottomLeft());
        if (lados & 8)
            p.drawLine(caja.topRight(), caja.bottomRight());
    }
    p.setCompositionMode(QPainter::CompositionMode_SourceOver);
}

void dIdoriv::dibujaTexto(const cObjeto& o, const ContextoDibujo& c, const QRectF& caja) const
{
    const Superficie& s = c.superficie;
    QPainter& p = *s.pintor;
    const Color mascara = s.vectorial ? o.colorFondo() : colorBlanco;
    QString texto = o.texto();
    if (tipoObjeto(o) == TipoObjeto::Variable) {
        texto.replace(QLatin1String("%p"), QString::number(c.pagina));
        texto.replace(QLatin1String("%P"), QString::number(c.paginas));
    }
    const std::shared_ptr<const MedidaTexto> m = medida(o, texto, !s.papel);
    const float anchoInterior = o.ancho() - o.sepLeft() - o.sepRight();
    const float fondoInterior = float(caja.y()) + o.alto() - o.sepBottom();
    const QColor letra = aQColor(o.colorLetra() & mascara);
    const QColor celda = aQColor(colorBlanco & mascara);
    float y = float(caja.y()) + o.sepTop();
    QList<quint32> glifos;
    QList<QPointF> posiciones;
    for (const LineaTexto& l : m->lineas) {
        // A line starts only while the print position is above the inner
        // bottom of the box (half a twip absorbs rounding of exact fits).
        if (y + 0.5f >= fondoInterior && &l != &m->lineas.front())
            break;
        float x = o.x() + o.sepLeft() + margenIzq_ - offsetIzquierdo_;
        if (o.jusH() == aJusHCentro)
            x += (anchoInterior - l.ancho) / 2;
        else if (o.jusH() == aJusHDrch)
            x += anchoInterior - l.ancho;
        if (!fuenteTransparente_)
            p.fillRect(QRectF(x, y, l.ancho, m->altoLinea), celda);
        p.setPen(letra);
        for (uint32_t t = l.primerTramo; t < l.primerTramo + l.nTramos; ++t) {
            const TramoGlifos& tr = m->tramos[t];
            glifos.resize(tr.cuantos);
            posiciones.resize(tr.cuantos);
            for (uint32_t k = 0; k < tr.cuantos; ++k) {
                glifos[k] = m->glifos[tr.primero + k];
                posiciones[k] = QPointF(m->xs[tr.primero + k], 0);
            }
            QGlyphRun run;
            run.setRawFont(medidor_->fuente(tr.fuente));
            run.setGlyphIndexes(glifos);
            run.setPositions(posiciones);
            p.drawGlyphRun(QPointF(x, y + m->ascenso), run);
        }
        y += m->altoLinea;
    }
}

void dIdoriv::dibujaSecciones(const ContextoDibujo& c) const
{
    auto h = [this](aTipoSeccion t) {
        const cObjetos* sec = secciones_[size_t(t - 1)].get();
        return sec ? sec->altura() : 0.0f;
    };
    auto dibuja = [&](aTipoSeccion t, float desplazamiento) {
        if (const cObjetos* sec = secciones_[size_t(t - 1)].get())
            for (const cObjeto& o : *sec)
                dibujaObjeto(o, c, desplazamiento);
    };
    const int16_t p = c.pagina;
    const float cabezaInforme = p == 1 ? h(asecCabezaInforme) : 0.0f;

    if (p == 1)
        dibuja(asecCabezaInforme, 0);
    dibuja(aSecCabezaPagina, cabezaInforme);

    const float desplazamientoCuerpo = cabezaInforme + h(aSecCabezaPagina);
    if (c.cuerpoPagina) {
        for (const cObjeto* o : *c.cuerpoPagina)
            dibujaObjeto(*o, c, desplazamientoCuerpo);
    } else if (const cObjetos* cu = secciones_[aSecReport - 1].get()) {
        for (const cObjeto& o : *cu)
            if (o.pagina() == p)
                dibujaObjeto(o, c, desplazamientoCuerpo);
    }

    if (p == c.paginas) {
        const cObjetos* cu = secciones_[aSecReport - 1].get();
        // Where the body ends: a row still open over several pages ends on
        // its last one.
        const int ultimaCuerpo = cu ? cu->pagina() + filaExtra_ : 0;
        const float finCuerpo = filaExtra_ > 0 ? filaAltoFinal_ : (cu ? cu->cursorY() : 0.0f);
        float d;
        if (pieAbajo_)
            // At the bottom of the body area on every page, page 1 included.
            d = altoUtil() - h(aSecPiePagina) - h(asecPieInforme);
        else if (cu && p > ultimaCuerpo)
            // The footer did not fit under the last body line: it opens the
            // extra page instead of starting where that line ended.
            d = h(aSecCabezaPagina);
        else
            d = finCuerpo + h(aSecCabezaPagina) + cabezaInforme;
        dibuja(asecPieInforme, d);
    }
    dibuja(aSecPiePagina, altoUtil() - h(aSecPiePagina));
}

void dIdoriv::imprimePagina(const ContextoDibujo& c) const
{
    dibujaSecciones(c);
}

bool dIdoriv::imprimeEn(QPagedPaintDevice& destino, const QString& dispositivo,
                        const QString& intervalo, int16_t nCopias,
                        const std::function<bool()>& hayError) const
{
    const std::vector<int16_t> lista = paginasDelIntervalo(intervalo, nCopias);
    if (lista.empty()) {
        qCDebug(lcInforme).noquote()
            << QStringLiteral("Nada que imprimir en %1 (intervalo «%2»)").arg(dispositivo, intervalo);
        return true;  // nothing to print: no job, no blank sheet
    }
    qCDebug(lcInforme).noquote()
        << QStringLiteral("Páginas para %1: %2").arg(dispositivo).arg(lista.size());

    // Body objects by page, in the order they were added, built once per job.
    const int16_t total = paginas();
    std::vector<std::vector<const cObjeto*>> porPagina(size_t(total) + 1);
    if (const cObjetos* c = secciones_[aSecReport - 1].get())
        for (const cObjeto& o : *c)
            if (o.pagina() >= 1 && size_t(o.pagina()) < porPagina.size())
                porPagina[size_t(o.pagina())].push_back(&o);

    QPainter pintor;
    if (!pintor.begin(&destino)) {
        mensajeErrorImpresion(dispositivo, QStringLiteral("No se ha podido iniciar el trabajo de impresión."));
        return false;
    }
    Superficie s;
    s.pintor = &pintor;
    s.papel = true;
    s.vectorial = esVectorial(&destino);
    s.pixelesPorTwip = pixelesPorTwip(destino, 1.0f);
    pintor.scale(destino.logicalDpiX() / 1440.0, destino.logicalDpiY() / 1440.0);
    // The device's origin is the corner of the paper, the drawing's is the
    // printable corner.
    pintor.translate(offsetIzquierdo_, offsetSuperior_);
    const QTransform base = pintor.transform();

    bool primera = true;
    for (int16_t p : lista) {
        // One sheet per printed page, copies included: a new page goes before
        // every page but the first, never after the last.
        if (!primera && !destino.newPage()) {
            mensajeErrorImpresion(dispositivo, QStringLiteral("La impresora no ha aceptado una página nueva."));
            pintor.end();
            return false;
        }
        primera = false;
        pintor.setTransform(base);
        imprimePagina(ContextoDibujo{s, p, total, 1.0f, &porPagina[size_t(p)]});
        if (hayError && hayError()) {
            mensajeErrorImpresion(dispositivo, QStringLiteral("La impresora ha informado de un error."));
            pintor.end();
            return false;
        }
    }
    pintor.end();
    if (hayError && hayError()) {
        mensajeErrorImpresion(dispositivo, QStringLiteral("La impresora ha informado de un error."));
        return false;
    }
    return true;
}

bool dIdoriv::imprime(const QString& intervalo, int16_t nCopias)
{
    if (!impresoraQt_) {
        mensajeErrorImpresion(QString(), QStringLiteral("No hay ninguna impresora seleccionada."));
        return false;
    }
    QPrinter& pr = *impresoraQt_;
    pr.setPageOrientation(orientacion_ == 2 ? QPageLayout::Landscape : QPageLayout::Portrait);
    estableceAltoAncho(altoPagina_, anchoPagina_);
    ajustaMargenes();
    pr.setDocName(nombreDocumento_);
    pr.setCopyCount(1);
    pr.setOutputFileName(QString());
    QPrinter* impresora = &pr;
    const bool ok = imprimeEn(pr, pr.printerName(), intervalo, nCopias, [impresora] {
        return impresora->printerState() == QPrinter::Error ||
               impresora->printerState() == QPrinter::Aborted;
    });
    return ok;
}

bool dIdoriv::guardaPdf(const QString& fichero, const QString& intervalo, int16_t nCopias)
{
    // An export without pages is a failure: the file is not written, and an
    // older file of that name must not pass for this export.
    if (nCopias < 1) {
        mensajeErrorImpresion(fichero, QStringLiteral("El número de copias debe ser al menos 1."));
        return false;
    }
    if (paginasDelIntervalo(intervalo, 1).empty()) {
        mensajeErrorImpresion(fichero, QStringLiteral("El intervalo no contiene ninguna página del informe."));
        return false;
    }
    ajustaMargenes();
    // Written beside the target and put in its place only when complete:
    // a failed export leaves any older file as it was.
    QSaveFile destino(fichero);
    if (!destino.open(QIODevice::WriteOnly)) {
        mensajeErrorImpresion(fichero, QStringLiteral("No se puede escribir el fichero: ") +
                                           destino.errorString());
        return false;
    }
    {
        QPdfWriter pdf(&destino);
        pdf.setResolution(1200);
        pdf.setCreator(nombreProducto() + QStringLiteral(" v") + versionRolvex());
        pdf.setTitle(nombreDocumento_);
        const QPageSize tam(QSizeF(anchoPagina_ / interno::twipsPorMm, altoPagina_ / interno::twipsPorMm),
                            QPageSize::Millimeter, formulario_, QPageSize::FuzzyMatch);
        pdf.setPageLayout(QPageLayout(tam, QPageLayout::Portrait, QMarginsF(0, 0, 0, 0)));
        if (!imprimeEn(pdf, fichero, intervalo, nCopias, {})) {
            destino.cancelWriting();
            return false;
        }
    }
    if (!destino.commit()) {
        mensajeErrorImpresion(fichero, QStringLiteral("No se puede escribir el fichero: ") +
                                           destino.errorString());
        return false;
    }
    return true;
}

QSize dIdoriv::tamañoMuestra(float zcoef, const QPaintDevice& d) const
{
    const double k = pixelesPorTwip(d, zcoef);
    const double ancho = (anchoPagina_ - offsetDerecho_ - offsetIzquierdo_) * k;
    const double alto = (altoPagina_ - offsetSuperior_ - offsetInferior_) * k;
    return QSize(std::max(1, int(std::lround(ancho))), std::max(1, int(std::lround(alto))));
}

void dIdoriv::muestraPagina(QPainter& pic, int16_t p, float& zc, float zcoef)
{
    zoomVista_ = zcoef;
    zc = zcoef;
    Superficie s;
    s.pintor = &pic;
    s.papel = dynamic_cast<QPagedPaintDevice*>(pic.device()) != nullptr;
    s.vectorial = esVectorial(pic.device());
    s.pixelesPorTwip = pic.device() ? pixelesPorTwip(*pic.device(), zcoef) : zcoef / 15.0;
    pic.save();
    pic.scale(s.pixelesPorTwip, s.pixelesPorTwip);
    dibujaSecciones(ContextoDibujo{s, p, paginas(), zcoef, nullptr});
    pic.restore();
}

void dIdoriv::muestraPagina(QImage& pic, int16_t p, float& zc, float zcoef)
{
    QImage nueva(tamañoMuestra(zcoef, pic.isNull() ? QImage(1, 1, QImage::Format_RGB32) : pic),
                 QImage::Format_RGB32);
    if (!pic.isNull()) {
        nueva.setDotsPerMeterX(pic.dotsPerMeterX());
        nueva.setDotsPerMeterY(pic.dotsPerMeterY());
    }
    nueva.fill(Qt::white);
    {
        QPainter pintor(&nueva);
        muestraPagina(pintor, p, zc, zcoef);
    }
    pic = std::move(nueva);
}

void dIdoriv::muestraPagina(QPixmap& pic, int16_t p, float& zc, float zcoef)
{
    QPixmap nueva(tamañoMuestra(zcoef, pic.isNull() ? QPixmap(1, 1) : pic));
    nueva.fill(Qt::white);
    {
        QPainter pintor(&nueva);
        muestraPagina(pintor, p, zc, zcoef);
    }
    pic = std::move(nueva);
}

QString dIdoriv::recorta(const QString& l, float ancho, QPainter& display) const
{
    if (!display.device())
        return QString();
    const QFontMetricsF fm(display.font(), display.device());
    const double twipsPorPixel = 1440.0 / std::max(1, display.device()->logicalDpiX());
    for (qsizetype n = l.size(); n >= 1; --n) {
        const QString prefijo = l.left(n);
        if (fm.horizontalAdvance(prefijo) * twipsPorPixel < zoomVista_ * ancho)
            return prefijo;
    }
    return QString();
}

void dIdoriv::estableceAltoAncho(const Longitud& alto, const Longitud& ancho)
{
    try {
        // Thousandths of a millimetre, as paper forms are measured.
        auto milesimas = [this](const Longitud& v) {
            return std::llround(double(convierte(v)) / interno::twipsPorMm * 1000.0);
        };
        // A paper of no size would make every line open a page of its own.
        const float a = convierte(alto), w = convierte(ancho);
        if (!(a > 0) || !(w > 0) || !std::isfinite(a) || !std::isfinite(w))
            throw plataforma::Error(plataforma::errores::argumentoNoValido, QStringLiteral("dIdoriv"),
                                    QStringLiteral("El alto y el ancho del papel deben ser mayores que cero."));
        const long long milAlto = milesimas(alto);
        const long long milAncho = milesimas(ancho);
        formulario_ = QStringLiteral("vox9_") + alto.aTexto() + QLatin1Char('x') + ancho.aTexto();
        bool aceptado = true;
        if (impresoraQt_) {
            // Page sizes are portrait shapes; in landscape the printer turns
            // them, so the report's width is given as the size's height.
            const bool apaisado = orientacion_ == 2;
            const QSizeF mm = apaisado ? QSizeF(milAlto / 1000.0, milAncho / 1000.0)
                                       : QSizeF(milAncho / 1000.0, milAlto / 1000.0);
            aceptado = impresoraQt_->setPageSize(
                QPageSize(mm, QPageSize::Millimeter, formulario_, QPageSize::FuzzyMatch));
            if (aceptado) {
                impresoraQt_->setPageOrientation(apaisado ? QPageLayout::Landscape
                                                          : QPageLayout::Portrait);
                const float a = altoPagina_, w = anchoPagina_;
                leeMedidasImpresora();
                anchoPagina_ = w;
                altoPagina_ = a;
            }
        }
        if (aceptado) {
            altoPagina_ = convierte(alto);
            anchoPagina_ = convierte(ancho);
        }
        ajustaMargenes();
    } catch (const plataforma::Error& e) {
        plataforma::interaccion().mensaje(interno::tituloMensajes(),
                                          QStringLiteral("Error creando formulario.") +
                                              QLatin1Char('\n') + e.descripcion(),
                                          plataforma::Icono::Exclamacion, 0);
    }
}

}  // namespace rolvex
