// Drawing: images at any zoom, PDF files read back with poppler's tools.
#include "comun.h"

#include <QImage>
#include <QPainter>
#include <QRegularExpression>

using namespace rolvex;

namespace {

// A report of `n` body pages with a page footer that carries the page number
// in a variable box and the same text in a fixed box.
void paginas(dIdoriv& r, int n)
{
    // The footer is filled first, and the section is switched back to aSecReport before the loop,
    // so the body lines land in the body and not under the footer.
    r.seccion(aSecPiePagina);
    r.altura(600);
    // The trailing true marks this box as variable; the fixed box beside it has the same text so a
    // test can show that %p and %P are replaced only in the variable box.
    r.addCajaTexto(0, 0, QStringLiteral("Variable %p de %P"), aJusHIzq, 4000, 300, true);
    r.addCajaTexto(5000, 0, QStringLiteral("Fija %p de %P"), aJusHIzq, 4000, 300);
    r.seccion(aSecReport);
    for (int p = 1; p <= n; ++p) {
        // The break comes only between pages, so n body lines give n pages, matching the page
        // counts the export tests assert.
        if (p > 1)
            r.nuevaPagina();
        r.addTextoLn(QStringLiteral("Cuerpo%1").arg(p));
    }
}

// Page numbers of the variable box, one per PDF page.
QList<int> numeros(const QString& pdf)
{
    // Page numbers come from capture group 1 only; the total after "de" is not checked here.
    QList<int> n;
    static const QRegularExpression re(QStringLiteral("Variable (\\d+) de (\\d+)"));
    for (const QString& t : prueba::textosPdf(pdf)) {
        const auto m = re.match(t);
        // A page without the pattern adds 0 instead of being skipped, so the list keeps one entry
        // per PDF page and a missing number shows up in the comparison.
        n << (m.hasMatch() ? m.captured(1).toInt() : 0);
    }
    return n;
}

// An edge was drawn near (x, y): a pixel that is neither white nor the
// box's background. Borders are combined with a mask pen on images, so over
// the background they come out as red AND blue, that is black.
bool marcado(const QImage& img, int x, int y)
{
    // The 3x3 neighbourhood lets an edge one pixel off the expected coordinate still count.
    for (int dx = -1; dx <= 1; ++dx)
        for (int dy = -1; dy <= 1; ++dy) {
            const QColor c = img.pixelColor(x + dx, y + dy);
            // Pure blue is the background these tests use, so only a drawn edge (or text) differs
            // from both.
            if (c != QColor(Qt::white) && c != QColor(0, 0, 255))
                return true;
        }
    return false;
}

}  // namespace

TEST(MuestraPagina, ImagenDelAreaImprimibleAlZoomPedido)
{
    INFORME_O_SALE(r);
    paginas(*r, 1);
    // Printable size is the page minus the printer's offsets on each side, in twips.
    const double anchoImprimible = r->anchoPagina() - r->offsetIzquierdo() - r->offsetDerecho();
    const double altoImprimible = r->altoPagina() - r->offsetSuperior() - r->offsetInferior();
    for (float z : {1.0f, 0.5f, 1.5f}) {
        QImage img;
        float zc = 0;
        // The zoom actually applied is handed back in zc; the test expects it to equal the
        // requested one for 1, 0.5 and 1.5.
        r->muestraPagina(img, 1, zc, z);
        EXPECT_FLOAT_EQ(zc, z);
        // Twips to pixels at the image's 96 dots per inch: 15 twips a pixel.
        EXPECT_NEAR(img.width(), anchoImprimible / 15 * z, 1.0) << z;
        EXPECT_NEAR(img.height(), altoImprimible / 15 * z, 1.0) << z;
    }
    // Something was drawn (the body line and the footer).
    QImage img;
    float zc = 0;
    r->muestraPagina(img, 1, zc, 0.5f);
    // Counts pixels darker than grey 128 over the whole half-zoom image; 20 is only a floor
    // showing something was drawn.
    int oscuros = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            oscuros += qGray(img.pixel(x, y)) < 128;
    EXPECT_GT(oscuros, 20);
}

TEST(MuestraPagina, BordesSegunTipoBordeYFondo)
{
    INFORME_O_SALE(r);
    // Setting the margins to the printer offsets puts box twips at the image origin, so 15 twips
    // make one pixel: the box at 1500,1500 sized 3000x1500 spans pixels x 100..300, y 100..200.
    r->margenIzq(r->offsetIzquierdo());
    r->margenSup(r->offsetSuperior());
    r->borde(true);
    r->colorBorde(rgb(255, 0, 0));
    r->colorFondo(rgb(0, 0, 255));
    // Border, colours and border type are report state picked up by boxes added afterwards; type 0
    // is expected to draw all four sides.
    r->tipoBorde(0);
    // Boxes of 200 x 100 pixels at zoom 1.
    r->addCajaTexto(1500, 1500, QStringLiteral("Todos"), aJusHIzq, 3000, 1500);
    // Type 3 is expected to draw only the top and bottom edges, as the second case checks; this
    // box spans pixels x 400..600.
    r->tipoBorde(3);
    r->addCajaTexto(6000, 1500, QStringLiteral("Arriba y abajo"), aJusHIzq, 3000, 1500);
    r->borde(false);
    r->colorFondo(colorBlanco);
    // With no border and a white background, the third box spans pixels x 100..300, y 300..400,
    // and its interior must stay white.
    r->addCajaTexto(1500, 4500, QStringLiteral("Blanco"), aJusHIzq, 3000, 1500);
    QImage img;
    float zc = 0;
    r->muestraPagina(img, 1, zc, 1.0f);

    struct Caso {
        int x0;
        bool abajo, arriba, izquierda, derecha;
    };
    // Each case probes the middle of the bottom (y 200), top (y 100), left (x0) and right (x0 +
    // 200) edges of its box.
    for (const Caso& c : {Caso{100, true, true, true, true}, Caso{400, true, true, false, false}}) {
        EXPECT_EQ(marcado(img, c.x0 + 100, 200), c.abajo) << c.x0;
        EXPECT_EQ(marcado(img, c.x0 + 100, 100), c.arriba) << c.x0;
        EXPECT_EQ(marcado(img, c.x0, 150), c.izquierda) << c.x0;
        EXPECT_EQ(marcado(img, c.x0 + 200, 150), c.derecha) << c.x0;
        // The background fills the box, and the text stays visible over it.
        EXPECT_EQ(img.pixelColor(c.x0 + 150, 180), QColor(0, 0, 255)) << c.x0;
        int oscuros = 0;
        for (int y = 100; y < 120; ++y)
            for (int x = c.x0 + 2; x < c.x0 + 60; ++x)
                oscuros += qGray(img.pixel(x, y)) < 60;
        EXPECT_GT(oscuros, 10) << c.x0;
    }
    // A white background draws no fill.
    EXPECT_EQ(img.pixelColor(250, 380), QColor(Qt::white));
}

// Three pages, each holding the substituted variable box, the literal fixed box and its own body
// line; pdfinfo must report A4 paper by default.
TEST(GuardaPdf, NumerosDePaginaSoloEnCajasVariables)
{
    INFORME_O_SALE(r);
    paginas(*r, 3);
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("a.pdf"));
    ASSERT_TRUE(r->guardaPdf(pdf));
    const QStringList t = prueba::textosPdf(pdf);
    ASSERT_EQ(t.size(), 3);
    for (int p = 1; p <= 3; ++p) {
        EXPECT_TRUE(t[p - 1].contains(QStringLiteral("Variable %1 de 3").arg(p))) << p;
        EXPECT_TRUE(t[p - 1].contains(QStringLiteral("Fija %p de %P"))) << p;
        EXPECT_TRUE(t[p - 1].contains(QStringLiteral("Cuerpo%1").arg(p))) << p;
    }
    EXPECT_TRUE(prueba::tamanoPdf(pdf).contains(QStringLiteral("A4")));
}

TEST(GuardaPdf, IntervalosYCopias)
{
    INFORME_O_SALE(r);
    paginas(*r, 5);
    struct Caso {
        QString intervalo;
        int16_t copias;
        QList<int> esperado;
    };
    // Traces: "4-9" is cut to the pages that exist, 4 and 5; "x-3" is dropped and 1 remains; the
    // reversed "3-2" gives nothing and 2 remains; two copies repeat the whole range in order.
    const Caso casos[] = {
        {QString(), 1, {1, 2, 3, 4, 5}},
        {QStringLiteral("2-3,5"), 1, {2, 3, 5}},
        {QStringLiteral("4-9"), 1, {4, 5}},
        {QStringLiteral("x-3,1"), 1, {1}},
        {QStringLiteral("3-2,2"), 1, {2}},
        {QStringLiteral("1-3"), 2, {1, 2, 3, 1, 2, 3}},
    };
    QTemporaryDir dir;
    int i = 0;
    for (const Caso& c : casos) {
        const QString pdf = dir.filePath(QStringLiteral("i%1.pdf").arg(i++));
        // Each case writes its own file, i0.pdf to i5.pdf, from the same report.
        ASSERT_TRUE(r->guardaPdf(pdf, c.intervalo, c.copias)) << c.intervalo.toStdString();
        EXPECT_EQ(numeros(pdf), c.esperado) << c.intervalo.toStdString();
    }
}

TEST(GuardaPdf, NadaQueExportarEsUnFalloQueNoTocaElFicheroAnterior)
{
    INFORME_O_SALE(r);
    paginas(*r, 5);
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("informe.pdf"));
    auto escribe = [&](const QByteArray& datos) {
        QFile f(pdf);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(datos);
    };
    auto contenido = [&] {
        QFile f(pdf);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };
    escribe("exportación anterior");
    struct Caso {
        QString intervalo;
        int16_t copias;
        QString motivo;
    };
    // Ranges that pick no page and copy counts below 1 must both fail with these exact reasons.
    const QString sinPaginas = QStringLiteral("El intervalo no contiene ninguna página del informe.");
    const QString sinCopias = QStringLiteral("El número de copias debe ser al menos 1.");
    const Caso casos[] = {
        {QStringLiteral("7"), 1, sinPaginas},
        {QStringLiteral("x-3,9-12"), 1, sinPaginas},
        {QString(), 0, sinCopias},
        {QStringLiteral("1-2"), -3, sinCopias},
    };
    for (const Caso& c : casos) {
        // The scripted interaction lives for one case, so registros holds just that case's
        // message.
        plataforma::InteraccionGuionadaTemporal guion;
        EXPECT_FALSE(r->guardaPdf(pdf, c.intervalo, c.copias)) << c.intervalo.toStdString();
        ASSERT_EQ(guion->registros().size(), 1u) << c.intervalo.toStdString();
        EXPECT_EQ(guion->registros()[0].texto, QStringLiteral("Error al intentar imprimir en la impresora: \n") +
                                                   pdf + QStringLiteral("\n\n") + c.motivo);
        // The failed export must leave the earlier bytes untouched.
        EXPECT_EQ(contenido(), QByteArray("exportación anterior")) << c.intervalo.toStdString();
    }
    // A good export replaces the file, whole.
    ASSERT_TRUE(r->guardaPdf(pdf, QStringLiteral("2-3")));
    EXPECT_EQ(numeros(pdf), (QList<int>{2, 3}));
    // Only informe.pdf remains in the folder, so no side file is left behind by the export.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("informe.pdf")});
}

TEST(GuardaPdf, JustificacionYCortesDePalabra)
{
    INFORME_O_SALE(r);
    // 1440 twips is one inch, 72 points, so boxes start at x 72 points.
    r->margenIzq(1440);
    r->margenSup(1440);
    // Boxes 2 inches wide from 1 inch: 72..216 points.
    r->addCajaTexto(0, 0, QStringLiteral("Izquierda"), aJusHIzq, 2880, 300);
    r->addCajaTexto(0, 400, QStringLiteral("Derecha"), aJusHDrch, 2880, 300);
    r->addCajaTexto(0, 800, QStringLiteral("Centro"), aJusHCentro, 2880, 300);
    r->puedecrecer(true);
    r->wordwrap(true);
    // The long line starts 1400 twips below the top margin, 72 + 70 = 142 points; the search band
    // below starts one point above that.
    r->posy(1400);
    r->addTextoLn(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZABCDEFGHIJ"), aJusHIzq, 1000);
    const float altoCortada = r->objetos(aSecReport)->Item(4).alto();
    r->wordwrap(false);
    // With wordwrap off, "ocho" is expected to fall past the 1000-twip (50-point) width of the
    // first line, while "nueve" begins a second paragraph after \r\n and shows.
    r->addTextoLn(QStringLiteral("uno dos tres cuatro cinco seis siete ocho\r\nnueve"), aJusHIzq, 1000);
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("j.pdf"));
    ASSERT_TRUE(r->guardaPdf(pdf));
    QHash<QString, prueba::Palabra> w;
    QStringList trozos;
    for (const prueba::Palabra& p : prueba::palabrasPdf(pdf)) {
        w.insert(p.texto, p);
        if (p.texto.startsWith(QLatin1Char('A')) || p.texto.startsWith(QLatin1Char('G')) ||
            p.texto.front().isUpper())
            trozos << p.texto;
    }
    ASSERT_TRUE(w.contains(QStringLiteral("Izquierda")));
    EXPECT_NEAR(w[QStringLiteral("Izquierda")].xMin, 72.0, 1.0);
    EXPECT_NEAR(w[QStringLiteral("Derecha")].xMax, 216.0, 1.0);
    const prueba::Palabra& c = w[QStringLiteral("Centro")];
    EXPECT_NEAR((c.xMin + c.xMax) / 2, 144.0, 1.0);

    // The long word is printed in pieces no wider than the box (50 points),
    // which together give the word back, one line each.
    QString junto;
    int piezas = 0;
    // Only words starting with an upper-case letter in the band count, which leaves out the
    // lowercase words of the next line.
    for (const prueba::Palabra& p : prueba::palabrasPdf(pdf))
        if (p.yMin > 72 + 1400 / 20.0 - 1 && p.yMin < 72 + (1400 + altoCortada) / 20.0 &&
            p.texto.at(0).isUpper()) {
            junto += p.texto;
            ++piezas;
            EXPECT_LE(p.xMax - p.xMin, 50.5) << p.texto.toStdString();
        }
    EXPECT_EQ(junto, QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZABCDEFGHIJ"));
    EXPECT_GE(piezas, 2);
    // Without wordwrap only the first line of each paragraph is printed.
    EXPECT_TRUE(w.contains(QStringLiteral("uno")));
    EXPECT_TRUE(w.contains(QStringLiteral("nueve")));
    EXPECT_FALSE(w.contains(QStringLiteral("ocho")));
}

TEST(GuardaPdf, TabuladoresComoEspaciosAlDibujar)
{
    INFORME_O_SALE(r);
    r->addCajaTexto(0, 0, QStringLiteral("a\tb"), aJusHIzq, 8000, 300);
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("t.pdf"));
    // The tab width in force when drawing decides, as often as it changes.
    auto xDeB = [&](int16_t tab) {
        // Each call re-exports to the same file, so the position read comes from the tab width set
        // just before.
        r->anchoTabulacion(tab);
        EXPECT_TRUE(r->guardaPdf(pdf));
        for (const prueba::Palabra& p : prueba::palabrasPdf(pdf))
            if (p.texto == QLatin1String("b"))
                return p.xMin;
        ADD_FAILURE() << "sin la b con tabulación " << tab;
        return 0.0;
    };
    // 9 spaces of 0.2778 em at 7 points come to about 17.5 points, with 0.3 of slack.
    const double x3 = xDeB(3), x12 = xDeB(12);
    // Nine more spaces of a 7-point Arial face (0.2778 em each).
    EXPECT_NEAR(x12 - x3, 9 * 0.2778 * 7, 0.3);
}

TEST(GuardaPdf, ErrorDeEscrituraConSuMensaje)
{
    INFORME_O_SALE(r);
    paginas(*r, 1);
    plataforma::InteraccionGuionadaTemporal guion;
    // The folder does not exist, so the write must fail; the reason after the blank line is not
    // checked.
    const QString fichero = QStringLiteral("/no/existe/esta/carpeta/x.pdf");
    EXPECT_FALSE(r->guardaPdf(fichero));
    ASSERT_EQ(guion->registros().size(), 1u);
    EXPECT_EQ(guion->registros()[0].titulo, QStringLiteral("Rolvex v") + versionRolvex());
    EXPECT_TRUE(guion->registros()[0].texto.startsWith(
        QStringLiteral("Error al intentar imprimir en la impresora: \n") + fichero + QStringLiteral("\n\n")));
}

TEST(EstableceAltoAncho, PapelConNombreYTamano)
{
    INFORME_O_SALE(r);
    // 150 mm / 25.4 x 1440 gives 8503.9 twips high, and 100 mm gives 5669.3 wide.
    r->estableceAltoAncho("150mm", "100mm");
    EXPECT_EQ(r->formulario(), QStringLiteral("vox9_150mmx100mm"));
    EXPECT_NEAR(r->altoPagina(), 8503.9, 0.1);
    EXPECT_NEAR(r->anchoPagina(), 5669.3, 0.1);
    paginas(*r, 1);
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("p.pdf"));
    ASSERT_TRUE(r->guardaPdf(pdf));
    // pdfinfo reports points, width first: 100 mm is 283.46 and 150 mm is 425.2, so "283 x 425".
    EXPECT_TRUE(prueba::tamanoPdf(pdf).startsWith(QStringLiteral("283 x 425")))
        << prueba::tamanoPdf(pdf).toStdString();

    plataforma::InteraccionGuionadaTemporal guion;
    // An unreadable length gives one exclamation message and keeps the earlier paper.
    r->estableceAltoAncho("abcmm", 1000);
    ASSERT_EQ(guion->registros().size(), 1u);
    EXPECT_TRUE(guion->registros()[0].texto.startsWith(QStringLiteral("Error creando formulario.\n")));
    EXPECT_EQ(guion->registros()[0].icono, plataforma::Icono::Exclamacion);
    EXPECT_NEAR(r->altoPagina(), 8503.9, 0.1);  // unchanged
}

TEST(EstableceAltoAncho, TamanoCeroONegativoSeRechazaYQuedaElAnterior)
{
    INFORME_O_SALE(r);
    r->estableceAltoAncho("150mm", "100mm");
    struct Caso {
        Longitud alto, ancho;
    };
    // Zero and negative sizes, as text or numbers, each produce one message and leave size and
    // form name as they were.
    const Caso casos[] = {
        {0, "100mm"}, {"150mm", 0}, {"-5mm", "100mm"}, {-1000, -1000}, {"0mm", "0mm"},
    };
    for (const Caso& c : casos) {
        plataforma::InteraccionGuionadaTemporal guion;
        r->estableceAltoAncho(c.alto, c.ancho);
        ASSERT_EQ(guion->registros().size(), 1u) << c.alto.aTexto().toStdString();
        EXPECT_EQ(guion->registros()[0].texto,
                  QStringLiteral("Error creando formulario.\nEl alto y el ancho del papel deben ser "
                                 "mayores que cero."));
        EXPECT_EQ(guion->registros()[0].icono, plataforma::Icono::Exclamacion);
        EXPECT_NEAR(r->altoPagina(), 8503.9, 0.1) << c.alto.aTexto().toStdString();
        EXPECT_NEAR(r->anchoPagina(), 5669.3, 0.1) << c.alto.aTexto().toStdString();
        EXPECT_EQ(r->formulario(), QStringLiteral("vox9_150mmx100mm"));
    }
    // The report goes on with the paper it had: lines share a page.
    for (int i = 0; i < 3; ++i)
        r->addTextoLn(QStringLiteral("línea %1").arg(i));
    // Three short lines fitting on one page show the 150 x 100 mm paper still applies after the
    // rejections.
    EXPECT_EQ(r->paginas(), 1);
}

TEST(Recorta, PrefijoMasLargoQueCabe)
{
    INFORME_O_SALE(r);
    QImage img(100, 100, QImage::Format_RGB32);
    QPainter p(&img);
    QFont f(QStringLiteral("Arial"));
    f.setPointSize(10);
    p.setFont(f);
    const QString l = QStringLiteral("abcdefghijklmnopqrstuvwxyz");
    const QFontMetricsF fm(f, &img);
    // Converts font-metric pixels to twips: at 96 dpi that is 15 twips a pixel, so 1000 twips are
    // about 66.7 pixels.
    const double twips = 1440.0 / img.logicalDpiX();
    const QString c = r->recorta(l, 1000, p);
    ASSERT_FALSE(c.isEmpty());
    ASSERT_LT(c.size(), l.size());
    EXPECT_LT(fm.horizontalAdvance(c) * twips, 1000.0);
    // Together with the line before, this makes c the longest prefix under 1000 twips: one more
    // character reaches the width.
    EXPECT_GE(fm.horizontalAdvance(l.left(c.size() + 1)) * twips, 1000.0);
    // A width too small for one character gives an empty string, and a wide one gives the whole
    // text back.
    EXPECT_EQ(r->recorta(l, 1, p), QString());
    EXPECT_EQ(r->recorta(l, 100000, p), l);
}
