// Printing through the system's spooler to its PDF queue. The queue writes
// each job as a PDF file named after the job's title; the tests give every
// job a unique title and wait (bounded) for that file.
#include "comun.h"

using namespace rolvex;

namespace {

// Builds a five-page report. The page footer is set up first and gets its own height and a text
// box, and then the body gets one line per page. A break comes before every line but the first, so
// there are five pages and no blank first page.
void cincoPaginas(dIdoriv& r)
{
    r.seccion(aSecPiePagina);
    r.altura(600);
    r.addCajaTexto(0, 0, QStringLiteral("Pagina %p de %P"), aJusHIzq, 4000, 300, true);
    r.seccion(aSecReport);
    for (int p = 1; p <= 5; ++p) {
        if (p > 1)
            r.nuevaPagina();
        r.addTextoLn(QStringLiteral("Cuerpo %1").arg(p));
    }
}

}  // namespace

TEST(Imprime, PaginasIntervalosYCopiasEnLaColaPdf)
{
    INFORME_O_SALE(r);
    // The test is skipped only when the PDF queue is missing and the services are not active
    // either.
    if (!dIdoriv::impresoras().contains(QStringLiteral("PDF")) && !prueba::serviciosActivos())
        GTEST_SKIP() << "sin la cola PDF";
    cincoPaginas(*r);
    plataforma::InteraccionGuionadaTemporal guion;
    struct Caso {
        QString intervalo;
        int16_t copias;
        int hojas;
    };
    // Each case holds a page range, a copy count and the sheets expected in the output. An empty
    // range prints all 5 sheets, "2-3,5" prints 3, and "1-3" with 2 copies prints 3 × 2 = 6.
    const Caso casos[] = {
        {QString(), 1, 5},
        {QStringLiteral("2-3,5"), 1, 3},
        {QStringLiteral("1-3"), 2, 6},
    };
    std::vector<QString> titulos;
    // All jobs are sent before any is awaited. The titles keep the order of casos, so titulos[i]
    // matches casos[i] below.
    for (const Caso& c : casos) {
        titulos.push_back(prueba::tituloUnico("imprime"));
        r->nombreDocumento(titulos.back());
        ASSERT_TRUE(r->imprime(c.intervalo, c.copias)) << c.intervalo.toStdString();
    }
    EXPECT_TRUE(guion->registros().empty());
    for (size_t i = 0; i < titulos.size(); ++i) {
        const QString fichero = prueba::esperaTrabajo(titulos[i]);
        ASSERT_FALSE(fichero.isEmpty()) << "no llegó el trabajo " << titulos[i].toStdString();
        EXPECT_EQ(prueba::paginasPdf(fichero), casos[i].hojas) << casos[i].intervalo.toStdString();
        EXPECT_TRUE(prueba::tamanoPdf(fichero).contains(QStringLiteral("595")))
            << prueba::tamanoPdf(fichero).toStdString();
        // Each PDF written by the queue is deleted once it has been checked.
        QFile::remove(fichero);
    }
}

TEST(Imprime, PapelPropioYApaisado)
{
    INFORME_O_SALE(r);
    if (!dIdoriv::impresoras().contains(QStringLiteral("PDF")) && !prueba::serviciosActivos())
        GTEST_SKIP() << "sin la cola PDF";
    // The custom paper is set before any content is added. Only page 1 is printed, which gives a
    // one-sheet job.
    r->estableceAltoAncho("150mm", "100mm");
    cincoPaginas(*r);
    const QString t1 = prueba::tituloUnico("papel");
    r->nombreDocumento(t1);
    ASSERT_TRUE(r->imprime(QStringLiteral("1")));

    INFORME_O_SALE(apaisado);
    // Orientation 2 swaps the page's width and height, as the layout tests check.
    apaisado->orientacion(2);
    cincoPaginas(*apaisado);
    const QString t2 = prueba::tituloUnico("apaisado");
    apaisado->nombreDocumento(t2);
    ASSERT_TRUE(apaisado->imprime(QStringLiteral("1-2")));

    const QString f1 = prueba::esperaTrabajo(t1);
    ASSERT_FALSE(f1.isEmpty());
    EXPECT_EQ(prueba::paginasPdf(f1), 1);
    EXPECT_TRUE(prueba::tamanoPdf(f1).startsWith(QStringLiteral("283"))) << prueba::tamanoPdf(f1).toStdString();
    const QString f2 = prueba::esperaTrabajo(t2);
    ASSERT_FALSE(f2.isEmpty());
    EXPECT_EQ(prueba::paginasPdf(f2), 2);
    // Landscape pages come on the printer's portrait sheet, turned (the
    // same report written to a file is a landscape page).
    EXPECT_TRUE(prueba::tamanoPdf(f2).startsWith(QStringLiteral("595 x 842"))) << prueba::tamanoPdf(f2).toStdString();
    QTemporaryDir dir;
    // The same landscape report saved straight to a file keeps its landscape page size.
    ASSERT_TRUE(apaisado->guardaPdf(dir.filePath(QStringLiteral("a.pdf"))));
    EXPECT_TRUE(prueba::tamanoPdf(dir.filePath(QStringLiteral("a.pdf"))).startsWith(QStringLiteral("842 x 595")));
    QFile::remove(f1);
    QFile::remove(f2);
}
