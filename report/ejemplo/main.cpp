// rolvex-ejemplo: a report with every feature of the library, from a number
// of body lines given on the command line.
//
//   rolvex-ejemplo [lineas] [--pdf fichero.pdf] [--png prefijo] [--intervalo 1-3]
//                  [--ventana [--captura prefijo]]
//
// Without --pdf, --png or --ventana it prints on the system's default
// printer. --ventana shows the report in a window with the preview control
// (paging, zoom, print dialog); --captura saves that window as
// prefijo-100.png and prefijo-50.png (zoom 100 % and 50 %) and closes it.
#include <rolvex/rolvex.h>

#include <plataforma/aplicacion.h>
#include <plataforma/terminal.h>

#include <QDir>
#include <QImage>
#include <QScreen>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWidget>
#include <QPainter>
#include <QTemporaryDir>
#include <QTextStream>

#include <cstdio>

using namespace rolvex;

namespace {

// The company logo: drawn here so the example needs no file beside it.
QString creaLogo(const QString& carpeta)
{
    // A 240 x 120 pixel picture: a blue ground, a yellow disc in the left square, and the text
    // centred in the right 130 pixels.
    QImage logo(240, 120, QImage::Format_RGB32);
    logo.fill(QColor(30, 70, 140));
    QPainter p(&logo);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(QColor(250, 190, 40));
    p.setPen(Qt::NoPen);
    p.drawEllipse(QRectF(16, 16, 88, 88));
    p.setPen(Qt::white);
    QFont f(QStringLiteral("Arial"));
    f.setPixelSize(44);
    f.setBold(true);
    p.setFont(f);
    p.drawText(QRectF(110, 0, 130, 120), Qt::AlignCenter, QStringLiteral("vox9"));
    p.end();
    // The file goes into the caller's temporary folder and is read again whenever a page is drawn,
    // so that folder must outlive every drawing of the report.
    const QString ruta = QDir(carpeta).filePath(QStringLiteral("logo.png"));
    logo.save(ruta);
    return ruta;
}

const char* const articulos[] = {
    "Tornillo hexagonal M8 x 40 cincado", "Arandela plana DIN 125", "Tuerca autoblocante M8",
    "Taco de nailon 10 mm", "Broca para hormigón 8 x 120", "Cinta aislante negra 19 mm",
    "Cable flexible 2,5 mm² azul", "Interruptor conmutador empotrable",
};

// Settings such as border, background, font and growth are the report's current state and apply to
// every later box. Each section therefore restores them after use, so that the next section starts
// plain.
void construye(dIdoriv& r, int lineas, const QString& logo)
{
    r.nombreDocumento(QStringLiteral("rolvex-ejemplo"));
    r.margenIzq(r.convierte("15mm"));
    r.margenDrch(r.convierte("15mm"));
    r.margenSup(r.convierte("12mm"));
    r.margenInf(r.convierte("12mm"));
    // The order is top, bottom, left, right.
    r.estableceSeparacionTexto("0.5mm", "0.5mm", "1mm", "1mm");

    // Report header: logo, title and a framed address block (page 1 only).
    r.seccion(asecCabezaInforme);
    r.addGrafico(0, 0, logo, "40mm", "20mm");
    // Moves the cursor to the right of the 40 mm logo, so the title and the address block start 5
    // mm past it.
    r.posX(r.convierte("45mm"));
    r.addTextoLn(QStringLiteral("Albarán de entrega"), aJusHIzq, "", QStringLiteral("Arial"), 18, true);
    r.posX(r.convierte("45mm"));
    r.borde(true);
    r.colorFondo(rgb(235, 240, 250));
    r.puedecrecer(true);
    r.wordwrap(true);
    // The \r\n breaks, together with a box allowed to grow, give an 80 mm wide block three lines
    // high.
    r.addTextoLn(QStringLiteral("Ferretería Industrial del Norte, S.L.\r\nPolígono Los Llanos, nave 12\r\n"
                                "33400 Avilés (Asturias)"),
                 aJusHIzq, "80mm", QString(), 9);
    r.borde(false);
    r.colorFondo(colorBlanco);
    // The band's height is set after its contents and fixes it at 32 mm.
    r.altura("32mm");

    // Page header: column titles on a shaded band with a bottom rule.
    r.seccion(aSecCabezaPagina);
    r.fuenteBold(true);
    r.colorFondo(rgb(210, 210, 210));
    r.borde(true);
    // Border type 1 draws only the bottom edge, which gives the rule under the column titles.
    r.tipoBorde(1);
    r.puedecrecer(false);
    r.addTexto(QStringLiteral("Código"), aJusHIzq, "25mm", QString(), 9);
    r.addTexto(QStringLiteral("Descripción"), aJusHIzq, "95mm", QString(), 9);
    r.addTexto(QStringLiteral("Cantidad"), aJusHDrch, "25mm", QString(), 9);
    r.addTextoLn(QStringLiteral("Importe"), aJusHDrch, "", QString(), 9);
    r.fuenteBold(false);
    r.colorFondo(colorBlanco);
    r.borde(false);
    // Type 0 means all four edges again, so later boxes with a border get a full frame.
    r.tipoBorde(0);

    // Page footer: "Página %p de %P" in a variable box, centred.
    r.seccion(aSecPiePagina);
    r.altura("10mm");
    // Both boxes sit 3 mm down the 10 mm band. Only the first is variable, so only its %p and %P
    // become page numbers; the second prints "%p" literally.
    r.addCajaTexto(0, "3mm", QStringLiteral("Página %p de %P"), aJusHCentro, "180mm", "5mm", true,
                   QString(), 8);
    r.addCajaTexto(0, "3mm", QStringLiteral("%p literal en caja fija"), aJusHDrch, "180mm", "5mm",
                   false, QString(), 6);

    // Report footer: totals after the last line, framed in colour.
    r.seccion(asecPieInforme);
    r.borde(true);
    r.colorBorde(rgb(30, 70, 140));
    r.tamañoBorde(2);
    r.fondoOpaco(true);
    r.colorFondo(rgb(255, 245, 200));
    r.addTextoLn(QStringLiteral("Total de líneas: %1").arg(lineas), aJusHDrch, "", QString(), 10, true);
    r.puedecrecer(true);
    r.addTextoLn(QStringLiteral("Mercancía revisada y conforme. Las devoluciones se aceptan en un plazo "
                                "de quince días con el albarán original y el embalaje sin abrir."),
                 aJusHIzq, "", QStringLiteral("Liberation Serif"), 8);
    r.borde(false);
    r.colorFondo(colorBlanco);
    // Puts the border colour and width back after the footer's 2-wide blue frame.
    r.colorBorde(0);
    r.tamañoBorde(1);

    // Body.
    r.seccion(aSecReport);
    // With the default 120 lines, i = 25, 50, 75 and 100 become groups, blocks 1 to 4, and the
    // other 116 become table rows.
    for (int i = 1; i <= lineas; ++i) {
        const QString art = QString::fromUtf8(articulos[i % 8]);
        // The group test comes first and ends with continue, so a line such as 175 that is a
        // multiple of both 25 and 7 gets only the group.
        if (i % 25 == 0) {
            // A block kept together: a group moves to the next page whole.
            r.nuevoGrupo(0);
            r.fuenteBold(true);
            r.colorLetra(rgb(30, 70, 140));
            r.addTextoLn(QStringLiteral("Bloque %1: observaciones de la entrega").arg(i / 25), aJusHIzq, "",
                         QString(), 9);
            r.fuenteBold(false);
            r.colorLetra(0);
            r.puedecrecer(true);
            r.wordwrap(true);
            r.addTextoLn(QStringLiteral("El transportista entrega la mercancía en el muelle 3.\tFirma: "
                                        "recibido por el encargado de almacén, que comprueba bultos, "
                                        "precintos y etiquetas antes de dar su conformidad."),
                         aJusHIzq, "", QStringLiteral("Liberation Serif"), 8);
            r.finGrupo();
            continue;
        }
        // Every seventh row gets a long description in a growing box, for example rows 7, 14 and
        // 21, which tests rows that grow and rows that are parted across pages.
        r.puedecrecer(i % 7 == 0);
        r.wordwrap(true);
        // Odd rows are white and even rows light grey.
        r.colorFondo(i % 2 ? colorBlanco : rgb(245, 245, 245));
        // The code is 1000 + i, so row 1 shows A-1001.
        r.addTexto(QStringLiteral("A-%1").arg(1000 + i), aJusHIzq, "25mm", QStringLiteral("Courier New"), 8);
        r.addTexto(i % 7 == 0 ? art + QStringLiteral(", según pedido del cliente con entrega parcial "
                                                     "y embalaje reforzado para transporte")
                              : art,
                   aJusHIzq, "95mm");
        // The quantity runs from 1 to 13: i % 13 + 1.
        r.addTexto(QString::number(i % 13 + 1), aJusHCentro, "25mm");
        // The amount is (i * 37 mod 1000) / 10; for example i = 1 gives 3.70 € and i = 30 gives
        // 1110 mod 1000 = 110, so 11.00 €. Every tenth row is bold.
        r.addTextoLn(QStringLiteral("%1 €").arg((i * 37 % 1000) / 10.0, 0, 'f', 2), aJusHDrch, "",
                     QString(), 8, i % 10 == 0);
    }
    // Leaves a white background for anything added after the body.
    r.colorFondo(colorBlanco);
}

// The report in a window of its own, in the preview control.
int ventana(dIdoriv& r, const QString& captura)
{
    QWidget w;
    w.setWindowTitle(QStringLiteral("rolvex-ejemplo: vista previa"));
    // The preview is a child of w and goes with it. It does not own r, which lives in main for
    // longer than this window.
    auto* vista = new RolvexPreview(&w);
    auto* capa = new QVBoxLayout(&w);
    capa->setContentsMargins(0, 0, 0, 0);
    capa->addWidget(vista);
    w.resize(900, 700);
    vista->setReport(r);
    w.show();
    // Without a capture the window stays open until the user closes it.
    if (captura.isEmpty())
        return QApplication::exec();
    // Lets the window lay out and paint before it is grabbed; otherwise the picture could be empty
    // or stale.
    QApplication::processEvents();
    bool ok = w.grab().save(captura + QStringLiteral("-100.png"));
    // 100 % to 50 %: five presses of the zoom-out button.
    auto* menos = vista->findChild<QToolButton*>(QStringLiteral("bZoomMenos"));
    for (int i = 0; i < 5; ++i)
        menos->click();
    QApplication::processEvents();
    // The "&& ok" keeps a failure of the first picture in the result.
    ok = w.grab().save(captura + QStringLiteral("-50.png")) && ok;
    return ok ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv)
{
    auto app = plataforma::creaAplicacion(argc, argv, QStringLiteral("rolvex-ejemplo"),
                                          QStringLiteral(ROLVEX_EJEMPLO_VERSION));
    // The default number of body lines when none is given.
    int lineas = 120;
    QString pdf, png, intervalo, captura;
    bool conVentana = false;
    const QStringList args = app->arguments();
    // An option that takes a value is recognised only when a value follows it. Otherwise it falls
    // to toInt, which gives 0, so the usage text is printed. A later number replaces an earlier
    // one, and 0 or a negative number is a usage error.
    for (int i = 1; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--pdf") && i + 1 < args.size())
            pdf = args[++i];
        else if (args[i] == QLatin1String("--png") && i + 1 < args.size())
            png = args[++i];
        else if (args[i] == QLatin1String("--intervalo") && i + 1 < args.size())
            intervalo = args[++i];
        else if (args[i] == QLatin1String("--version")) {
            plataforma::escribe(plataforma::Flujo::Salida, plataforma::lineaVersion() + QLatin1Char('\n'));
            return 0;
        } else if (args[i] == QLatin1String("--ventana"))
            conVentana = true;
        else if (args[i] == QLatin1String("--captura") && i + 1 < args.size())
            captura = args[++i];
        else if (args[i].toInt() > 0)
            lineas = args[i].toInt();
        else {
            std::fprintf(stderr, "uso: rolvex-ejemplo [lineas] [--pdf fichero] [--png prefijo] "
                                 "[--intervalo 1-3] [--ventana [--captura prefijo]] | --version\n");
            return 2;
        }
    }
    // Holds the logo file. It is removed when main returns, after all printing, export and preview
    // are done.
    QTemporaryDir tmp;
    dIdoriv r;
    // Text is measured with the printer's font metrics, so without a printer or a page width
    // nothing can be laid out and the program stops with code 1.
    if (r.impresora() < 0 || r.anchoPagina() <= 0) {
        std::fprintf(stderr, "rolvex-ejemplo: no hay impresora\n");
        return 1;
    }
    construye(r, lineas, creaLogo(tmp.path()));
    QTextStream(stdout) << "páginas: " << r.paginas() << '\n';
    bool ok = true;
    if (!png.isEmpty()) {
        // Pictures are made for every page at zoom 1, named prefix-1.png, prefix-2.png and so on.
        // The --intervalo option does not limit them.
        for (int16_t p = 1; p <= r.paginas(); ++p) {
            QImage img;
            float zc = 0;
            r.muestraPagina(img, p, zc, 1.0f);
            ok = img.save(QStringLiteral("%1-%2.png").arg(png).arg(p)) && ok;
        }
    }
    if (!pdf.isEmpty())
        ok = r.guardaPdf(pdf, intervalo) && ok;
    // --captura on its own also opens the window.
    if (conVentana || !captura.isEmpty())
        ok = ventana(r, captura) == 0 && ok;
    else if (pdf.isEmpty() && png.isEmpty())
        ok = r.imprime(intervalo, r.nCopias());
    // The exit code is 0 only when every requested output succeeded.
    return ok ? 0 : 1;
}
