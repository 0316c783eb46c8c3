#include "medida.h"

#include <QFontMetricsF>
#include <QGlyphRun>
#include <QTextLayout>

#include <cmath>

namespace rolvex {

namespace {

// Twips per point: fonts are shaped with their pixel size in twips.
constexpr float twipsPorPunto = 20.0f;

struct Palabra {
    int inicio;  // in the paragraph
    int fin;
    float ancho;
};

}  // namespace

// A paragraph measured once on a single unbroken line.
//
// Plain text whose every character has its own glyph in the face (the usual
// case) is measured straight from the font: glyph indexes and kerned design
// advances, no shaping engine. Anything else (a character the face lacks and
// another font must supply, combining marks, surrogate pairs) is shaped by a
// full text layout.
class ParrafoFormado {
public:
    ParrafoFormado(const QString& texto, const QFont& f, const QRawFont& rf) : n_(int(texto.size()))
    {
        if (rf.isValid()) {
            glifos_ = rf.glyphIndexesForString(texto);
            bool directo = glifos_.size() == texto.size();
            for (qsizetype i = 0; directo && i < glifos_.size(); ++i)
                directo = glifos_[i] != 0 && texto[i].category() != QChar::Mark_NonSpacing &&
                          !texto[i].isSurrogate();
            if (directo) {
                const QList<QPointF> av = rf.advancesForGlyphIndexes(
                    glifos_, QRawFont::KernedAdvances | QRawFont::UseDesignMetrics);
                xs_.resize(size_t(n_) + 1);
                xs_[0] = 0;
                for (int i = 0; i < n_; ++i)
                    xs_[size_t(i) + 1] = xs_[size_t(i)] + float(av[i].x());
                return;
            }
        }
        glifos_.clear();
        layout_ = std::make_unique<QTextLayout>(texto, f);
        QTextOption op;
        op.setWrapMode(QTextOption::NoWrap);
        op.setUseDesignMetrics(true);
        layout_->setTextOption(op);
        layout_->setCacheEnabled(true);
        layout_->beginLayout();
        linea_ = layout_->createLine();
        if (linea_.isValid())
            linea_.setLineWidth(1.0e7);
        layout_->endLayout();
        xs_.resize(size_t(n_) + 1);
        for (int i = 0; i <= n_; ++i)
            xs_[size_t(i)] = linea_.isValid() ? float(linea_.cursorToX(i)) : 0.0f;
    }
    float x(int i) const { return xs_[size_t(i)]; }
    bool directo() const { return !layout_; }
    // Direct measure: the glyph of each character.
    quint32 glifo(int i) const { return glifos_[i]; }
    // Shaped measure: the glyph runs of a stretch of the paragraph.
    QList<QGlyphRun> glifos(int desde, int cuantos) const
    {
        return linea_.isValid() ? linea_.glyphRuns(desde, cuantos) : QList<QGlyphRun>();
    }

private:
    int n_;
    std::vector<float> xs_;
    QList<quint32> glifos_;
    std::unique_ptr<QTextLayout> layout_;
    QTextLine linea_;
};

namespace {

// Next character boundary after i that does not split a surrogate pair.
int siguiente(const QString& s, int i)
{
    if (i + 1 < s.size() && s[i].isHighSurrogate() && s[i + 1].isLowSurrogate())
        return i + 2;
    return i + 1;
}

// Words at single spaces (two spaces give an empty word between them, so
// joining with " " gives the spacing back); a word wider than `ancho` is cut
// into the longest leading pieces that fit, at least one character each. An
// empty paragraph gives one empty word.
std::vector<Palabra> partePalabras(const QString& p, const ParrafoFormado& f, float ancho)
{
    std::vector<Palabra> palabras;
    int inicio = 0;
    const int n = p.size();
    for (int i = 0; i <= n; ++i) {
        if (i < n && p[i] != QLatin1Char(' '))
            continue;
        const float xi = f.x(inicio), xf = f.x(i);
        if (xf - xi <= ancho || i - inicio <= 1) {
            palabras.push_back({inicio, i, xf - xi});
        } else {
            int a = inicio;
            while (a < i) {
                int b = siguiente(p, a);
                while (b < i) {
                    const int c = siguiente(p, b);
                    if (f.x(c) - f.x(a) > ancho)
                        break;
                    b = c;
                }
                palabras.push_back({a, b, f.x(b) - f.x(a)});
                a = b;
            }
        }
        inicio = i + 1;
    }
    return palabras;
}

}  // namespace

QStringList Medidor::parrafos(const QString& texto, int tab)
{
    // Most boxes hold one paragraph without tabs: no copy, no search.
    if (!texto.contains(QLatin1Char('\t')) && !texto.contains(QLatin1Char('\r')))
        return QStringList{texto};
    QString t = texto;
    if (t.contains(QLatin1Char('\t')))
        t.replace(QLatin1Char('\t'), QString(std::max(tab, 0), QLatin1Char(' ')));
    t.replace(QLatin1String("\r\n"), QLatin1String("\r"));
    return t.split(QLatin1Char('\r'));
}

QFont Medidor::qfont(const FuenteMedida& f)
{
    QFont q(f.nombre);
    q.setPixelSize(std::max(1, int(std::lround(f.puntos * twipsPorPunto))));
    q.setBold(f.negrita);
    q.setHintingPreference(QFont::PreferNoHinting);
    q.setKerning(true);
    return q;
}

Medidor::Clave Medidor::clave(const FuenteMedida& f)
{
    return Clave{f.nombre, std::lround(f.puntos * twipsPorPunto), f.negrita};
}

const Medidor::Metricas& Medidor::metricas(const FuenteMedida& f)
{
    // Reports measure long runs in one font: the last one answers at once.
    if (ultima_ && f.puntos == ultimaFuente_.puntos && f.negrita == ultimaFuente_.negrita &&
        f.nombre == ultimaFuente_.nombre)
        return *ultima_;
    Clave k = clave(f);
    const Metricas* encontrada = nullptr;
    for (const auto& [c, m] : metricas_) {
        if (c.pixeles == k.pixeles && c.negrita == k.negrita && c.nombre == k.nombre) {
            encontrada = m.get();
            break;
        }
    }
    if (!encontrada) {
        const QFont q = qfont(f);
        const QFontMetricsF fm(q);
        auto m = std::make_unique<Metricas>();
        m->alto = float(fm.ascent() + fm.descent());
        m->ascenso = float(fm.ascent());
        m->crudo = QRawFont::fromFont(q);
        m->indice = indiceFuente(m->crudo);
        m->fuente = q;
        encontrada = m.get();
        metricas_.emplace_back(std::move(k), std::move(m));
    }
    ultimaFuente_ = f;
    ultima_ = encontrada;
    return *encontrada;
}

float Medidor::altoEspacio(const FuenteMedida& f)
{
    return metricas(f).alto;
}

float Medidor::ascenso(const FuenteMedida& f)
{
    return metricas(f).ascenso;
}

uint16_t Medidor::indiceFuente(const QRawFont& rf)
{
    for (size_t i = 0; i < fuentes_.size(); ++i)
        if (fuentes_[i] == rf)
            return uint16_t(i);
    fuentes_.push_back(rf);
    return uint16_t(fuentes_.size() - 1);
}

float Medidor::anchoTexto(const QString& texto, const FuenteMedida& f)
{
    const Metricas& m = metricas(f);
    const ParrafoFormado p(texto, m.fuente, m.crudo);
    return p.x(int(texto.size()));
}

namespace {

// Height of a paragraph by the layout rule of growing boxes: a word that makes
// the line reach the inner width starts a new line (with wordwrap) or is left
// out.
float altoPorRegla(const std::vector<Palabra>& palabras, float ancho, float espacio, bool wordwrap,
                   float h)
{
    float alto = h;
    float anchoMedido = 0;
    bool lineaVacia = true;
    for (const Palabra& w : palabras) {
        if (anchoMedido + espacio + w.ancho >= ancho) {
            if (wordwrap) {
                if (!lineaVacia)
                    alto += h;
                anchoMedido = w.ancho;
                lineaVacia = w.fin == w.inicio;
            }
        } else if (lineaVacia) {
            anchoMedido = w.ancho;
            lineaVacia = w.fin == w.inicio;
        } else {
            anchoMedido += espacio + w.ancho;
        }
    }
    return alto;
}

// Output lines of a paragraph by the drawing rule: words are added while the
// line stays within the inner width. Words are separated by one space in the
// paragraph, so a line is the stretch from its first word to its last; a
// piece of a cut word is never followed on its line. Calls
// guarda(desde, hasta, anchoLinea) for each printed line (with wordwrap
// false, only the first).
template <class Guarda>
void lineasDeSalida(const QString& p, const ParrafoFormado& pf, const std::vector<Palabra>& palabras,
                    float ancho, float espacio, bool wordwrap, Guarda&& guarda)
{
    size_t i = 0;
    bool primera = true;
    while (i < palabras.size()) {
        const int desde = palabras[i].inicio;
        int hasta = palabras[i].fin;
        float anchoLinea = palabras[i].ancho;
        size_t j = i + 1;
        while (j < palabras.size()) {
            const float a = anchoLinea + espacio + palabras[j].ancho;
            if (a > ancho || palabras[j].inicio != hasta + 1)
                break;
            anchoLinea = a;
            hasta = palabras[j].fin;
            ++j;
        }
        if (j == i + 1 && anchoLinea > ancho) {
            // A single character wider than the box: the longest prefix
            // narrower than the box, possibly nothing.
            int corte = desde;
            while (corte < hasta && pf.x(siguiente(p, corte)) - pf.x(desde) < ancho)
                corte = siguiente(p, corte);
            hasta = corte;
            anchoLinea = pf.x(hasta) - pf.x(desde);
        }
        if (wordwrap || primera)
            guarda(desde, hasta, anchoLinea);
        primera = false;
        i = j;
    }
    if (palabras.empty())
        guarda(0, 0, 0.0f);
}

}  // namespace

float Medidor::anchoEspacio(const Metricas& m)
{
    if (m.espacio < 0) {
        const ParrafoFormado sp(QStringLiteral(" "), m.fuente, m.crudo);
        m.espacio = sp.x(1);
    }
    return m.espacio;
}

std::shared_ptr<MedidaTexto> Medidor::mide(const QString& texto, const FuenteMedida& f,
                                           float ancho, bool wordwrap, int tab)
{
    auto m = std::make_shared<MedidaTexto>();
    const Metricas& met = metricas(f);
    const float h = met.alto;
    m->altoLinea = h;
    m->ascenso = met.ascenso;
    const QFont& qf = met.fuente;
    const float espacio = anchoEspacio(met);

    for (const QString& p : parrafos(texto, tab)) {
        const ParrafoFormado pf(p, qf, met.crudo);
        const std::vector<Palabra> palabras = partePalabras(p, pf, ancho);
        m->altoTexto += altoPorRegla(palabras, ancho, espacio, wordwrap, h);
        lineasDeSalida(p, pf, palabras, ancho, espacio, wordwrap,
                       [&](int desde, int hasta, float anchoLinea) {
                           guardaLinea(*m, met, pf, desde, hasta, anchoLinea);
                       });
    }
    // The two rules part ways on a few texts (a line that opens with an empty
    // word before a long one): the box is never lower than its printed lines.
    m->altoTexto = std::max(m->altoTexto, float(m->lineas.size()) * h);
    return m;
}

std::vector<Medidor::Corte> Medidor::cortes(const QString& texto, const FuenteMedida& f,
                                            float ancho, bool wordwrap, int tab)
{
    std::vector<Corte> c;
    const Metricas& met = metricas(f);
    const float espacio = anchoEspacio(met);
    int n = 0;
    for (const QString& p : parrafos(texto, tab)) {
        const ParrafoFormado pf(p, met.fuente, met.crudo);
        lineasDeSalida(p, pf, partePalabras(p, pf, ancho), ancho, espacio, wordwrap,
                       [&](int desde, int hasta, float) { c.push_back({n, desde, hasta}); });
        ++n;
    }
    return c;
}

void Medidor::guardaLinea(MedidaTexto& m, const Metricas& met, const ParrafoFormado& pf, int desde,
                          int hasta, float anchoLinea)
{
    LineaTexto l;
    l.ancho = anchoLinea;
    l.primerTramo = uint32_t(m.tramos.size());
    if (hasta > desde && pf.directo()) {
        const float x0 = pf.x(desde);
        TramoGlifos t;
        t.primero = uint32_t(m.glifos.size());
        t.cuantos = uint32_t(hasta - desde);
        t.fuente = met.indice;
        for (int i = desde; i < hasta; ++i) {
            m.glifos.push_back(pf.glifo(i));
            m.xs.push_back(pf.x(i) - x0);
        }
        m.tramos.push_back(t);
        ++l.nTramos;
    } else if (hasta > desde) {
        const float x0 = pf.x(desde);
        for (const QGlyphRun& run : pf.glifos(desde, hasta - desde)) {
            const QList<quint32> g = run.glyphIndexes();
            const QList<QPointF> pos = run.positions();
            if (g.isEmpty())
                continue;
            TramoGlifos t;
            t.primero = uint32_t(m.glifos.size());
            t.cuantos = uint32_t(g.size());
            t.fuente = indiceFuente(run.rawFont());
            for (qsizetype i = 0; i < g.size(); ++i) {
                m.glifos.push_back(g[i]);
                m.xs.push_back(float(pos[i].x()) - x0);
            }
            m.tramos.push_back(t);
            ++l.nTramos;
        }
    }
    m.lineas.push_back(l);
}

}  // namespace rolvex
