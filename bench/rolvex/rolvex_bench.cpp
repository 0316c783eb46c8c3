// rolvex_bench [paginas]: lays out a report of that many pages (1,000 by
// default), writes it to PDF, and paints the same text runs (same texts,
// fonts and positions) straight to a PDF with Qt, in the same run.
//
// Printed: layout time, PDF output time, their sum in pages per second, the
// straight painting time, the ratio of the two, and the heap bytes per
// laid-out object.
//
// rolvex_bench --ancla LINEAS fichero.pdf: only lays out and writes the
// report of the reference programs beside the project (Qt painting straight
// to PDF, the ReportLab program): the same lines, columns, paragraphs, page
// header and "Página x de y" footer at the same line pitch, so that whole
// processes can be compared run against run (time and peak memory). Prints
// "lines=N pages=N seconds=S" as they do.
#include <rolvex/rolvex.h>

#include <plataforma/aplicacion.h>

#include <QElapsedTimer>
#include <QFont>
#include <QPageLayout>
#include <QPainter>
#include <QPdfWriter>
#include <QTemporaryDir>

#include <malloc.h>

#include <cmath>
#include <cstdio>
#include <memory>

using namespace rolvex;

namespace {

size_t heap()
{
    return mallinfo2().uordblks;
}

const char* const articulos[] = {
    "Tornillo hexagonal M8 x 40 cincado", "Arandela plana DIN 125", "Tuerca autoblocante M8",
    "Taco de nailon 10 mm", "Broca para hormigón 8 x 120", "Cinta aislante negra 19 mm",
    "Cable flexible 2,5 mm² azul", "Interruptor conmutador empotrable",
};

// Body lines of four boxes, one in eight a growing description, until the
// report has `paginas` pages (the last with one line).
void construye(dIdoriv& r, int paginas)
{
    r.margenIzq(r.convierte("15mm"));
    r.margenDrch(r.convierte("15mm"));
    r.margenSup(r.convierte("12mm"));
    r.margenInf(r.convierte("12mm"));
    r.seccion(aSecCabezaPagina);
    r.fuenteBold(true);
    r.addTexto(QStringLiteral("Código"), aJusHIzq, "25mm");
    r.addTexto(QStringLiteral("Descripción"), aJusHIzq, "95mm");
    r.addTexto(QStringLiteral("Cantidad"), aJusHDrch, "25mm");
    r.addTextoLn(QStringLiteral("Importe"), aJusHDrch);
    r.fuenteBold(false);
    r.seccion(aSecPiePagina);
    r.altura("10mm");
    r.addCajaTexto(0, "3mm", QStringLiteral("Página %p de %P"), aJusHCentro, "180mm", "5mm", true);
    r.seccion(aSecReport);
    r.wordwrap(true);
    for (int i = 1; r.paginas() < paginas || r.posy() == 0; ++i) {
        const QString art = QString::fromUtf8(articulos[i % 8]);
        r.puedecrecer(i % 8 == 0);
        r.addTexto(QStringLiteral("A-%1").arg(100000 + i), aJusHIzq, "25mm", QStringLiteral("Courier New"), 8);
        r.addTexto(i % 8 == 0 ? art + QStringLiteral(", según pedido del cliente con entrega parcial y "
                                                     "embalaje reforzado para el transporte")
                              : art,
                   aJusHIzq, "95mm");
        r.addTexto(QString::number(i % 13 + 1), aJusHCentro, "25mm");
        r.addTextoLn(QStringLiteral("%1 €").arg((i * 37 % 100000) / 10.0, 0, 'f', 2), aJusHDrch);
    }
}

// The same text runs painted with QPainter::drawText, page by page: each
// box's text at its place in its own font, nothing else.
double pintaDirecto(const dIdoriv& r, int paginas, const QString& fichero)
{
    QElapsedTimer t;
    t.start();
    QPdfWriter pdf(fichero);
    pdf.setResolution(1200);
    pdf.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF()));
    QPainter p(&pdf);
    p.scale(1200 / 1440.0, 1200 / 1440.0);
    const cObjetos& cuerpo = *r.objetos(aSecReport);
    const cObjetos& cabeza = *r.objetos(aSecCabezaPagina);
    const cObjetos& pie = *r.objetos(aSecPiePagina);
    auto caja = [&](const cObjeto& o, float dy, const QString& texto) {
        QFont f(o.fuente());
        f.setPixelSize(int(std::lround(o.tamañoFuenteExacto() * 20)));
        f.setBold(o.fuenteBold());
        p.setFont(f);
        p.drawText(QPointF(o.x() + r.margenIzq(), o.Y() + dy + r.margenSup() + 120), texto);
    };
    auto it = cuerpo.begin();
    for (int pag = 1; pag <= paginas; ++pag) {
        if (pag > 1)
            pdf.newPage();
        for (const cObjeto& o : cabeza)
            caja(o, 0, o.texto());
        for (; it != cuerpo.end() && it->pagina() == pag; ++it)
            caja(*it, cabeza.altura(), it->texto());
        for (const cObjeto& o : pie)
            caja(o, r.altoUtil() - pie.altura(),
                 QStringLiteral("Página %1 de %2").arg(pag).arg(paginas));
    }
    p.end();
    return t.nsecsElapsed() / 1e9;
}

// The reference programs' report: 7-point lines 170 twips apart with three
// columns (80, 40 and 60 mm), a paragraph wrapped over the page width every
// tenth line, "Informe de prueba" above and "Página x de y" below the body,
// 15 mm margins around the body.
int ancla(int lineas, const QString& fichero)
{
    QElapsedTimer t;
    t.start();
    dIdoriv r;
    if (r.anchoPagina() <= 0) {
        std::fprintf(stderr, "rolvex_bench: no hay impresora\n");
        return 1;
    }
    r.margenIzq(r.convierte("15mm"));
    r.margenDrch(r.convierte("15mm"));
    r.margenSup(r.convierte("7mm"));
    r.margenInf(r.convierte("5mm"));
    r.seccion(aSecCabezaPagina);
    r.addCajaTexto(0, 0, QStringLiteral("Informe de prueba"), aJusHIzq, "180mm", "5mm");
    r.altura("8mm");
    r.seccion(aSecPiePagina);
    r.altura("10mm");
    r.addCajaTexto(0, "4mm", QStringLiteral("Página %p de %P"), aJusHIzq, "180mm", "5mm", true);
    r.seccion(aSecReport);
    // Bottom separation makes up the line pitch of the others.
    float alto = 0;
    {
        dIdoriv medida;
        medida.addTexto(QStringLiteral("x"));
        alto = medida.objetos(aSecReport)->Item(1).alto();
    }
    r.estableceSeparacionTexto(0, std::max(0.0f, 170 - alto), 0, 0);
    r.wordwrap(true);
    for (int i = 0; i < lineas; ++i) {
        if (i % 10 == 9) {
            r.puedecrecer(true);
            r.addTextoLn(QStringLiteral("Párrafo largo número %1 que ocupa varias líneas y se parte "
                                        "por palabras. ")
                             .arg(i)
                             .repeated(3),
                         aJusHIzq, "180mm");
            r.puedecrecer(false);
        } else {
            r.addTexto(QStringLiteral("Artículo %1 descripción").arg(i, 6, 10, QLatin1Char('0')),
                       aJusHIzq, "80mm");
            r.addTexto(QString::number(i * 1.37, 'f', 2), aJusHDrch, "40mm");
            r.addTextoLn(QStringLiteral("centro %1").arg(i % 7), aJusHCentro, "60mm");
        }
    }
    const bool ok = r.guardaPdf(fichero);
    std::printf("lines=%d pages=%d seconds=%.2f%s\n", lineas, int(r.paginas()),
                t.elapsed() / 1000.0, ok ? "" : " (PDF FALLÓ)");
    return ok ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv)
{
    auto app = plataforma::creaAplicacion(argc, argv, QStringLiteral("rolvex_bench"),
                                          QStringLiteral("9.1.0"));
    if (argc == 4 && QByteArray(argv[1]) == "--ancla")
        return ancla(std::max(1, atoi(argv[2])), QString::fromLocal8Bit(argv[3]));
    const int paginas = argc > 1 ? std::max(1, atoi(argv[1])) : 1000;
    QTemporaryDir dir;

    {
        // Warm-up: font files, glyph caches and the PDF writer's code paths.
        dIdoriv r;
        construye(r, 3);
        r.guardaPdf(dir.filePath(QStringLiteral("calentamiento.pdf")));
        pintaDirecto(r, 3, dir.filePath(QStringLiteral("calentamiento2.pdf")));
    }

    auto r = std::make_unique<dIdoriv>();
    if (r->anchoPagina() <= 0) {
        std::fprintf(stderr, "rolvex_bench: no hay impresora\n");
        return 1;
    }
    const size_t h0 = heap();
    QElapsedTimer t;
    t.start();
    construye(*r, paginas);
    const double tMaqueta = t.nsecsElapsed() / 1e9;
    const size_t h1 = heap();
    int64_t objetos = 0;
    for (aTipoSeccion s : {aSecReport, aSecCabezaPagina, aSecPiePagina})
        objetos += r->objetos(s)->Count();

    t.restart();
    const bool ok = r->guardaPdf(dir.filePath(QStringLiteral("informe.pdf")));
    const double tPdf = t.nsecsElapsed() / 1e9;
    const size_t h2 = heap();
    t.restart();
    r->guardaPdf(dir.filePath(QStringLiteral("informe2.pdf")));
    const double tPdf2 = t.nsecsElapsed() / 1e9;

    const double tDirecto = pintaDirecto(*r, paginas, dir.filePath(QStringLiteral("directo.pdf")));
    const double tDirecto2 = pintaDirecto(*r, paginas, dir.filePath(QStringLiteral("directo2.pdf")));
    const double base = std::min(tDirecto, tDirecto2);

    std::printf("páginas                      %d (%s)\n", r->paginas(), ok ? "PDF escrito" : "PDF FALLÓ");
    std::printf("objetos maquetados           %lld\n", static_cast<long long>(objetos));
    std::printf("maquetación                  %.3f s\n", tMaqueta);
    std::printf("salida PDF                   %.3f s (segunda vez %.3f s)\n", tPdf, tPdf2);
    std::printf("maquetación + PDF            %.3f s = %.1f páginas/s\n", tMaqueta + tPdf,
                paginas / (tMaqueta + tPdf));
    std::printf("Qt pintando directo a PDF    %.3f s (%.3f s, %.3f s) = %.1f páginas/s\n", base,
                tDirecto, tDirecto2, paginas / base);
    std::printf("razón (maquetación+PDF)/directo  %.2f\n", (tMaqueta + tPdf) / base);
    std::printf("memoria por objeto maquetado %.0f bytes tras maquetar, %.0f tras escribir el PDF\n",
                double(h1 - h0) / double(objetos), double(h2 - h0) / double(objetos));
    return ok ? 0 : 1;
}
