// Printing through the system's spooler to its PDF queue. The queue writes
// each job as a PDF file named after the job's title; the tests give every
// job a unique title and wait (bounded) for that file.
#include "comun.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QRegularExpression>
#include <QThread>
#include <QUuid>

using namespace rolvex;

namespace {

QString carpetaPdf()
{
    const QString c = qEnvironmentVariable("VOX9_CARPETA_PDF");
    return c.isEmpty() ? QDir::home().filePath(QStringLiteral("PDF")) : c;
}

// Waits up to 60 s for the queue's file of a job and for it to be complete.
QString esperaTrabajo(const QString& titulo)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < 60000) {
        const QStringList f = QDir(carpetaPdf()).entryList({titulo + QStringLiteral("*.pdf")}, QDir::Files);
        if (!f.isEmpty()) {
            const QString ruta = QDir(carpetaPdf()).filePath(f.first());
            if (prueba::paginasPdf(ruta) > 0)
                return ruta;
        }
        QThread::msleep(200);
    }
    return QString();
}

QString tituloUnico(const char* que)
{
    return QStringLiteral("rolvex_%1_%2")
        .arg(QLatin1String(que), QUuid::createUuid().toString(QUuid::Id128).left(12));
}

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
    if (!dIdoriv::impresoras().contains(QStringLiteral("PDF")) && !prueba::serviciosActivos())
        GTEST_SKIP() << "sin la cola PDF";
    cincoPaginas(*r);
    plataforma::InteraccionGuionadaTemporal guion;
    struct Caso {
        QString intervalo;
        int16_t copias;
        int hojas;
    };
    const Caso casos[] = {
        {QString(), 1, 5},
        {QStringLiteral("2-3,5"), 1, 3},
        {QStringLiteral("1-3"), 2, 6},
    };
    std::vector<QString> titulos;
    for (const Caso& c : casos) {
        titulos.push_back(tituloUnico("imprime"));
        r->nombreDocumento(titulos.back());
        ASSERT_TRUE(r->imprime(c.intervalo, c.copias)) << c.intervalo.toStdString();
    }
    EXPECT_TRUE(guion->registros().empty());
    for (size_t i = 0; i < titulos.size(); ++i) {
        const QString fichero = esperaTrabajo(titulos[i]);
        ASSERT_FALSE(fichero.isEmpty()) << "no llegó el trabajo " << titulos[i].toStdString();
        EXPECT_EQ(prueba::paginasPdf(fichero), casos[i].hojas) << casos[i].intervalo.toStdString();
        EXPECT_TRUE(prueba::tamanoPdf(fichero).contains(QStringLiteral("595")))
            << prueba::tamanoPdf(fichero).toStdString();
        QFile::remove(fichero);
    }
}

TEST(Imprime, PapelPropioYApaisado)
{
    INFORME_O_SALE(r);
    if (!dIdoriv::impresoras().contains(QStringLiteral("PDF")) && !prueba::serviciosActivos())
        GTEST_SKIP() << "sin la cola PDF";
    r->estableceAltoAncho("150mm", "100mm");
    cincoPaginas(*r);
    const QString t1 = tituloUnico("papel");
    r->nombreDocumento(t1);
    ASSERT_TRUE(r->imprime(QStringLiteral("1")));

    INFORME_O_SALE(apaisado);
    apaisado->orientacion(2);
    cincoPaginas(*apaisado);
    const QString t2 = tituloUnico("apaisado");
    apaisado->nombreDocumento(t2);
    ASSERT_TRUE(apaisado->imprime(QStringLiteral("1-2")));

    const QString f1 = esperaTrabajo(t1);
    ASSERT_FALSE(f1.isEmpty());
    EXPECT_EQ(prueba::paginasPdf(f1), 1);
    EXPECT_TRUE(prueba::tamanoPdf(f1).startsWith(QStringLiteral("283"))) << prueba::tamanoPdf(f1).toStdString();
    const QString f2 = esperaTrabajo(t2);
    ASSERT_FALSE(f2.isEmpty());
    EXPECT_EQ(prueba::paginasPdf(f2), 2);
    // Landscape pages come on the printer's portrait sheet, turned (the
    // same report written to a file is a landscape page).
    EXPECT_TRUE(prueba::tamanoPdf(f2).startsWith(QStringLiteral("595 x 842"))) << prueba::tamanoPdf(f2).toStdString();
    QTemporaryDir dir;
    ASSERT_TRUE(apaisado->guardaPdf(dir.filePath(QStringLiteral("a.pdf"))));
    EXPECT_TRUE(prueba::tamanoPdf(dir.filePath(QStringLiteral("a.pdf"))).startsWith(QStringLiteral("842 x 595")));
    QFile::remove(f1);
    QFile::remove(f2);
}
