// The page as printed: reports written to PDF (and one through the CUPS PDF
// queue) are rasterised and checked region by region, besides their text
// layer, which keeps text that the page may not show.
#include "comun.h"

#include <QPainter>
#include <QSet>

#include <algorithm>

using namespace rolvex;

namespace {

constexpr int ppp = 100;  // dots per inch of the rasterised pages

// Top of the page footer, in twips from the paper's top edge.
float topePie(const dIdoriv& r)
{
    return r.margenSup() + r.altoUtil() - prueba::alturaSeccion(r, aSecPiePagina);
}

// An object's box on the paper (twips from its top-left corner), drawn with
// section offset s.
QRectF enPapel(const dIdoriv& r, const cObjeto& o, float s)
{
    return QRectF(o.x() + r.margenIzq(), o.Y() + s + r.margenSup(), o.ancho(), o.alto());
}

QRectF enPapel(const dIdoriv& r, const cObjeto& o)
{
    return enPapel(r, o, prueba::desplazamientoCuerpo(r, o.pagina()));
}

// 15 mm margins and a page footer whose own text starts 600 twips below its
// top, so that the strip above that text must stay blank.
void conPie(dIdoriv& r)
{
    r.margenIzq(r.convierte("15mm"));
    r.margenDrch(r.convierte("15mm"));
    r.margenSup(r.convierte("15mm"));
    r.margenInf(r.convierte("15mm"));
    r.seccion(aSecPiePagina);
    r.altura(1000);
    r.addCajaTexto(0, 600, QStringLiteral("Pie %p de %P"), aJusHIzq, 4000, 300, true);
    r.seccion(aSecReport);
}

// Every body object lies inside the body area of one of the report's pages.
void cuerpoEnSusPaginas(const dIdoriv& r)
{
    int fuera = 0;
    QString primero;
    for (const cObjeto& o : *r.objetos(aSecReport)) {
        if (o.pagina() >= 1 && o.pagina() <= r.paginas() && o.Y() >= 0.0f &&
            o.Y() + o.alto() <= prueba::limiteCuerpo(r, o.pagina()) + 0.5f)
            continue;
        if (fuera++ == 0)
            primero = QStringLiteral("página %1, de %2 a %3: %4")
                          .arg(o.pagina())
                          .arg(o.Y())
                          .arg(o.Y() + o.alto())
                          .arg(o.texto().left(40));
    }
    EXPECT_EQ(fuera, 0) << "objetos fuera del cuerpo; el primero en " << primero.toStdString();
}

// On every page of the PDF nothing is drawn between the top of the page
// footer and the footer's own text, and every word of the text layer lies on
// the paper.
void nadaBajoElCuerpo(const dIdoriv& r, const QString& pdf)
{
    const int n = prueba::paginasPdf(pdf);
    ASSERT_EQ(n, r.paginas());
    // From a pen's width below the footer's top: a border on the body's last
    // line is centred on the limit.
    const QRectF franja(0, topePie(r) + 30, r.anchoPagina(), 520);
    for (int p = 1; p <= n; ++p) {
        const QImage img = prueba::rasterizaPagina(pdf, p, ppp);
        ASSERT_FALSE(img.isNull()) << "página " << p;
        const prueba::Muestra m = prueba::muestra(img, franja, ppp);
        EXPECT_EQ(m.fuera, 0);
        EXPECT_EQ(m.oscuros, 0) << "algo dibujado bajo el cuerpo de la página " << p;
    }
    for (const prueba::Palabra& w : prueba::palabrasPdf(pdf)) {
        EXPECT_GE(w.yMin, 0.0) << w.texto.toStdString();
        EXPECT_LE(w.yMax * 20, r.altoPagina()) << w.texto.toStdString() << " fuera del papel";
    }
}

// The word, once in the text layer, and dark on its page where the text
// layer puts it.
prueba::Palabra visible(const QString& pdf, const QString& texto)
{
    QList<prueba::Palabra> encontradas;
    for (const prueba::Palabra& w : prueba::palabrasPdf(pdf))
        if (w.texto == texto)
            encontradas << w;
    EXPECT_EQ(encontradas.size(), 1) << texto.toStdString();
    if (encontradas.size() != 1)
        return {};
    const prueba::Palabra w = encontradas.front();
    const prueba::Muestra m = prueba::muestra(prueba::rasterizaPagina(pdf, w.pagina, ppp), w.twips(), ppp);
    EXPECT_EQ(m.fuera, 0) << texto.toStdString();
    EXPECT_GT(m.oscuros, 5) << texto.toStdString() << " no se ve en la página " << w.pagina;
    return w;
}

// Numbers that follow `prefijo` in the text layer, in order.
QList<int> numerosTras(const QString& pdf, const QString& prefijo)
{
    QList<int> n;
    const QList<prueba::Palabra> ws = prueba::palabrasPdf(pdf);
    for (qsizetype i = 0; i + 1 < ws.size(); ++i)
        if (ws[i].texto == prefijo)
            n << ws[i + 1].texto.toInt();
    return n;
}

// Numbers of the words made of `prefijo` and a number ("palabra12"), in order.
QList<int> numerosPegados(const QString& pdf, const QString& prefijo)
{
    QList<int> n;
    for (const prueba::Palabra& w : prueba::palabrasPdf(pdf))
        if (w.texto.startsWith(prefijo))
            n << w.texto.mid(prefijo.size()).toInt();
    return n;
}

QList<int> serie(int desde, int hasta)
{
    QList<int> l;
    for (int i = desde; i <= hasta; ++i)
        l << i;
    return l;
}

// Shaded boxes of each kind, in the page header and the body: fixed and
// growing, with and without a border, on three backgrounds.
struct CajaSombreada {
    Color fondo;
    bool crece;
    bool borde;
};
const CajaSombreada cajasSombreadas[] = {
    {rgb(210, 210, 210), false, false},
    {rgb(235, 240, 250), true, true},
    {rgb(245, 245, 245), false, true},
    {rgb(255, 245, 200), true, false},
};

void sombreadas(dIdoriv& r)
{
    r.margenIzq(1440);
    r.margenSup(1440);
    r.seccion(aSecCabezaPagina);
    r.colorFondo(rgb(210, 210, 210));
    r.addTextoLn(QStringLiteral("Columna Cabecera Sombreada"), aJusHIzq, 5000, QString(), 10, true);
    r.seccion(aSecReport);
    r.wordwrap(true);
    int i = 0;
    for (const CajaSombreada& c : cajasSombreadas) {
        r.colorFondo(c.fondo);
        r.puedecrecer(c.crece);
        r.borde(c.borde);
        r.addTexto(QStringLiteral("Texto sombreado %1").arg(++i), aJusHIzq, 3000, QString(), 10);
        r.addTextoLn(QStringLiteral("Segunda columna %1").arg(i), aJusHDrch, 3000, QString(), 10);
    }
}

// Each shaded box of the report shows its text, dark, on its own background.
void textoSobreFondo(const dIdoriv& r, const QImage& pagina, const char* donde)
{
    ASSERT_FALSE(pagina.isNull()) << donde;
    auto comprueba = [&](const cObjeto& o, float s) {
        // Inside the box, clear of its border.
        const QRectF dentro = enPapel(r, o, s).adjusted(45, 30, -45, -30);
        const prueba::Muestra m = prueba::muestra(pagina, dentro, ppp);
        EXPECT_GT(m.oscuros, 15) << donde << ": sin texto en «" << o.texto().toStdString() << "»";
        EXPECT_TRUE(prueba::parecido(m.frecuente, aQColor(o.colorFondo()), 4))
            << donde << ": fondo " << m.frecuente.name().toStdString() << " en «"
            << o.texto().toStdString() << "»";
    };
    for (const cObjeto& o : *r.objetos(aSecCabezaPagina))
        comprueba(o, 0);
    for (const cObjeto& o : *r.objetos(aSecReport))
        comprueba(o, prueba::desplazamientoCuerpo(r, 1));
}

}  // namespace

TEST(PaginaPdf, TextoDeLasCajasSombreadasSobreSuFondo)
{
    // With the text transparent and opaque: on paper as in the preview, an
    // opaque text line does not blank the box's background.
    for (bool transparente : {true, false}) {
        INFORME_O_SALE(r);
        r->fuenteTransparente(transparente);
        sombreadas(*r);
        QTemporaryDir dir;
        const QString pdf = dir.filePath(QStringLiteral("s.pdf"));
        ASSERT_TRUE(r->guardaPdf(pdf));
        textoSobreFondo(*r, prueba::rasterizaPagina(pdf, 1, ppp), transparente ? "PDF transparente" : "PDF opaco");

        QImage vista;
        float zc = 0;
        r->muestraPagina(vista, 1, zc, 1.0f);
        // The preview image covers the printable area: put it on a sheet.
        QImage hoja(int(r->anchoPagina() / 15), int(r->altoPagina() / 15), QImage::Format_RGB32);
        hoja.fill(Qt::white);
        {
            QPainter p(&hoja);
            p.drawImage(QPointF(r->offsetIzquierdo() / 15, r->offsetSuperior() / 15), vista);
        }
        textoSobreFondo(*r, hoja.scaled(hoja.size() * ppp / 96), "vista previa");
    }
}

TEST(PaginaPdf, TextoDeLasCajasSombreadasEnLaColaCups)
{
    INFORME_O_SALE(r);
    if (!dIdoriv::impresoras().contains(QStringLiteral("PDF")) && !prueba::serviciosActivos())
        GTEST_SKIP() << "sin la cola PDF";
    sombreadas(*r);
    plataforma::InteraccionGuionadaTemporal guion;
    const QString titulo = prueba::tituloUnico("sombreadas");
    r->nombreDocumento(titulo);
    ASSERT_TRUE(r->imprime());
    EXPECT_TRUE(guion->registros().empty());
    const QString fichero = prueba::esperaTrabajo(titulo);
    ASSERT_FALSE(fichero.isEmpty()) << "no llegó el trabajo " << titulo.toStdString();
    textoSobreFondo(*r, prueba::rasterizaPagina(fichero, 1, ppp), "cola PDF");
    QFile::remove(fichero);
}

TEST(PaginaPdf, TamanosFraccionariosNoPierdenElFinalDeLaCaja)
{
    for (float puntos : {7.5f, 9.5f}) {
        INFORME_O_SALE(r);
        conPie(*r);
        r->puedecrecer(true);
        r->wordwrap(true);
        QString t;
        for (int i = 0; i < 80; ++i)
            t += QStringLiteral("palabra%1 ").arg(i);
        t += QStringLiteral("FINALMARCA");
        r->addTextoLn(t, aJusHIzq, 2400, QString(), puntos);
        const cObjeto& caja = r->objetos(aSecReport)->Item(1);
        r->puedecrecer(false);
        r->addTextoLn(QStringLiteral("SIGUIENTE"), aJusHIzq, 2400, QString(), puntos);
        QTemporaryDir dir;
        const QString pdf = dir.filePath(QStringLiteral("f.pdf"));
        ASSERT_TRUE(r->guardaPdf(pdf));
        const prueba::Palabra fin = visible(pdf, QStringLiteral("FINALMARCA"));
        const prueba::Palabra sig = visible(pdf, QStringLiteral("SIGUIENTE"));
        // The last line lies inside its box and does not run into the next one.
        EXPECT_LE(fin.yMax, sig.yMin + 0.5) << puntos;
        EXPECT_TRUE(enPapel(*r, caja).adjusted(-10, -10, 10, 10).contains(fin.twips())) << puntos;
    }
}

TEST(PaginaPdf, GrupoMasAltoQueUnaPaginaSeParteComoLasLineas)
{
    // grupo(true) and nuevoGrupo/finGrupo alike.
    for (bool buffer : {false, true}) {
        INFORME_O_SALE(r);
        conPie(*r);
        r->addTextoLn(QStringLiteral("ANTES"));
        const float alto = r->objetos(aSecReport)->Item(1).alto();
        if (buffer)
            r->nuevoGrupo(0);
        else
            r->grupo(true);
        for (int i = 1; i <= 201; ++i)
            r->addTextoLn(QStringLiteral("Línea %1").arg(i));
        if (buffer)
            r->finGrupo();
        else
            r->grupo(false);
        r->addTextoLn(QStringLiteral("DESPUÉS"));

        // nuevoGrupo knows the group's height at once: its lines follow
        // "ANTES" as ordinary lines would. grupo(true) learns it line by
        // line: at the first break the group still fits on a page and moves
        // there whole; from then on it breaks like ordinary lines. Either
        // way no page is left empty.
        const int porPagina = int(prueba::limiteCuerpo(*r, 2) / alto + 1e-4);
        const int esperadas = buffer ? (203 + porPagina - 1) / porPagina : 1 + (202 + porPagina - 1) / porPagina;
        EXPECT_EQ(r->paginas(), esperadas) << (buffer ? "nuevoGrupo" : "grupo");
        QSet<int> conCuerpo;
        for (const cObjeto& o : *r->objetos(aSecReport))
            conCuerpo.insert(o.pagina());
        EXPECT_EQ(conCuerpo.size(), r->paginas()) << (buffer ? "nuevoGrupo" : "grupo");
        cuerpoEnSusPaginas(*r);
        QTemporaryDir dir;
        const QString pdf = dir.filePath(QStringLiteral("g.pdf"));
        ASSERT_TRUE(r->guardaPdf(pdf));
        EXPECT_EQ(numerosTras(pdf, QStringLiteral("Línea")), serie(1, 201)) << (buffer ? "nuevoGrupo" : "grupo");
        nadaBajoElCuerpo(*r, pdf);
        visible(pdf, QStringLiteral("DESPUÉS"));
    }
}

TEST(PaginaPdf, CajaMasAltaQueElCuerpoSigueEnLasPaginasSiguientes)
{
    INFORME_O_SALE(r);
    conPie(*r);
    r->addTextoLn(QStringLiteral("ANTES"));
    r->puedecrecer(true);
    r->wordwrap(true);
    r->borde(true);
    r->estableceSeparacionTexto(40, 40, 60, 60);
    QString t;
    for (int i = 1; i <= 120; ++i)
        t += QStringLiteral("Párrafo %1 con unas cuantas palabras más, para que ocupe dos líneas de "
                            "una caja de poco más de diez centímetros de ancho.\r\n")
                 .arg(i);
    t += QStringLiteral("FINALMARCA");
    r->addTextoLn(t, aJusHIzq, 6000);
    r->borde(false);
    r->puedecrecer(false);
    r->addTextoLn(QStringLiteral("DESPUÉS"));

    EXPECT_GE(r->paginas(), 3);
    cuerpoEnSusPaginas(*r);
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("c.pdf"));
    ASSERT_TRUE(r->guardaPdf(pdf));
    EXPECT_EQ(numerosTras(pdf, QStringLiteral("Párrafo")), serie(1, 120));
    nadaBajoElCuerpo(*r, pdf);
    const prueba::Palabra fin = visible(pdf, QStringLiteral("FINALMARCA"));
    const prueba::Palabra despues = visible(pdf, QStringLiteral("DESPUÉS"));
    EXPECT_EQ(fin.pagina, r->paginas());
    EXPECT_EQ(despues.pagina, fin.pagina);
    EXPECT_GT(despues.yMin, fin.yMax - 0.5);
}

TEST(PaginaPdf, FilaConUnaColumnaQueCreceVaOSeParteEntera)
{
    struct Caso {
        int palabras;  // of the growing column
        bool cabeEnUnaPagina;
    };
    for (const Caso& c : {Caso{40, true}, Caso{900, false}}) {
        INFORME_O_SALE(r);
        conPie(*r);
        r->puedecrecer(true);
        r->wordwrap(true);
        while (r->posy() < prueba::limiteCuerpo(*r, 1) - 600)
            r->addTextoLn(QStringLiteral("relleno"));
        const int32_t primera = r->objetos(aSecReport)->Count() + 1;
        QString t;
        for (int i = 0; i < c.palabras; ++i)
            t += QStringLiteral("palabra%1 ").arg(i);
        t += QStringLiteral("FINALMARCA");
        r->addTexto(QStringLiteral("COLUNO"), aJusHIzq, 1500);
        r->addTexto(t, aJusHIzq, 3000);
        r->addTexto(QStringLiteral("COLTRES"), aJusHIzq, 1500);
        r->addTextoLn(QStringLiteral("COLCUATRO"), aJusHIzq, 1500);
        r->puedecrecer(false);
        r->addTextoLn(QStringLiteral("DESPUÉS"));

        // The row's columns start on one page at one height (the growing
        // one's first part is the box after the first column).
        const cObjetos& cuerpo = *r->objetos(aSecReport);
        const cObjeto& uno = cuerpo.Item(primera);
        EXPECT_EQ(uno.pagina(), c.cabeEnUnaPagina ? 2 : 1) << c.palabras;
        const cObjeto* columnas[] = {&cuerpo.Item(primera + 1), nullptr, nullptr};
        for (const cObjeto& o : cuerpo) {
            if (o.texto() == QLatin1String("COLTRES"))
                columnas[1] = &o;
            if (o.texto() == QLatin1String("COLCUATRO"))
                columnas[2] = &o;
        }
        for (const cObjeto* o : columnas) {
            ASSERT_NE(o, nullptr);
            EXPECT_EQ(o->pagina(), uno.pagina()) << c.palabras << " " << o->texto().left(20).toStdString();
            EXPECT_FLOAT_EQ(o->Y(), uno.Y()) << c.palabras << " " << o->texto().left(20).toStdString();
        }
        cuerpoEnSusPaginas(*r);
        QTemporaryDir dir;
        const QString pdf = dir.filePath(QStringLiteral("r.pdf"));
        ASSERT_TRUE(r->guardaPdf(pdf));
        nadaBajoElCuerpo(*r, pdf);
        const prueba::Palabra col1 = visible(pdf, QStringLiteral("COLUNO"));
        const prueba::Palabra col4 = visible(pdf, QStringLiteral("COLCUATRO"));
        const prueba::Palabra primeraPalabra = visible(pdf, QStringLiteral("palabra0"));
        for (const prueba::Palabra* w : {&col4, &primeraPalabra}) {
            EXPECT_EQ(w->pagina, col1.pagina) << c.palabras << " " << w->texto.toStdString();
            EXPECT_NEAR(w->yMin, col1.yMin, 1.0) << c.palabras << " " << w->texto.toStdString();
        }
        // Nothing of the growing column is lost on the way.
        EXPECT_EQ(numerosPegados(pdf, QStringLiteral("palabra")), serie(0, c.palabras - 1)) << c.palabras;
        const prueba::Palabra fin = visible(pdf, QStringLiteral("FINALMARCA"));
        if (c.cabeEnUnaPagina)
            EXPECT_EQ(fin.pagina, col1.pagina);
        else
            EXPECT_GT(fin.pagina, col1.pagina);
    }
}
