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

namespace {

// The common shapes of a length in millimetres ("25", "2.5", "2,5", "-3"),
// read without the general number parser: up to 15 digits in all, so the
// whole digits and the power of ten are exact doubles and one division gives
// the correctly rounded value, the same the general parser gives. Anything
// else answers false and goes to the general parser.
bool mmSencillo(QStringView n, double& mm)
{
    bool negativo = false;
    if (!n.isEmpty() && n.front() == QLatin1Char('-')) {
        negativo = true;
        n = n.mid(1);
    }
    const bool hayPunto = n.contains(QLatin1Char('.'));
    int64_t entero = 0;
    int digitos = 0, decimales = 0;
    bool separador = false;
    for (QChar c : n) {
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9')) {
            if (++digitos > 15)
                return false;
            entero = entero * 10 + (c.unicode() - '0');
            if (separador)
                ++decimales;
        } else if (!separador && (c == QLatin1Char('.') || (!hayPunto && c == QLatin1Char(',')))) {
            separador = true;
        } else {
            return false;
        }
    }
    if (digitos == 0 || (separador && decimales == 0))
        return false;
    static constexpr double potencias[] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6, 1e7,
                                           1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
    mm = double(entero) / potencias[decimales];
    if (negativo)
        mm = -mm;
    return true;
}

}  // namespace

float dIdoriv::convierte(const Longitud& v) const
{
    if (!v.esTexto())
        return float(v.aDoble());
    const QString t = v.aTexto();
    if (t.endsWith(QLatin1String("mm"))) {
        double rapido = 0;
        if (mmSencillo(QStringView(t).first(t.size() - 2).trimmed(), rapido))
            return float(rapido * interno::twipsPorMm);
        // The number before "mm" is read by the Spanish rules ("2,5") and
        // also with a point ("2.5").
        QString n = t.left(t.size() - 2).trimmed();
        if (!n.contains(QLatin1Char('.')))
            n.replace(QLatin1Char(','), QLatin1Char('.'));
        bool ok = false;
        const double mm = n.toDouble(&ok);
        if (!ok || !std::isfinite(mm))
            throw plataforma::Error(plataforma::errores::tiposNoCoinciden, QStringLiteral("dIdoriv"),
                                    QStringLiteral("No coinciden los tipos"));
        return float(mm * interno::twipsPorMm);
    }
    return float(v.aDoble());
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
    const int p = (c ? c->pagina() : 0) + (pieDesborda_ ? 1 : 0);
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
    auto h = [this](aTipoSeccion s) {
        const cObjetos* c = secciones_[size_t(s - 1)].get();
        return c ? c->altura() : 0.0f;
    };
    const cObjetos* c = secciones_[aSecReport - 1].get();
    const bool primera = c && c->pagina() == 1;
    return altoUtil() - h(aSecCabezaPagina) - h(aSecPiePagina) -
           (primera ? h(asecCabezaInforme) : 0.0f);
}

void dIdoriv::nuevaPagina()
{
    cObjetos& c = cuerpo();
    if (c.pagina() >= std::numeric_limits<int16_t>::max())
        interno::desbordamiento();
    c.pagina(int16_t(c.pagina() + 1));
    c.cursorX(0);
    c.cursorY(0);
    pieDesborda_ = false;
    if (grupo_ && inicioGrupo_ >= 1 && inicioGrupo_ <= c.Count()) {
        // The open group moves as one block to the top of the new page.
        float menorY = std::numeric_limits<float>::max();
        for (int32_t i = inicioGrupo_; i <= c.Count(); ++i)
            menorY = std::min(menorY, c.Item(i).Y());
        float fondo = 0;
        for (int32_t i = inicioGrupo_; i <= c.Count(); ++i) {
            cObjeto& o = c.Item(i);
            o.Y(o.Y() - menorY);
            o.pagina(c.pagina());
            fondo = std::max(fondo, o.Y() + o.alto());
        }
        c.cursorY(fondo);
    }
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
    actual_->cursorX(0);
    // Only the body is paged: a header, footer or group buffer always takes
    // its next line below the last one.
    if (actual_ != secciones_[aSecReport - 1].get() ||
        actual_->cursorY() + altoLinea_ <= limiteInferior())
        actual_->cursorY(actual_->cursorY() + altoLinea_);
    else
        nuevaPagina();
    if (seccion_ == aSecReport || seccion_ == asecPieInforme)
        compruebaPieInforme();
    for (cObjeto* o : objetosLinea_)
        o->alto(altoLinea_);
    objetosLinea_.clear();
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

    if (enCuerpo && s.cursorY() + altoEspacio() + sepArriba_ + sepAbajo_ > limiteInferior())
        nuevaPagina();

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

    enAddTexto_ = true;
    struct Fin {
        bool& b;
        ~Fin() { b = false; }
    } fin{enAddTexto_};

    if (!puedecrecer_) {
        const float alto = h + sepArriba_ + sepAbajo_;
        addCajaTexto(s.cursorX(), s.cursorY(), cad, jus, w, alto, false, tipoLetra, tamañoLetra,
                     letraBold);
        altoLinea_ = alto;
    } else {
        // A box taller than the room left moves to a new page once; moving
        // it again could not make it fit and would only add empty pages.
        bool saltada = false;
        auto trasPalabra = [&](float altoTexto) {
            if (!enCuerpo || saltada)
                return;
            if (s.cursorY() + altoTexto > limiteInferior()) {
                const float x = s.cursorX();
                nuevaPagina();
                s.cursorX(x);
                saltada = true;
            }
        };
        const float iw = w - sepIzquierda_ - sepDerecha_;
        std::shared_ptr<MedidaTexto> m =
            medidor_->mide(cad, f, iw, wordwrap_, anchoTabulacion_, trasPalabra);
        const float alto = m->altoTexto + sepArriba_ + sepAbajo_;
        addCajaTexto(s.cursorX(), s.cursorY(), cad, jus, w, alto, false, tipoLetra, tamañoLetra,
                     letraBold);
        cObjeto& o = s.Item(s.Count());
        // The measure is kept when the box is drawn in the font it was
        // measured in (a box stores its size in whole points).
        if (o.fuente() == f.nombre && float(o.tamañoFuente()) == f.puntos &&
            o.fuenteBold() == f.negrita) {
            m->generacion = interno::generacion(anchoTabulacion_);
            o.medida_ = std::move(m);
        }
        altoLinea_ = std::max(altoLinea_, alto);
    }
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
    if (s.nObjetos() == std::numeric_limits<int32_t>::max())
        interno::desbordamiento();
    s.nObjetos(s.nObjetos() + 1);
    const QString clave = QString::number(s.nObjetos());
    cObjeto& o = s.Add(clave, clave);
    o.pagina(s.pagina());
    if (variable)
        o.tipo(QStringLiteral("V"));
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
    o.tamañoFuente(interno::redondea16(tamañoLetra > 0 ? tamañoLetra : tamanoFuente_));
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
    if (s.nObjetos() == std::numeric_limits<int32_t>::max())
        interno::desbordamiento();
    s.nObjetos(s.nObjetos() + 1);
    const QString clave = QString::number(s.nObjetos());
    cObjeto& o = s.Add(clave, clave);
    o.pagina(s.pagina());
    o.tipo(QStringLiteral("G"));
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
    cObjetos& c = cuerpo();
    if (c.cursorY() + altoGrupo_ > limiteInferior())
        nuevaPagina();
    for (const cObjeto& b : coleccion(aSecBuffer)) {
        if (c.nObjetos() == std::numeric_limits<int32_t>::max())
            interno::desbordamiento();
        c.nObjetos(c.nObjetos() + 1);
        const QString clave = QString::number(c.nObjetos());
        cObjeto& o = c.Add(clave, clave);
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

}  // namespace rolvex
