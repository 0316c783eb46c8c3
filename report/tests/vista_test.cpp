// The preview control and the dialogs on the offscreen platform: paging,
// zoom, scrolling, arrangement, the print dialog (also through CUPS) and the
// printer list.
#include "comun.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <functional>

using namespace rolvex;

namespace {

// Page p starts with a line of p words: the spooler's PDF keeps words and
// lines but not the characters (its fonts carry no text mapping), so the
// number of words tells the pages apart.
void paginasNumeradas(dIdoriv& r, int n)
{
    // Each page's footer carries a text box whose text includes the current page and the page
    // count.
    r.seccion(aSecPiePagina);
    r.altura(600);
    r.addCajaTexto(0, 0, QStringLiteral("Pagina %p de %P"), aJusHIzq, 4000, 300, true);
    r.seccion(aSecReport);
    for (int p = 1; p <= n; ++p) {
        // Each page after the first starts with an explicit break, so n pages give exactly n
        // pages; for example, n = 3 gives the 3 pages the test above checks for.
        if (p > 1)
            r.nuevaPagina();
        // Page 3 gets the line "hoja hoja hoja", which has three words.
        r.addTextoLn(QStringList(p, QStringLiteral("hoja")).join(QLatin1Char(' ')));
        r.addTextoLn(QStringLiteral("Cuerpo %1").arg(p));
    }
}

// The page a sheet shows: the number of words of its first line.
int paginaDeLaHoja(const QString& hoja)
{
    // Returns the word count of the first non-blank line, or 0 for a blank sheet; for example,
    // "hoja hoja\nCuerpo 2" gives 2.
    for (const QString& l : hoja.split(QLatin1Char('\n')))
        if (!l.trimmed().isEmpty())
            return int(l.split(QLatin1Char(' '), Qt::SkipEmptyParts).size());
    return 0;
}

// Finds a descendant of type T by object name. When there is none, it records a non-fatal failure
// that names it and returns nullptr.
template <class T> T* hijo(QWidget& w, const char* nombre)
{
    T* h = w.findChild<T*>(QLatin1String(nombre));
    EXPECT_NE(h, nullptr) << nombre;
    return h;
}

QString texto(QWidget& w, const char* nombre)
{
    return hijo<QLabel>(w, nombre)->text();
}

// Clicks the named tool button `veces` times, each click being handled before the next.
void pulsa(QWidget& w, const char* boton, int veces = 1)
{
    for (int i = 0; i < veces; ++i)
        hijo<QToolButton>(w, boton)->click();
}

// The picture the view shows, in RGB32 so that it compares equal to paginaDibujada's output of the
// same page.
QImage imagenPic(RolvexPreview& v)
{
    return hijo<QLabel>(v, "pic")->pixmap().toImage().convertToFormat(QImage::Format_RGB32);
}

// Renders page p straight from the report at the given zoom; the value written to zc is not used.
QImage paginaDibujada(dIdoriv& r, int16_t p, float zoom)
{
    QPixmap px;
    float zc = 0;
    r.muestraPagina(px, p, zc, zoom);
    return px.toImage().convertToFormat(QImage::Format_RGB32);
}

// Runs `accion` on the modal window once it is open (polled, at most 10 s).
void cuandoSeAbra(std::function<void(QWidget&)> accion)
{
    // A modal dialog blocks in its own event loop, so this must be called before the call that
    // opens the dialog. A 10 ms timer polls for the active modal widget. It runs `accion` on the
    // first one found, or gives up after 10 s without running it.
    auto* t = new QTimer;
    auto* reloj = new QElapsedTimer;
    reloj->start();
    t->setInterval(10);
    QObject::connect(t, &QTimer::timeout, [t, reloj, accion] {
        QWidget* w = QApplication::activeModalWidget();
        if (!w && reloj->elapsed() < 10000)
            return;
        // The timer is stopped before `accion` runs, so `accion` runs at most once even if it
        // spins the event loop. deleteLater is used because the timer cannot be deleted inside its
        // own timeout handler.
        t->stop();
        t->deleteLater();
        delete reloj;
        if (w)
            accion(*w);
    });
    t->start();
}

}  // namespace

// With no report the zoom label is empty and the page label shows only its caption. Zoom,
// paging-by-one and print buttons are disabled, and both scroll bars are hidden.
TEST(Vista, AlCrearSinInformeNadaQueMostrar)
{
    RolvexPreview v;
    v.show();
    EXPECT_EQ(texto(v, "eZoom"), QString());
    EXPECT_EQ(texto(v, "ePagina"), QStringLiteral("Página:"));
    for (const char* b : {"bPaginaAtras", "bPaginaDelante", "bZoomMas", "bZoomMenos", "bZoom100", "bImprimir"})
        EXPECT_FALSE(hijo<QToolButton>(v, b)->isEnabled()) << b;
    for (const char* b : {"bPrimeraPagina", "bUltimaPagina", "bAcercaDe"})
        EXPECT_TRUE(hijo<QToolButton>(v, b)->isEnabled()) << b;
    EXPECT_TRUE(hijo<QScrollBar>(v, "scroll")->isHidden());
    EXPECT_TRUE(hijo<QScrollBar>(v, "ScrollH")->isHidden());
    // The buttons left enabled do nothing without a report.
    pulsa(v, "bPrimeraPagina");
    pulsa(v, "bUltimaPagina");
    EXPECT_EQ(texto(v, "ePagina"), QStringLiteral("Página:"));
    EXPECT_EQ(v.nPaginaActual(), 0);
}

// The table gives positions in twips; dividing by 15 gives pixels. For example, bZoomMenos at 420
// twips lies at x = 28 px and is 21 px wide. Every button sits 2 px from the top, is 21 px tall
// and has an icon.
TEST(Vista, BotonesEnSuSitio)
{
    RolvexPreview v;
    // Twips at 96 dpi: 15 a pixel.
    struct Caso {
        const char* nombre;
        int izquierda, ancho;
    };
    const Caso casos[] = {
        {"bZoomMas", 60, 315},        {"bZoomMenos", 420, 315},      {"bZoom100", 780, 315},
        {"bPrimeraPagina", 1770, 240}, {"bPaginaAtras", 2040, 240},   {"bPaginaDelante", 2310, 240},
        {"bUltimaPagina", 2580, 240},  {"bAcercaDe", 2850, 315},      {"bImprimir", 3210, 315},
    };
    for (const Caso& c : casos) {
        const QRect g = hijo<QWidget>(v, c.nombre)->geometry();
        EXPECT_EQ(g, QRect(c.izquierda / 15, 2, c.ancho / 15, 21)) << c.nombre;
        EXPECT_FALSE(hijo<QToolButton>(v, c.nombre)->icon().isNull()) << c.nombre;
    }
    EXPECT_EQ(hijo<QWidget>(v, "eZoom")->x(), 1110 / 15);
    EXPECT_EQ(hijo<QWidget>(v, "ePagina")->x(), 3570 / 15);
    EXPECT_EQ(hijo<QWidget>(v, "fTools")->height(), RolvexPreview::altoHerramientas / 15);
}

TEST(Vista, PaginacionConSusLimites)
{
    INFORME_O_SALE(r);
    paginasNumeradas(*r, 3);
    ASSERT_EQ(r->paginas(), 3);
    RolvexPreview v;
    v.resize(700, 500);
    v.show();
    v.setReport(*r);
    // Setting a report shows page 1 at 100 % and enables all buttons.
    EXPECT_EQ(texto(v, "ePagina"), QStringLiteral("Página: 1 de 3"));
    EXPECT_EQ(texto(v, "eZoom"), QStringLiteral("100%"));
    for (const char* b : {"bPaginaAtras", "bPaginaDelante", "bZoomMas", "bZoomMenos", "bZoom100", "bImprimir"})
        EXPECT_TRUE(hijo<QToolButton>(v, b)->isEnabled()) << b;

    struct Paso {
        const char* boton;
        int16_t pagina;
    };
    // Back on page 1 and forward on the last page redraw the same page.
    const Paso pasos[] = {{"bPaginaAtras", 1},   {"bPaginaDelante", 2}, {"bPaginaDelante", 3},
                          {"bPaginaDelante", 3}, {"bPrimeraPagina", 1}, {"bUltimaPagina", 3},
                          {"bPaginaAtras", 2}};
    for (const Paso& p : pasos) {
        pulsa(v, p.boton);
        EXPECT_EQ(v.nPaginaActual(), p.pagina) << p.boton;
        EXPECT_EQ(texto(v, "ePagina"), QStringLiteral("Página: %1 de 3").arg(p.pagina)) << p.boton;
        // The picture shown must be exactly page p rendered at zoom 1.
        EXPECT_EQ(imagenPic(v), paginaDibujada(*r, p.pagina, 1.0f)) << p.boton;
    }
    // The pages differ, so the comparison above tells them apart.
    EXPECT_NE(paginaDibujada(*r, 1, 1.0f), paginaDibujada(*r, 2, 1.0f));
}

// Zoom moves in steps of 10 % and is clamped to 10-220 %; bZoom100 resets it. For example, from
// 110 % eleven more steps reach 220 %, and from 100 % five steps down give 50 %.
TEST(Vista, PasosDeZoomEntre10y220)
{
    INFORME_O_SALE(r);
    paginasNumeradas(*r, 1);
    RolvexPreview v;
    v.resize(700, 500);
    v.setReport(*r);
    struct Paso {
        const char* boton;
        int veces;
        const char* rotulo;
    };
    const Paso pasos[] = {
        {"bZoomMas", 1, "110%"},   {"bZoomMas", 11, "220%"}, {"bZoomMas", 1, "220%"},
        {"bZoom100", 1, "100%"},   {"bZoomMenos", 5, "50%"}, {"bZoomMenos", 4, "10%"},
        {"bZoomMenos", 1, "10%"},  {"bZoom100", 1, "100%"},
    };
    for (const Paso& p : pasos) {
        pulsa(v, p.boton, p.veces);
        EXPECT_EQ(texto(v, "eZoom"), QLatin1String(p.rotulo)) << p.boton << " x" << p.veces;
    }
    // At 50 % the picture is half the printable area, the sheet half the page.
    pulsa(v, "bZoomMenos", 5);
    QLabel* pic = hijo<QLabel>(v, "pic");
    // tamañoMuestra at zoom 1 is the full-size picture. The sheet's pixel size is the page in
    // twips times the zoom, divided by 15.
    const QSize completo = r->tamañoMuestra(1.0f, QPixmap(1, 1));
    EXPECT_NEAR(pic->width(), completo.width() / 2.0, 1.0);
    EXPECT_NEAR(pic->height(), completo.height() / 2.0, 1.0);
    EXPECT_NEAR(hijo<QWidget>(v, "sPagina")->width(), r->anchoPagina() * 0.5 / 15, 1.0);
    EXPECT_NEAR(hijo<QWidget>(v, "sPagina")->height(), r->altoPagina() * 0.5 / 15, 1.0);
}

// A 600x400 control is smaller than the sheet at 100 %, so both scroll bars must appear.
TEST(Vista, HojaMayorQueElControlSeDesplaza)
{
    INFORME_O_SALE(r);
    r->margenIzq(r->convierte("20mm"));
    r->margenSup(r->convierte("15mm"));
    r->margenDrch(r->convierte("10mm"));
    r->margenInf(r->convierte("25mm"));
    paginasNumeradas(*r, 1);
    RolvexPreview v;
    v.resize(600, 400);
    v.show();
    v.setReport(*r);
    QScrollBar* vertical = hijo<QScrollBar>(v, "scroll");
    QScrollBar* horizontal = hijo<QScrollBar>(v, "ScrollH");
    QWidget* hoja = hijo<QWidget>(v, "sPagina");
    ASSERT_FALSE(vertical->isHidden());
    ASSERT_FALSE(horizontal->isHidden());

    // Ranges in steps of 15 twips: (sheet - visible + 240) / 15.
    const int hojaAlto = hoja->height() * 15, hojaAncho = hoja->width() * 15;
    // The visible height excludes the 25 px toolbar (375 twips), while the width uses the whole
    // control. Each range adds 240 twips of slack, and the result is converted to pixels.
    EXPECT_EQ(vertical->maximum(), (hojaAlto - (400 * 15 - 375) + 240) / 15);
    EXPECT_EQ(horizontal->maximum(), (hojaAncho - 600 * 15 + 240) / 15);
    // An arrow moves the sheet 15 steps, 225 twips.
    EXPECT_EQ(vertical->singleStep(), 15);
    EXPECT_EQ(horizontal->singleStep(), 15);
    // One page step equals the control's size in pixels.
    EXPECT_EQ(vertical->pageStep(), 400);
    EXPECT_EQ(horizontal->pageStep(), 600);
    // Bars along the right and bottom edges, each short of the other.
    EXPECT_EQ(vertical->geometry(), QRect(600 - 16, 25, 16, 400 - 25 - 16));
    EXPECT_EQ(horizontal->geometry(), QRect(0, 400 - 16, 600 - 16, 16));

    // The bar values shift the sheet in pixels, so values (30, 100) put it at (-30, 25 - 100) =
    // (-30, -75).
    vertical->setValue(100);
    horizontal->setValue(30);
    EXPECT_EQ(hoja->pos(), QPoint(-30, 25 - 100));
    // One step down and one step left move the sheet 15 px each way, to (-15, -90).
    vertical->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    horizontal->triggerAction(QAbstractSlider::SliderSingleStepSub);
    EXPECT_EQ(hoja->pos(), QPoint(-30 + 225 / 15, 25 - 100 - 225 / 15));
    vertical->setValue(100);
    horizontal->setValue(30);
    QWidget* pic = hijo<QWidget>(v, "pic");
    // The picture sits inside the sheet, shifted by the printer's left and top offsets converted
    // to pixels and rounded.
    EXPECT_EQ(pic->pos(), hoja->pos() + QPoint(int(std::lround(r->offsetIzquierdo() / 15)),
                                                int(std::lround(r->offsetSuperior() / 15))));
    // The shadow is a copy of the sheet's rectangle moved 4 px right and 4 px down.
    EXPECT_EQ(hijo<QWidget>(v, "sPaginaSombra")->geometry(),
              QRect(hoja->pos() + QPoint(4, 4), hoja->size()));

    // The margin rectangle on the picture, by the margins less the offsets.
    QWidget* margen = hijo<QWidget>(v, "sMargen");
    EXPECT_EQ(margen->parentWidget(), pic);
    EXPECT_TRUE(margen->isVisible());
    const double izq = r->margenIzq() - r->offsetIzquierdo(), sup = r->margenSup() - r->offsetSuperior();
    const double drch = r->margenDrch() - r->offsetDerecho(), inf = r->margenInf() - r->offsetInferior();
    EXPECT_NEAR(margen->x(), izq / 15, 1);
    EXPECT_NEAR(margen->y(), sup / 15, 1);
    EXPECT_NEAR(margen->width(), pic->width() - (izq + drch) / 15, 1);
    EXPECT_NEAR(margen->height(), pic->height() - (sup + inf) / 15, 1);

    // Small enough to fit: the bars go and their values return to 0.
    pulsa(v, "bZoomMenos", 9);
    EXPECT_TRUE(vertical->isHidden());
    EXPECT_TRUE(horizontal->isHidden());
    EXPECT_EQ(vertical->value(), 0);
    EXPECT_EQ(hoja->pos(), QPoint(0, 25));
}

// While the control is under 3000 twips in either dimension, resizing keeps the earlier layout.
// 199 px is 2985 twips; at 700x500 the layout follows the new size again.
TEST(Vista, ControlBajo3000TwipsConservaSuDisposicion)
{
    INFORME_O_SALE(r);
    paginasNumeradas(*r, 1);
    RolvexPreview v;
    v.resize(600, 400);
    v.show();
    v.setReport(*r);
    QWidget* herramientas = hijo<QWidget>(v, "fTools");
    QScrollBar* vertical = hijo<QScrollBar>(v, "scroll");
    const QRect antesHerramientas = herramientas->geometry(), antesBarra = vertical->geometry();
    // 199 px is 2985 twips.
    for (QSize s : {QSize(199, 400), QSize(600, 199), QSize(150, 150)}) {
        v.resize(s);
        EXPECT_EQ(herramientas->geometry(), antesHerramientas) << s.width() << "x" << s.height();
        EXPECT_EQ(vertical->geometry(), antesBarra) << s.width() << "x" << s.height();
    }
    v.resize(700, 500);
    EXPECT_EQ(herramientas->width(), 700);
    EXPECT_EQ(vertical->x(), 700 - 16);
}

TEST(Imprimir, CopiasQueNoSonUnNumero)
{
    INFORME_O_SALE(r);
    paginasNumeradas(*r, 2);
    r->nCopias(3);
    // Message boxes are recorded instead of being shown, so each rejected value can be checked.
    plataforma::InteraccionGuionadaTemporal guion;
    fImprimir f;
    // The second argument is the current page, which the "current page" option offers.
    f.estableceImpresora(*r, 2);
    EXPECT_EQ(f.windowTitle(), QStringLiteral("Imprimir"));
    EXPECT_EQ(texto(f, "eImpresora"), QStringLiteral(" Impresora: ") + r->nombreImpresora());
    QLineEdit* copias = hijo<QLineEdit>(f, "tNCopias");
    EXPECT_EQ(copias->text(), QStringLiteral("3"));
    EXPECT_TRUE(hijo<QRadioButton>(f, "oTodo")->isChecked());
    f.show();
    // Each value is rejected with exactly one warning. The field is reset to "1" and the dialog
    // stays open.
    for (const char* mal : {"abc", "", "0", "70000", "2x"}) {
        // Clears the record so that each value is checked against its own message only.
        guion->olvida();
        copias->setText(QLatin1String(mal));
        hijo<QPushButton>(f, "bAceptar")->click();
        ASSERT_EQ(guion->registros().size(), 1u) << mal;
        const auto& m = guion->registros().front();
        EXPECT_EQ(m.texto, QStringLiteral("El Nº de copias no es un valor correcto."));
        EXPECT_EQ(m.titulo, QStringLiteral("Rolvex v9.1.0"));
        EXPECT_EQ(m.icono, plataforma::Icono::Exclamacion);
        EXPECT_EQ(copias->text(), QStringLiteral("1")) << mal;
        EXPECT_TRUE(f.isVisible()) << mal;
    }
}

// The range is empty for all pages, the current page number for the current-page option, and the
// typed text unchanged for the range option.
TEST(Imprimir, IntervaloSegunLaOpcion)
{
    INFORME_O_SALE(r);
    paginasNumeradas(*r, 5);
    fImprimir f;
    f.estableceImpresora(*r, 4);
    EXPECT_EQ(f.intervaloElegido(), QString());
    hijo<QRadioButton>(f, "oPaginaActual")->setChecked(true);
    EXPECT_EQ(f.intervaloElegido(), QStringLiteral("4"));
    hijo<QRadioButton>(f, "oIntervalo")->setChecked(true);
    hijo<QLineEdit>(f, "tIntervalo")->setText(QStringLiteral("1,3,5-14,20"));
    EXPECT_EQ(f.intervaloElegido(), QStringLiteral("1,3,5-14,20"));
}

// Printing goes from the view's print button through the dialog to the PDF queue. The test is
// skipped when neither a "PDF" printer nor the test services are available.
TEST(Imprimir, DesdeLaVistaALaColaPdf)
{
    INFORME_O_SALE(r);
    if (!dIdoriv::impresoras().contains(QStringLiteral("PDF")) && !prueba::serviciosActivos())
        GTEST_SKIP() << "sin la cola PDF";
    paginasNumeradas(*r, 5);
    plataforma::InteraccionGuionadaTemporal guion;
    RolvexPreview v;
    v.resize(700, 500);
    v.setReport(*r);
    // Three forward steps from page 1 leave page 4 current, which the current-page case prints.
    pulsa(v, "bPaginaDelante", 3);
    ASSERT_EQ(v.nPaginaActual(), 4);

    struct Caso {
        const char* opcion;
        const char* intervalo;
        const char* copias;
        std::vector<int> hojas;  // the page on each sheet, in order
    };
    // A range past the last page, such as 20 of 5, is dropped. Two copies of "2-3" come out as
    // whole sets, giving 2, 3, 2, 3.
    const Caso casos[] = {
        {"oPaginaActual", "", "1", {4}},
        {"oIntervalo", "1,3-4,20", "1", {1, 3, 4}},
        {"oIntervalo", "2-3", "2", {2, 3, 2, 3}},
        {"oTodo", "", "1", {1, 2, 3, 4, 5}},
    };
    std::vector<QString> titulos;
    for (const Caso& c : casos) {
        // Each job gets a unique document name, so esperaTrabajo can find its own PDF.
        titulos.push_back(prueba::tituloUnico("dialogo"));
        r->nombreDocumento(titulos.back());
        bool abierto = false;
        // Scheduled before the click because the print button opens the modal dialog and blocks
        // until it is accepted.
        cuandoSeAbra([&](QWidget& d) {
            abierto = d.objectName() == QLatin1String("fImprimir");
            hijo<QRadioButton>(d, c.opcion)->setChecked(true);
            hijo<QLineEdit>(d, "tIntervalo")->setText(QLatin1String(c.intervalo));
            hijo<QLineEdit>(d, "tNCopias")->setText(QLatin1String(c.copias));
            hijo<QPushButton>(d, "bAceptar")->click();
        });
        pulsa(v, "bImprimir");
        EXPECT_TRUE(abierto);
    }
    // Every case was valid, so no message box was raised.
    EXPECT_TRUE(guion->registros().empty());
    for (size_t i = 0; i < titulos.size(); ++i) {
        const QString fichero = prueba::esperaTrabajo(titulos[i]);
        ASSERT_FALSE(fichero.isEmpty()) << "no llegó el trabajo " << titulos[i].toStdString();
        std::vector<int> hojas;
        // Each sheet's text is mapped back to its page number by counting the words of its first
        // line.
        for (const QString& h : prueba::textosPdf(fichero))
            hojas.push_back(paginaDeLaHoja(h));
        EXPECT_EQ(hojas, casos[i].hojas) << casos[i].opcion << " " << casos[i].intervalo;
        QFile::remove(fichero);
    }
}

TEST(Imprimir, CancelarNoImprime)
{
    INFORME_O_SALE(r);
    paginasNumeradas(*r, 1);
    const QString titulo = prueba::tituloUnico("cancelado");
    r->nombreDocumento(titulo);
    fImprimir f;
    f.estableceImpresora(*r, 1);
    cuandoSeAbra([](QWidget& d) { hijo<QPushButton>(d, "bCancelar")->click(); });
    EXPECT_EQ(f.exec(), QDialog::Rejected);
    // The wait gives the spooler time to produce a file had the job been sent; no PDF with this
    // name may appear.
    QThread::msleep(1500);
    EXPECT_TRUE(QDir(prueba::carpetaPdf()).entryList({titulo + QStringLiteral("*")}).isEmpty());
}

// Escape closes the list without selecting, so the caller's left margin stays. Return selects the
// last printer, and selecting reapplies that printer's defaults, making the left margin equal its
// offset.
TEST(Impresoras, EnterAceptaYEscapeDejaLaImpresora)
{
    INFORME_O_SALE(r);
    const QStringList lista = dIdoriv::impresoras();
    ASSERT_FALSE(lista.isEmpty());
    // A margin of the caller's shows whether the printer was selected again
    // (selecting re-applies the defaults, margins included).
    const float propio = r->convierte("33mm");
    r->margenIzq(propio);

    cuandoSeAbra([&](QWidget& d) {
        EXPECT_EQ(d.windowTitle(), QStringLiteral("Impresoras instaladas"));
        auto* l = hijo<QListWidget>(d, "lImpresoras");
        EXPECT_EQ(l->count(), lista.size());
        // The list opens on the report's current printer.
        EXPECT_EQ(l->currentRow(), r->impresora());
        QTest::keyClick(l, Qt::Key_Escape);
    });
    EXPECT_FALSE(r->seleccionaImpresora());
    EXPECT_EQ(r->margenIzq(), propio);

    cuandoSeAbra([&](QWidget& d) {
        auto* l = hijo<QListWidget>(d, "lImpresoras");
        l->setCurrentRow(int(lista.size()) - 1);
        QTest::keyClick(l, Qt::Key_Return);
    });
    EXPECT_TRUE(r->seleccionaImpresora());
    EXPECT_EQ(r->impresora(), lista.size() - 1);
    EXPECT_EQ(r->nombreImpresora(), lista.last());
    EXPECT_EQ(r->margenIzq(), r->offsetIzquierdo());
}

// Accepting with nothing selected shows a message with no icon and keeps the dialog open. Filling
// the list with no printers shows a message and closes the dialog; in neither case is a selection
// made.
TEST(Impresoras, SinSeleccionOSinImpresoras)
{
    INFORME_O_SALE(r);
    plataforma::InteraccionGuionadaTemporal guion;
    fImpresoras f;
    f.setRolvex(*r);
    f.show();
    auto* l = hijo<QListWidget>(f, "lImpresoras");
    l->setCurrentRow(-1);
    l->clearSelection();
    hijo<QPushButton>(f, "bAceptar")->click();
    ASSERT_EQ(guion->registros().size(), 1u);
    EXPECT_EQ(guion->registros()[0].texto, QStringLiteral("Seleccione una impresora de la lista"));
    EXPECT_EQ(guion->registros()[0].icono, plataforma::Icono::Ninguno);
    EXPECT_FALSE(f.seleccionHecha());
    EXPECT_TRUE(f.isVisible());

    guion->olvida();
    f.rellenaImpresoras(QStringList());
    ASSERT_EQ(guion->registros().size(), 1u);
    EXPECT_EQ(guion->registros()[0].texto, QStringLiteral("No se encontró ninguna impresora."));
    EXPECT_FALSE(f.isVisible());
    EXPECT_FALSE(f.seleccionHecha());
}

// The About dialog opens from the view's button and closes with bCerrar, which lets the click
// return. Its file label must start with the library's file name.
TEST(AcercaDe, VersionYTextos)
{
    RolvexPreview v;
    bool visto = false;
    cuandoSeAbra([&](QWidget& d) {
        visto = true;
        EXPECT_EQ(d.windowTitle(), QStringLiteral("Acerca de ..."));
        EXPECT_EQ(texto(d, "eVersion"), QStringLiteral("v9.1.0"));
        EXPECT_EQ(texto(d, "eDescripcion"), QStringLiteral("Librería para impresión y vista previa."));
        EXPECT_TRUE(texto(d, "eFichero").startsWith(QStringLiteral("librolvex.so")));
        EXPECT_FALSE(hijo<QLabel>(d, "Image1")->pixmap().isNull());
        hijo<QPushButton>(d, "bCerrar")->click();
    });
    pulsa(v, "bAcercaDe");
    EXPECT_TRUE(visto);

    // The print-progress form is checked only for its title and caption.
    fForm impresion;
    EXPECT_EQ(impresion.windowTitle(), QStringLiteral("Impresión"));
    EXPECT_EQ(texto(impresion, "Label1"), QStringLiteral("Imprimiendo..."));
}
