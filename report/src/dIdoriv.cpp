// Creation, printer selection and metrics, properties and the layout rules.
#include <rolvex/dIdoriv.h>

#include "interno.h"
#include "medida.h"

#include <plataforma/error.h>
#include <plataforma/interaccion.h>

#include <QPageLayout>
#include <QPageSize>
#include <QPrinter>
#include <QPrinterInfo>

#include <algorithm>
#include <cmath>
#include <limits>

namespace rolvex {

// Warnings on by default; what the user was already told, and the traces,
// when an administrator asks for them.
Q_LOGGING_CATEGORY(lcInforme, "vox9.informe", QtWarningMsg)

QString nombreProducto()
{
    return QStringLiteral("Rolvex");
}

QString versionRolvex()
{
    return QStringLiteral(ROLVEX_VERSION);
}

namespace interno {

QString tituloMensajes()
{
    return QStringLiteral("Rolvex v") + versionRolvex();
}

[[noreturn]] void desbordamiento()
{
    throw plataforma::Error(plataforma::errores::desbordamiento, QStringLiteral("dIdoriv"),
                            QStringLiteral("Desbordamiento"));
}

}  // namespace interno

dIdoriv::dIdoriv() : medidor_(std::make_unique<Medidor>())
{
    nCopias_ = 1;
    nombreDocumento_ = nombreProducto();
    if (!buscaImpresoraPredeterminada()) {
        qCInfo(lcInforme, "No se ha encontrado la impresora predeterminada");
        // The caption is the product name followed directly by "v" and the
        // version, as the creation message has always shown it.
        plataforma::interaccion().mensaje(nombreProducto() + QStringLiteral("v") + versionRolvex(),
                                          QStringLiteral("No se han encontrado impresoras instaladas."),
                                          plataforma::Icono::Ninguno, 0);
        return;
    }
    valoresIniciales();
}

dIdoriv::~dIdoriv()
{
    // A paper code saved before a user paper size is given back to the
    // printer. Named page sizes live in the job, so nothing is saved here
    // and the printer's own settings are never changed by a report.
    papelGuardado_ = 0;
}

QStringList dIdoriv::impresoras()
{
    return QPrinterInfo::availablePrinterNames();
}

bool dIdoriv::buscaImpresoraPredeterminada()
{
    const QString predeterminada = QPrinterInfo::defaultPrinterName();
    if (predeterminada.isEmpty())
        return false;
    const QStringList lista = impresoras();
    for (int i = 0; i < lista.size(); ++i) {
        if (lista[i] == predeterminada) {
            abreImpresora(int16_t(i));
            return true;
        }
    }
    return false;
}

void dIdoriv::abreImpresora(int16_t indice)
{
    const QStringList lista = impresoras();
    if (indice < 0 || indice >= lista.size())
        throw plataforma::Error(plataforma::errores::indiceFueraDeRango, QStringLiteral("dIdoriv"),
                                QStringLiteral("Subíndice fuera del intervalo"));
    impresora_ = indice;
    impresoraQt_ = std::make_unique<QPrinter>(QPrinterInfo::printerInfo(lista[indice]),
                                              QPrinter::HighResolution);
    // The painter's origin is the paper's corner; placement adds the
    // printer's offsets back (see interno::Superficie).
    impresoraQt_->setFullPage(true);
    qCDebug(lcInforme).noquote() << QStringLiteral("Impresora %1: %2").arg(indice).arg(lista[indice]);
}

QString dIdoriv::nombreImpresora() const
{
    return impresoraQt_ ? impresoraQt_->printerName() : QString();
}

void dIdoriv::valoresIniciales()
{
    seccion(aSecReport);
    anchoTabulacion_ = 10;
    coleccion(asecCabezaInforme).altura(0);
    coleccion(aSecCabezaPagina).altura(0);
    coleccion(aSecPiePagina).altura(0);
    coleccion(asecPieInforme).altura(0);
    cuerpo().pagina(1);
    tamanoBorde_ = 1.0f;
    fuente_ = QStringLiteral("Arial");
    tamanoFuente_ = 7.0f;
    borde_ = false;
    colorLetra_ = 0;
    colorFondo_ = colorBlanco;
    fuenteTransparente_ = true;
    orientacion_ = 1;
    fuenteImpresora_ = fuente_;
    tamanoFuenteImpresora_ = tamanoFuente_;
    boldImpresora_ = false;
    // The NT-family path: the printer keeps its own paper, no A4 is forced.
    leeMedidasImpresora();
    margenSup_ = offsetSuperior_;
    margenIzq_ = offsetIzquierdo_;
    margenInf_ = offsetInferior_;
    margenDrch_ = offsetDerecho_;
}

void dIdoriv::leeMedidasImpresora()
{
    if (!impresoraQt_)
        return;
    // Millimetres are exact for every paper; twips follow from them.
    QPageLayout l = impresoraQt_->pageLayout();
    l.setUnits(QPageLayout::Millimeter);
    const QRectF total = l.fullRect(QPageLayout::Millimeter);
    const QMarginsF m = l.minimumMargins();
    offsetIzquierdo_ = float(m.left() * interno::twipsPorMm);
    offsetSuperior_ = float(m.top() * interno::twipsPorMm);
    anchoImpresora_ = float(total.width() * interno::twipsPorMm);
    altoImpresora_ = float(total.height() * interno::twipsPorMm);
    anchoImprimible_ = float((total.width() - m.left() - m.right()) * interno::twipsPorMm);
    altoImprimible_ = float((total.height() - m.top() - m.bottom()) * interno::twipsPorMm);
    offsetDerecho_ = anchoImpresora_ - anchoImprimible_ - offsetIzquierdo_;
    offsetInferior_ = altoImpresora_ - altoImprimible_ - offsetSuperior_;
    anchoPagina_ = anchoImpresora_;
    altoPagina_ = altoImpresora_;
}

void dIdoriv::impresora(int16_t v)
{
    abreImpresora(v);
    valoresIniciales();
}

void dIdoriv::orientacion(int16_t v)
{
    if (impresoraQt_)
        impresoraQt_->setPageOrientation(v == 2 ? QPageLayout::Landscape : QPageLayout::Portrait);
    valoresIniciales();
    orientacion_ = v;
}

void dIdoriv::ajustaMargenes()
{
    const bool apaisado = orientacion_ == 2;
    margenInf_ = std::max(margenInf_, apaisado ? offsetDerecho_ : offsetInferior_);
    margenSup_ = std::max(margenSup_, apaisado ? offsetIzquierdo_ : offsetSuperior_);
    margenIzq_ = std::max(margenIzq_, apaisado ? offsetSuperior_ : offsetIzquierdo_);
    margenDrch_ = std::max(margenDrch_, apaisado ? offsetInferior_ : offsetDerecho_);
}

float dIdoriv::convierte(const Longitud& v) const
{
    return interno::twipsDeLongitud(v);
}

cObjetos& dIdoriv::coleccion(int32_t s)
{
    auto& c = secciones_[size_t(s - 1)];
    if (!c)
        c = std::make_unique<cObjetos>();
    return *c;
}

const cObjetos* dIdoriv::objetos(aTipoSeccion s) const
{
    if (s < 1 || s > 6)
        return nullptr;
    return secciones_[size_t(s - 1)].get();
}

void dIdoriv::seccion(int32_t v)
{
    seccion_ = v;
    if (v >= 1 && v <= 6)
        actual_ = &coleccion(v);
}

void dIdoriv::grupo(bool v)
{
    if (v && !grupo_)
        inicioGrupo_ = cuerpo().nObjetos() + 1;
    grupo_ = v;
}

void dIdoriv::posy(float v)
{
    if (actual_)
        actual_->cursorY(v);
}
float dIdoriv::posy() const
{
    return actual_ ? actual_->cursorY() : 0.0f;
}
void dIdoriv::posX(float v)
{
    if (actual_)
        actual_->cursorX(v);
}
float dIdoriv::posX() const
{
    return actual_ ? actual_->cursorX() : 0.0f;
}

void dIdoriv::altura(const Longitud& v)
{
    const float a = convierte(v);
    if (actual_)
        actual_->altura(a);
}

int16_t dIdoriv::paginas() const
{
    const cObjetos* c = secciones_[aSecReport - 1].get();
    // A row still open over several pages counts them all.
    const int p = (c ? c->pagina() : 0) + filaExtra_ + (pieDesborda_ ? 1 : 0);
    if (p > std::numeric_limits<int16_t>::max())
        interno::desbordamiento();
    return int16_t(p);
}

void dIdoriv::estableceSeparacionTexto(const Longitud& arriba, const Longitud& abajo,
                                       const Longitud& izquierda, const Longitud& derecha)
{
    sepArriba_ = convierte(arriba);
    sepAbajo_ = convierte(abajo);
    sepIzquierda_ = convierte(izquierda);
    sepDerecha_ = convierte(derecha);
}

float dIdoriv::altoEspacio()
{
    return medidor_->altoEspacio({fuenteImpresora_, tamanoFuenteImpresora_, boldImpresora_});
}

float dIdoriv::limiteInferior() const
{
    const cObjetos* c = secciones_[aSecReport - 1].get();
    return limitePagina(c ? c->pagina() : 1);
}

float dIdoriv::limitePagina(int p) const
{
    auto h = [this](aTipoSeccion s) {
        const cObjetos* c = secciones_[size_t(s - 1)].get();
        return c ? c->altura() : 0.0f;
    };
    return altoUtil() - h(aSecCabezaPagina) - h(aSecPiePagina) -
           (p == 1 ? h(asecCabezaInforme) : 0.0f);
}

cObjeto& dIdoriv::nuevoObjeto(cObjetos& s)
{
    if (s.nObjetos() == std::numeric_limits<int32_t>::max())
        interno::desbordamiento();
    s.nObjetos(s.nObjetos() + 1);
    const QString clave = QString::number(s.nObjetos());
    return s.Add(clave, clave);
}

void dIdoriv::siguientePagina()
{
    cObjetos& c = cuerpo();
    if (c.pagina() >= std::numeric_limits<int16_t>::max())
        interno::desbordamiento();
    c.pagina(int16_t(c.pagina() + 1));
    c.cursorX(0);
    c.cursorY(0);
    pieDesborda_ = false;
}

// The body objects from `desde` on, with the boxes of `fila` and a box `alto`
// tall at the cursor, as one block: its top and bottom. False when some of
// them lie on another page than the body's (the block is already broken).
bool dIdoriv::bloque(int32_t desde, const std::vector<cObjeto*>& fila, float alto, float& arriba,
                     float& fondo) const
{
    const cObjetos& c = *secciones_[aSecReport - 1];
    arriba = c.cursorY();
    fondo = c.cursorY() + alto;
    auto suma = [&](const cObjeto& o) {
        arriba = std::min(arriba, o.Y());
        fondo = std::max(fondo, o.Y() + o.alto());
        return o.pagina() == c.pagina();
    };
    for (int32_t i = desde; desde >= 1 && i <= c.Count(); ++i)
        if (!suma(c.Item(i)))
            return false;
    for (const cObjeto* o : fila)
        if (!suma(*o))
            return false;
    return true;
}

// Moves the block of `bloque` to the top of the body's (new) page, keeping
// the relative positions.
void dIdoriv::subeAPagina(int32_t desde, const std::vector<cObjeto*>& fila, float arriba)
{
    cObjetos& c = cuerpo();
    auto sube = [&](cObjeto& o) {
        o.Y(o.Y() - arriba);
        o.pagina(c.pagina());
    };
    for (int32_t i = desde; desde >= 1 && i <= c.Count(); ++i)
        sube(c.Item(i));
    for (cObjeto* o : fila)
        if (desde < 1 || o->pagina() != c.pagina())
            sube(*o);
}

void dIdoriv::nuevaPagina()
{
    if (filaExtra_ > 0)
        asientaFila();
    cObjetos& c = cuerpo();
    const int16_t anterior = c.pagina();
    siguientePagina();
    fila_.clear();
    if (!grupo_ || inicioGrupo_ < 1 || inicioGrupo_ > c.Count())
        return;
    // The open group moves to the top of the new page only when it lies whole
    // on the page being left and fits on an empty one: a longer group breaks
    // like ordinary lines instead of opening one page after another.
    float arriba = std::numeric_limits<float>::max(), fondo = 0;
    for (int32_t i = inicioGrupo_; i <= c.Count(); ++i) {
        const cObjeto& o = c.Item(i);
        if (o.pagina() != anterior)
            return;
        arriba = std::min(arriba, o.Y());
        fondo = std::max(fondo, o.Y() + o.alto());
    }
    if (fondo - arriba > limiteInferior())
        return;
    subeAPagina(inicioGrupo_, {}, arriba);
    c.cursorY(fondo - arriba);
}

void dIdoriv::haceSitio(float alto, float primera)
{
    cObjetos& c = cuerpo();
    const float y = c.cursorY();
    if (y + alto <= limiteInferior() || filaExtra_ > 0)
        return;
    // The row, or the open group with it when the group fits on a page.
    const float limiteNueva = limitePagina(c.pagina() + 1);
    int32_t desde = 0;
    float arriba = 0, fondo = 0;
    if (!bloque(0, fila_, alto, arriba, fondo))
        return;
    float ga = 0, gf = 0;
    if (grupo_ && inicioGrupo_ >= 1 && inicioGrupo_ <= c.Count() &&
        bloque(inicioGrupo_, fila_, alto, ga, gf) && gf - ga <= limiteNueva) {
        desde = inicioGrupo_;
        arriba = ga;
        fondo = gf;
    }
    if (arriba <= 0)
        return;  // already at the top: a new page would not make it fit
    // Taller than a page: it starts here and goes on over the next pages,
    // unless not even its first part fits here.
    if (fondo - arriba > limiteNueva && y + primera <= limiteInferior())
        return;
    const float x = c.cursorX();
    siguientePagina();
    subeAPagina(desde, fila_, arriba);
    c.cursorX(x);
    c.cursorY(y - arriba);
}

void dIdoriv::parte(cObjeto& o)
{
    cObjetos& c = cuerpo();
    const FuenteMedida f{o.fuente(), o.tamañoFuenteExacto(), o.fuenteBold()};
    const float h = medidor_->altoEspacio(f);
    const float separaciones = o.sepTop() + o.sepBottom();
    const float iw = o.ancho() - o.sepLeft() - o.sepRight();
    const QString texto = o.texto();
    const QStringList parrafos = Medidor::parrafos(texto, anchoTabulacion_);
    const std::vector<Medidor::Corte> lineas =
        medidor_->cortes(texto, f, iw, o.wordwrap(), anchoTabulacion_);
    const bool enLinea = std::find(objetosLinea_.begin(), objetosLinea_.end(), &o) != objetosLinea_.end();
    const cObjeto plantilla = o;

    // The text of the printed lines [i, fin): whole paragraphs but the first
    // and the last, which may start and end inside theirs. Tabs stay expanded
    // as they were measured.
    auto texto_de = [&](size_t i, size_t fin) {
        QString t;
        for (size_t k = i; k < fin;) {
            const int par = lineas[k].parrafo;
            size_t u = k;
            while (u + 1 < fin && lineas[u + 1].parrafo == par)
                ++u;
            const bool finParrafo = u + 1 == lineas.size() || lineas[u + 1].parrafo != par;
            const QString& p = parrafos[par];
            const int hasta = finParrafo ? int(p.size()) : lineas[u].hasta;
            if (k > i)
                t += QLatin1Char('\r');
            t += QStringView(p).mid(lineas[k].desde, hasta - lineas[k].desde);
            k = u + 1;
        }
        return t;
    };

    const int16_t primera = c.pagina();
    int pagina = primera;
    float arriba = o.Y();
    float altoUltima = 0;
    cObjeto* pieza = &o;
    for (size_t i = 0; i < lineas.size();) {
        if (pagina > std::numeric_limits<int16_t>::max())
            interno::desbordamiento();
        const float limite = limitePagina(pagina);
        auto caben = size_t(std::max(0.0f, std::floor((limite - arriba - separaciones) / h + 1e-4f)));
        if (caben == 0 && arriba <= 0)
            caben = 1;  // a body lower than one line still takes one per page
        if (caben == 0) {
            ++pagina;
            arriba = 0;
            continue;
        }
        const size_t fin = std::min(lineas.size(), i + caben);
        const QString parte = texto_de(i, fin);
        std::shared_ptr<MedidaTexto> m = medidor_->mide(parte, f, iw, o.wordwrap(), anchoTabulacion_);
        const bool ultima = fin == lineas.size();
        if (!pieza) {
            pieza = &nuevoObjeto(c);
            const QString clave = pieza->Key;
            *pieza = plantilla;
            pieza->Key = clave;
            if (enLinea)
                objetosLinea_.push_back(pieza);
            fila_.push_back(pieza);
        }
        pieza->texto(parte);
        pieza->pagina(int16_t(pagina));
        pieza->Y(arriba);
        pieza->alto(ultima ? m->altoTexto + separaciones : limite - arriba);
        m->generacion = interno::generacion(anchoTabulacion_);
        pieza->medida_ = std::move(m);
        altoUltima = pieza->alto();
        pieza = nullptr;
        i = fin;
        if (!ultima) {
            ++pagina;
            arriba = 0;
        }
    }

    const int extra = pagina - primera;
    if (extra == 0) {
        altoLinea_ = std::max(altoLinea_, altoUltima);
        return;
    }
    // On its first page the row now reaches the bottom of the body.
    altoLinea_ = std::max(altoLinea_, limitePagina(primera) - c.cursorY());
    if (extra > filaExtra_) {
        filaExtra_ = int16_t(extra);
        filaAltoFinal_ = altoUltima;
    } else if (extra == filaExtra_) {
        filaAltoFinal_ = std::max(filaAltoFinal_, altoUltima);
    }
}

void dIdoriv::asientaFila()
{
    cObjetos& c = cuerpo();
    const int16_t ultima = int16_t(c.pagina() + filaExtra_);
    // Growing boxes reach the bottom of the body on every page of the row
    // but the last, where they take the row's height there.
    for (cObjeto* o : objetosLinea_)
        o->alto(o->pagina() == ultima ? filaAltoFinal_ - o->Y() : limitePagina(o->pagina()) - o->Y());
    objetosLinea_.clear();
    c.pagina(ultima);
    c.cursorX(0);
    c.cursorY(filaAltoFinal_);
    pieDesborda_ = false;
    filaExtra_ = 0;
    fila_.clear();
}

void dIdoriv::compruebaPieInforme()
{
    const cObjetos* pie = secciones_[asecPieInforme - 1].get();
    if (!pie || pie->altura() <= 0)
        return;
    if (cuerpo().cursorY() + pie->altura() > limiteInferior())
        pieDesborda_ = true;
}

void dIdoriv::saltaLinea()
{
    if (!actual_)
        return;
    const bool enCuerpo = actual_ == secciones_[aSecReport - 1].get();
    actual_->cursorX(0);
    if (enCuerpo && filaExtra_ > 0) {
        // A row broken over pages ends on its last page.
        asientaFila();
    } else {
        // Only the body is paged: a header, footer or group buffer always
        // takes its next line below the last one.
        if (!enCuerpo || actual_->cursorY() + altoLinea_ <= limiteInferior())
            actual_->cursorY(actual_->cursorY() + altoLinea_);
        else
            nuevaPagina();
    }
    if (seccion_ == aSecReport || seccion_ == asecPieInforme)
        compruebaPieInforme();
    for (cObjeto* o : objetosLinea_)
        o->alto(altoLinea_);
    objetosLinea_.clear();
    if (enCuerpo)
        fila_.clear();
    altoUltimaLinea_ = altoLinea_;
    altoAcumuladoGrupo_ += altoLinea_;
    altoLinea_ = altoEspacio() + sepArriba_ + sepAbajo_;
}

void dIdoriv::addTextoLn(const QString& cad, aJusH jus, const Longitud& ancho,
                         const QString& tipoLetra, float tamañoLetra, bool letraBold)
{
    addTexto(cad, jus, ancho, tipoLetra, tamañoLetra, letraBold);
    saltaLinea();
}

void dIdoriv::addTexto(const QString& cad, aJusH jus, const Longitud& ancho,
                       const QString& tipoLetra, float tamañoLetra, bool letraBold)
{
    if (!actual_)
        return;
    cObjetos& s = *actual_;
    const bool enCuerpo = actual_ == secciones_[aSecReport - 1].get();
    float w = (ancho.esTexto() && ancho.aTexto().isEmpty())
                  ? anchoPagina_ - (margenDrch_ + s.cursorX() + margenIzq_)
                  : convierte(ancho);
    const float anchoUtil = anchoPagina_ - margenDrch_ - margenIzq_;
    if (anchoUtil <= s.cursorX())
        return;
    if (s.cursorX() + w > anchoUtil)
        w = anchoPagina_ - (margenDrch_ + s.cursorX() + margenIzq_);

    FuenteMedida f{fuente_, tamanoFuente_, fuenteBold_};
    if (!tipoLetra.isEmpty())
        f.nombre = tipoLetra;
    if (tamañoLetra > 0)
        f.puntos = tamañoLetra;
    if (letraBold)
        f.negrita = true;
    fuenteImpresora_ = f.nombre;
    tamanoFuenteImpresora_ = f.puntos;
    boldImpresora_ = f.negrita;
    const float h = medidor_->altoEspacio(f);
    const float separaciones = sepArriba_ + sepAbajo_;

    enAddTexto_ = true;
    struct Fin {
        bool& b;
        ~Fin() { b = false; }
    } fin{enAddTexto_};

    // A growing box is measured whole first; the page break, if any, is
    // decided for the box and its row, not word by word.
    std::shared_ptr<MedidaTexto> m;
    float alto = h + separaciones;
    if (puedecrecer_) {
        m = medidor_->mide(cad, f, w - sepIzquierda_ - sepDerecha_, wordwrap_, anchoTabulacion_);
        alto = m->altoTexto + separaciones;
    }
    // The box's own height decides whether it fits, so a line in a larger
    // font than the last one does not run into the footer.
    if (enCuerpo)
        haceSitio(alto, puedecrecer_ ? h + separaciones : alto);

    addCajaTexto(s.cursorX(), s.cursorY(), cad, jus, w, alto, false, tipoLetra, tamañoLetra,
                 letraBold);
    cObjeto& o = s.Item(s.Count());
    if (enCuerpo)
        fila_.push_back(&o);
    if (m) {
        m->generacion = interno::generacion(anchoTabulacion_);
        o.medida_ = std::move(m);
    }
    if (enCuerpo && puedecrecer_ && o.Y() + alto > limiteInferior())
        parte(o);
    else if (puedecrecer_ || filaExtra_ > 0)
        altoLinea_ = std::max(altoLinea_, alto);
    else
        altoLinea_ = alto;
    s.cursorX(s.cursorX() + w);
    if (!enCuerpo)
        s.altura(std::max(s.altura(), s.cursorY() + altoLinea_));
}

void dIdoriv::addCajaTexto(const Longitud& x, const Longitud& Y, const QString& texto, aJusH jusH,
                           const Longitud& ancho, const Longitud& alto, bool variable,
                           const QString& tipoLetra, float tamañoLetra, bool letraBold)
{
    if (!actual_)
        return;
    cObjetos& s = *actual_;
    const float cx = convierte(x), cy = convierte(Y), cw = convierte(ancho), ch = convierte(alto);
    const float puntos = tamañoLetra > 0 ? tamañoLetra : tamanoFuente_;
    const int16_t enteros = interno::redondea16(puntos);
    cObjeto& o = nuevoObjeto(s);
    o.pagina(s.pagina());
    if (variable)
        o.tipo(textoTipo(TipoObjeto::Variable));
    o.x(cx);
    o.Y(cy);
    o.alto(ch);
    o.ancho(cw);
    o.jusH(jusH);
    o.texto(texto);
    o.borde(borde_);
    o.tamañoBorde(tamanoBorde_);
    o.wordwrap(wordwrap_);
    o.fuente(tipoLetra.isEmpty() ? fuente_ : tipoLetra);
    // Whole points for the classic property; the box is drawn at the size it
    // was measured in.
    o.tamañoFuente(enteros);
    o.tamañoFuenteExacto(puntos);
    o.fuenteBold(fuenteBold_ || letraBold);
    o.puedecrecer(puedecrecer_);
    o.colorLetra(colorLetra_);
    o.colorFondo(colorFondo_);
    o.colorBorde(colorBorde_);
    o.fondoOpaco(fondoOpaco_);
    o.sepTop(sepArriba_);
    o.sepBottom(sepAbajo_);
    o.sepLeft(sepIzquierda_);
    o.sepRight(sepDerecha_);
    o.tipoBorde(tipoBorde_);
    if (puedecrecer_ && enAddTexto_)
        objetosLinea_.push_back(&o);
    else
        objetosLinea_.clear();
}

void dIdoriv::addGrafico(const Longitud& x, const Longitud& Y, const QString& grafico,
                         const Longitud& ancho, const Longitud& alto)
{
    if (!actual_)
        return;
    cObjetos& s = *actual_;
    const float cx = convierte(x), cy = convierte(Y), cw = convierte(ancho), ch = convierte(alto);
    cObjeto& o = nuevoObjeto(s);
    o.pagina(s.pagina());
    o.tipo(textoTipo(TipoObjeto::Grafico));
    o.x(cx);
    o.Y(cy);
    o.alto(ch);
    o.ancho(cw);
    o.grafico(grafico);
}

void dIdoriv::nuevoGrupo(const Longitud& altura)
{
    altoGrupo_ = convierte(altura);
    // Boxes of an unfinished line in the old buffer go with it.
    cObjetos& buffer = coleccion(aSecBuffer);
    std::erase_if(objetosLinea_, [&buffer](cObjeto* o) {
        for (const cObjeto& b : buffer)
            if (&b == o)
                return true;
        return false;
    });
    buffer.limpia();
    seccion(aSecBuffer);
    altoAcumuladoGrupo_ = 0;
}

void dIdoriv::finGrupo()
{
    if (altoGrupo_ == 0) {
        altoGrupo_ = altoAcumuladoGrupo_;
        altoAcumuladoGrupo_ = 0;
    }
    if (filaExtra_ > 0)
        asientaFila();
    cObjetos& c = cuerpo();
    fila_.clear();
    if (c.cursorY() + altoGrupo_ > limiteInferior()) {
        if (altoGrupo_ > limitePagina(c.pagina() + 1)) {
            // Taller than a page: it would not fit on the next one either.
            copiaGrupoPartido();
            return;
        }
        nuevaPagina();
    }
    for (const cObjeto& b : coleccion(aSecBuffer)) {
        cObjeto& o = nuevoObjeto(c);
        const QString clave = o.Key;
        o = b;
        o.Key = clave;
        o.pagina(c.pagina());
        o.Y(b.Y() + c.cursorY());
    }
    c.cursorY(c.cursorY() + altoGrupo_);
    compruebaPieInforme();
    altoUltimaLinea_ = 0;
    seccion(aSecReport);
}

// A group from the buffer taller than a page goes into the body row by row,
// as its lines were laid out, each row moving to the next page when it does
// not fit and a growing box taller than a page parted over the pages.
void dIdoriv::copiaGrupoPartido()
{
    cObjetos& c = cuerpo();
    const cObjetos& buffer = coleccion(aSecBuffer);
    // Body position = buffer position + desplazamiento, on the body's page.
    float desplazamiento = c.cursorY();
    float fondoBuffer = 0;
    auto it = buffer.begin();
    while (it != buffer.end()) {
        // A row: the objects laid out one after another at one height.
        const float yFila = it->Y();
        objetosLinea_.clear();
        fila_.clear();
        altoLinea_ = 0;
        c.cursorX(0);
        c.cursorY(yFila + desplazamiento);
        float altoBuffer = 0;
        for (; it != buffer.end() && it->Y() == yFila; ++it) {
            const cObjeto& b = *it;
            altoBuffer = std::max(altoBuffer, b.alto());
            const bool crece = b.puedecrecer() && tipoObjeto(b) == TipoObjeto::Texto;
            const float unaLinea =
                medidor_->altoEspacio({b.fuente(), b.tamañoFuenteExacto(), b.fuenteBold()}) +
                b.sepTop() + b.sepBottom();
            haceSitio(b.alto(), crece ? unaLinea : b.alto());
            cObjeto& o = nuevoObjeto(c);
            const QString clave = o.Key;
            o = b;
            o.Key = clave;
            o.pagina(c.pagina());
            o.Y(c.cursorY());
            fila_.push_back(&o);
            if (crece)
                objetosLinea_.push_back(&o);
            if (crece && o.Y() + o.alto() > limiteInferior())
                parte(o);
            else
                altoLinea_ = std::max(altoLinea_, o.alto());
        }
        fondoBuffer = std::max(fondoBuffer, yFila + altoBuffer);
        if (filaExtra_ > 0) {
            asientaFila();
        } else {
            for (cObjeto* o : objetosLinea_)
                o->alto(altoLinea_);
            c.cursorY(c.cursorY() + altoLinea_);
        }
        desplazamiento = c.cursorY() - (yFila + altoBuffer);
    }
    // Room the caller asked for below the rows.
    c.cursorY(std::min(c.cursorY() + std::max(0.0f, altoGrupo_ - fondoBuffer), limiteInferior()));
    objetosLinea_.clear();
    fila_.clear();
    c.cursorX(0);
    compruebaPieInforme();
    altoUltimaLinea_ = 0;
    altoLinea_ = altoEspacio() + sepArriba_ + sepAbajo_;
    seccion(aSecReport);
}

}  // namespace rolvex
