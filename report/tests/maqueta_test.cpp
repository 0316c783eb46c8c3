// Layout rules, on the real printer's metrics and real fonts.
#include "comun.h"

#include <plataforma/error.h>

using namespace rolvex;

namespace {

// Returns the last object of section s. Positions passed to Item start at 1, as the cObjetos test
// below shows.
const cObjeto& ultimo(const dIdoriv& r, aTipoSeccion s = aSecReport)
{
    const cObjetos& c = *r.objetos(s);
    return c.Item(c.Count());
}

}  // namespace

TEST(Convierte, MilimetrosYTwips)
{
    INFORME_O_SALE(r);
    struct Caso {
        Longitud v;
        float twips;
    };
    // Converts to twips with mm × 1440 / 25.4, so 10mm gives 566.929. Bare numbers, in or out of
    // quotes, are already twips. A comma and a dot both work as the decimal mark.
    const Caso casos[] = {
        {"10mm", 566.929f}, {1440, 1440.0f}, {"1440", 1440.0f},
        {"2,5mm", 141.732f}, {"2.5mm", 141.732f}, {1440.5f, 1440.5f}, {"0mm", 0.0f},
    };
    for (const Caso& c : casos)
        EXPECT_NEAR(r->convierte(c.v), c.twips, 0.01) << c.v.aTexto().toStdString();
    // Common shapes are read without the general number parser: the value
    // must be exactly the one the general parser gives.
    for (const char* mm : {"25", "2,5", "0.1", ".5", "-3", "-0,25", " 12.75 ", "333.333333333333",
                           "1234567890123.45", "1e1", "+4", "1,000.5", "5.", "7,"}) {
        // Models the expected reading: a comma counts as the decimal mark only when there is no
        // dot. So "1,000.5" stays unparsable and must throw, while "7," becomes "7." and reads as
        // 7.
        QString n = QString::fromLatin1(mm).trimmed();
        if (!n.contains(QLatin1Char('.')))
            n.replace(QLatin1Char(','), QLatin1Char('.'));
        bool ok = false;
        const double esperado = n.toDouble(&ok);
        const Longitud v(QString::fromLatin1(mm) + QStringLiteral("mm"));
        if (!ok) {
            EXPECT_THROW(r->convierte(v), plataforma::Error) << mm;
            continue;
        }
        // Exact equality: the fast path must give the float of the double product, bit for bit.
        EXPECT_EQ(r->convierte(v), float(esperado * 1440.0 / 25.4)) << mm;
    }
    // "nan" and "inf" (found by fuzzing: "nan" gave a NaN length) are no number.
    for (const char* malo : {"abc", "xmm", "10 cm", "nan", "inf", "nanmm", "-infmm"}) {
        try {
            r->convierte(malo);
            ADD_FAILURE() << malo << " no dio error";
        } catch (const plataforma::Error& e) {
            // Every malformed length fails with the same error number, tiposNoCoinciden.
            EXPECT_EQ(e.numero(), plataforma::errores::tiposNoCoinciden) << malo;
        }
    }
}

TEST(Creacion, ValoresInicialesYMedidasDeLaImpresora)
{
    INFORME_O_SALE(r);
    EXPECT_EQ(r->fuente(), QStringLiteral("Arial"));
    EXPECT_FLOAT_EQ(r->tamañoFuente(), 7.0f);
    EXPECT_EQ(r->anchoTabulacion(), 10);
    EXPECT_EQ(r->nCopias(), 1);
    EXPECT_EQ(r->orientacion(), 1);
    EXPECT_EQ(r->colorFondo(), colorBlanco);
    EXPECT_TRUE(r->fuenteTransparente());
    EXPECT_EQ(r->seccion(), aSecReport);
    EXPECT_EQ(r->paginas(), 1);
    // impresoras() maps the index returned by impresora() to a printer name. A new report selects
    // the system's default printer.
    EXPECT_EQ(dIdoriv::impresoras().value(r->impresora()), QPrinterInfo::defaultPrinterName());
    // Physical size, printable area and offsets agree, and the margins start
    // at the offsets.
    EXPECT_GT(r->anchoImpresora(), 8000.0f);
    // The default orientation, 1, gives a page taller than it is wide.
    EXPECT_GT(r->altoImpresora(), r->anchoImpresora());
    EXPECT_FLOAT_EQ(r->anchoPagina(), r->anchoImpresora());
    EXPECT_FLOAT_EQ(r->margenIzq(), r->offsetIzquierdo());
    EXPECT_FLOAT_EQ(r->margenDrch(), r->offsetDerecho());
    EXPECT_FLOAT_EQ(r->margenSup(), r->offsetSuperior());
    EXPECT_FLOAT_EQ(r->margenInf(), r->offsetInferior());
    EXPECT_GE(r->offsetDerecho(), 0.0f);
    EXPECT_GE(r->offsetInferior(), 0.0f);
}

TEST(Creacion, SinImpresoraLoDiceConElTituloDelProducto)
{
    // Only meaningful where no printer is installed; elsewhere the message
    // must not appear.
    plataforma::InteraccionGuionadaTemporal guion;
    // Building a report with no printer installed shows one message. Its title is "Rolvexv"
    // followed by versionRolvex(), and the report then has zero pages.
    dIdoriv r;
    if (QPrinterInfo::defaultPrinterName().isEmpty()) {
        ASSERT_EQ(guion->registros().size(), 1u);
        EXPECT_EQ(guion->registros()[0].texto, QStringLiteral("No se han encontrado impresoras instaladas."));
        EXPECT_EQ(guion->registros()[0].titulo, QStringLiteral("Rolvexv") + versionRolvex());
        EXPECT_EQ(r.paginas(), 0);
    } else {
        EXPECT_TRUE(guion->registros().empty());
    }
}

TEST(Creacion, ImpresoraYOrientacionReponenMargenesYFuentes)
{
    INFORME_O_SALE(r);
    const float izq = r->margenIzq();
    r->margenIzq(2000);
    r->margenSup(1500);
    r->fuente(QStringLiteral("Courier New"));
    r->tamañoFuente(12);
    r->colorFondo(rgb(200, 0, 0));
    // Selecting the current printer again puts the margins back to the offsets, and the font, size
    // and background back to their initial values.
    r->impresora(r->impresora());
    EXPECT_FLOAT_EQ(r->margenIzq(), izq);
    EXPECT_FLOAT_EQ(r->margenSup(), r->offsetSuperior());
    EXPECT_EQ(r->fuente(), QStringLiteral("Arial"));
    EXPECT_FLOAT_EQ(r->tamañoFuente(), 7.0f);
    EXPECT_EQ(r->colorFondo(), colorBlanco);

    const float ancho = r->anchoPagina(), alto = r->altoPagina();
    r->margenIzq(2000);
    // Orientation 2 swaps page width and height (to within 1 twip) and again puts the left margin
    // back to its offset.
    r->orientacion(2);
    EXPECT_EQ(r->orientacion(), 2);
    EXPECT_NEAR(r->anchoPagina(), alto, 1.0);
    EXPECT_NEAR(r->altoPagina(), ancho, 1.0);
    EXPECT_FLOAT_EQ(r->margenIzq(), r->offsetIzquierdo());
    // Printer indexes run from 0 to size − 1, so size itself is out of range and throws.
    EXPECT_THROW(r->impresora(int16_t(dIdoriv::impresoras().size())), plataforma::Error);
}

TEST(Margenes, AjustaSubeCadaMargenAlDesplazamientoDeSuLado)
{
    INFORME_O_SALE(r);
    // ajustaMargenes raises a margin below its side's offset up to that offset. A larger margin,
    // such as the 5000 at the bottom, is kept. The usable height then subtracts the top offset and
    // the 5000.
    r->margenIzq(-100);
    r->margenDrch(-100);
    r->margenSup(-100);
    r->margenInf(5000);
    r->ajustaMargenes();
    EXPECT_FLOAT_EQ(r->margenIzq(), r->offsetIzquierdo());
    EXPECT_FLOAT_EQ(r->margenDrch(), r->offsetDerecho());
    EXPECT_FLOAT_EQ(r->margenSup(), r->offsetSuperior());
    EXPECT_FLOAT_EQ(r->margenInf(), 5000.0f);
    EXPECT_FLOAT_EQ(r->altoUtil(), r->altoPagina() - r->offsetSuperior() - 5000.0f);
}

TEST(AddTexto, AnchoRecortadoAlMargenYNadaMasAllaDeEl)
{
    INFORME_O_SALE(r);
    r->margenIzq(1000);
    r->margenDrch(1000);
    // x is measured from the left margin. The usable width is therefore the page width minus both
    // margins, 2000 twips here.
    const float util = r->anchoPagina() - 2000;
    r->posX(3000);
    // The 100000-twip width is cut so the box ends at the usable width, and the cursor moves to
    // that end.
    r->addTexto(QStringLiteral("ancho de más"), aJusHIzq, 100000);
    const cObjeto& o = ultimo(*r);
    EXPECT_FLOAT_EQ(o.x(), 3000.0f);
    EXPECT_FLOAT_EQ(o.x() + o.ancho(), util);
    EXPECT_FLOAT_EQ(r->posX(), util);

    // At (or past) the usable width nothing is added and the cursor stays.
    const int32_t antes = r->objetos(aSecReport)->Count();
    // With the cursor already at the usable width, a default-width text adds nothing.
    r->addTexto(QStringLiteral("no cabe"));
    r->posX(util + 500);
    r->addTexto(QStringLiteral("tampoco"), aJusHIzq, 300);
    EXPECT_EQ(r->objetos(aSecReport)->Count(), antes);
    EXPECT_FLOAT_EQ(r->posX(), util + 500);

    // An empty width takes the rest of the line.
    r->saltaLinea();
    // A fixed 20mm box (about 1133.86 twips) comes first. The next text, with no width given,
    // fills the rest of the line.
    r->addTexto(QStringLiteral("a"), aJusHIzq, "20mm");
    r->addTexto(QStringLiteral("resto"));
    EXPECT_NEAR(ultimo(*r).ancho(), util - r->convierte("20mm"), 0.01);
}

TEST(AddTexto, CajaCopiaLosValoresDelInformeYLasFuentesPedidas)
{
    INFORME_O_SALE(r);
    r->borde(true);
    r->tipoBorde(3);
    r->colorLetra(rgb(1, 2, 3));
    r->colorFondo(rgb(4, 5, 6));
    r->colorBorde(rgb(7, 8, 9));
    r->tamañoBorde(2);
    r->estableceSeparacionTexto(10, 20, 30, 40);
    r->addTexto(QStringLiteral("caja"), aJusHCentro, 2000, QStringLiteral("Courier New"), 8.5f, true);
    const cObjeto& o = ultimo(*r);
    // Each new object gets its position as its key, "1", "2" and so on. It can be found both by
    // that key and by position.
    EXPECT_EQ(o.Key, QStringLiteral("1"));
    EXPECT_EQ(&r->objetos(aSecReport)->Item(QStringLiteral("1")), &o);
    // Plain text has an empty type. A text box gets "V" and a graphic gets "G". The graphic is
    // added even though its file does not exist.
    EXPECT_EQ(o.tipo(), QString());
    EXPECT_EQ(o.pagina(), 1);
    EXPECT_EQ(o.jusH(), aJusHCentro);
    EXPECT_EQ(o.fuente(), QStringLiteral("Courier New"));
    // 8.5 rounds half to even, which gives 8.
    EXPECT_EQ(o.tamañoFuente(), 8);  // whole points, half to even
    EXPECT_FLOAT_EQ(o.tamañoFuenteExacto(), 8.5f);  // what it is measured and drawn in
    EXPECT_TRUE(o.fuenteBold());
    EXPECT_TRUE(o.borde());
    EXPECT_EQ(o.tipoBorde(), 3);
    EXPECT_EQ(o.colorLetra(), rgb(1, 2, 3));
    EXPECT_EQ(o.colorFondo(), rgb(4, 5, 6));
    EXPECT_EQ(o.colorBorde(), rgb(7, 8, 9));
    EXPECT_FLOAT_EQ(o.tamañoBorde(), 2.0f);
    // estableceSeparacionTexto(arriba, abajo, izquierda, derecha)
    EXPECT_FLOAT_EQ(o.sepTop(), 10.0f);
    EXPECT_FLOAT_EQ(o.sepBottom(), 20.0f);
    EXPECT_FLOAT_EQ(o.sepLeft(), 30.0f);
    EXPECT_FLOAT_EQ(o.sepRight(), 40.0f);

    r->addCajaTexto("10mm", 500, QStringLiteral("Página %p"), aJusHIzq, "30mm", 300, true);
    EXPECT_EQ(ultimo(*r).tipo(), QStringLiteral("V"));
    // The x of "10mm" is stored in twips, 566.93.
    EXPECT_NEAR(ultimo(*r).x(), 566.93, 0.01);
    r->addGrafico(0, 0, QStringLiteral("/no/existe.png"), 100, 100);
    EXPECT_EQ(ultimo(*r).tipo(), QStringLiteral("G"));
    EXPECT_EQ(ultimo(*r).Key, QStringLiteral("3"));
}

TEST(AddTexto, CajasQueCrecenMidenSusLineasYLaLineaIgualaSusAltos)
{
    INFORME_O_SALE(r);
    // With puedecrecer on, a box's height becomes its number of lines × one line's height.
    r->puedecrecer(true);
    r->wordwrap(true);
    r->addTexto(QStringLiteral("corta"), aJusHIzq, 1500);
    const cObjeto& corta = ultimo(*r);
    const float h = corta.alto();
    EXPECT_GT(h, 100.0f);  // a 7-point line
    // "\r\n" and a lone "\r" both start a new paragraph, so this text takes three lines.
    r->addTexto(QStringLiteral("uno\r\ndos\rtres"), aJusHIzq, 1500);
    const cObjeto& parrafos = ultimo(*r);
    EXPECT_NEAR(parrafos.alto(), 3 * h, 0.01);
    r->addTexto(QStringLiteral("una frase bastante larga que no cabe en una sola línea de la caja"),
                aJusHIzq, 1500);
    const cObjeto& larga = ultimo(*r);
    const float lineas = larga.alto() / h;
    EXPECT_GE(lineas, 3.0f);
    // Wrapped text gives a height that is a whole number of lines.
    EXPECT_NEAR(lineas, std::round(lineas), 0.001);
    // A word wider than the box is cut into pieces, each on its own line.
    r->addTexto(QStringLiteral("Supercalifragilisticoespialidoso"), aJusHIzq, 600);
    EXPECT_GE(ultimo(*r).alto(), 2 * h);
    r->wordwrap(false);
    // Without wordwrap each paragraph stays on one line, however long, so two paragraphs give 2h.
    r->addTexto(QStringLiteral("sin ajuste: una frase larga larga larga\r\nsegundo párrafo"), aJusHIzq, 800);
    EXPECT_NEAR(ultimo(*r).alto(), 2 * h, 0.01);

    const float y0 = r->posy();
    // No line has been ended yet, so every body object is on this line. saltaLinea stretches them
    // all to the tallest box, moves posy down by that height and returns x to 0.
    r->saltaLinea();
    for (int32_t i = 1; i <= r->objetos(aSecReport)->Count(); ++i)
        EXPECT_FLOAT_EQ(r->objetos(aSecReport)->Item(i).alto(), larga.alto()) << i;
    EXPECT_FLOAT_EQ(r->posy(), y0 + larga.alto());
    EXPECT_FLOAT_EQ(r->posX(), 0.0f);
}

TEST(Paginas, ElLimiteDeLaPaginaUnoDescuentaLaCabeceraDelInforme)
{
    INFORME_O_SALE(r);
    r->seccion(asecCabezaInforme);
    r->altura(3000);
    r->seccion(aSecCabezaPagina);
    r->addTextoLn(QStringLiteral("cabecera"));
    r->seccion(aSecPiePagina);
    r->altura(500);
    r->seccion(aSecReport);
    // The report header is 3000 twips high and takes space on page 1 only. So page 2's body limit
    // lies 3000 twips below page 1's.
    const float limite1 = prueba::limiteCuerpo(*r);
    float limite2 = 0;
    // Lines are added until a third page starts. Page 2's limit is read once, as soon as page 2
    // begins.
    for (int i = 0; r->paginas() < 3; ++i) {
        r->addTextoLn(QStringLiteral("línea %1").arg(i));
        if (r->paginas() == 2 && limite2 == 0)
            limite2 = prueba::limiteCuerpo(*r);
    }
    EXPECT_NEAR(limite1 - limite2, -3000.0f, 0.01);
    // The last line of each page ends within one line of that page's limit.
    const cObjetos& c = *r->objetos(aSecReport);
    for (int16_t p : {1, 2}) {
        float fondo = 0, alto = 0;
        for (const cObjeto& o : c)
            if (o.pagina() == p) {
                // fondo is the lowest bottom edge on page p. alto is the height of the last object
                // on that page, used as one line's height.
                fondo = std::max(fondo, o.Y() + o.alto());
                alto = o.alto();
            }
        const float lim = p == 1 ? limite1 : limite2;
        EXPECT_LE(fondo, lim) << p;
        EXPECT_GT(fondo, lim - alto) << p;
    }
    // The page header took the height of its line.
    EXPECT_GT(r->objetos(aSecCabezaPagina)->altura(), 100.0f);
}

TEST(Paginas, LineaQueNoCabePasaDePaginaYElGrupoConElla)
{
    INFORME_O_SALE(r);
    r->puedecrecer(true);
    r->wordwrap(true);
    // Fill until a couple of lines are left.
    while (r->posy() < prueba::limiteCuerpo(*r) - 600)
        r->addTextoLn(QStringLiteral("relleno"));
    r->grupo(true);
    const cObjetos& c = *r->objetos(aSecReport);
    r->addTextoLn(QStringLiteral("primera del grupo"));
    // The group's first line is the newest object, so its position is Count().
    const int32_t inicio = c.Count();
    const float separacion = 170;
    // The 170-twip gap inside the group must survive the move to the next page.
    r->posy(r->posy() + separacion);
    r->addTextoLn(QStringLiteral("segunda del grupo"));
    // A tall box that cannot fit: the group moves to page 2, keeping its
    // inner spacing, and the box follows it.
    QString largo;
    for (int i = 0; i < 40; ++i)
        largo += QStringLiteral("palabra ");
    // Forty words wrapped in 1200 twips are far taller than the space left, so the whole group
    // moves.
    r->addTextoLn(largo, aJusHIzq, 1200);
    r->grupo(false);
    EXPECT_EQ(r->paginas(), 2);
    const cObjeto& primera = c.Item(inicio);
    const cObjeto& segunda = c.Item(inicio + 1);
    const cObjeto& alta = c.Item(c.Count());
    EXPECT_EQ(primera.pagina(), 2);
    EXPECT_EQ(segunda.pagina(), 2);
    EXPECT_EQ(alta.pagina(), 2);
    // The moved group starts at the top of the page 2 body, Y 0. The line before the group stays
    // on page 1.
    EXPECT_FLOAT_EQ(primera.Y(), 0.0f);
    EXPECT_NEAR(segunda.Y() - primera.Y(), primera.alto() + separacion, 0.01);
    EXPECT_NEAR(alta.Y(), segunda.Y() + segunda.alto(), 0.01);
    EXPECT_GT(alta.alto(), 5 * primera.alto());
    EXPECT_EQ(c.Item(inicio - 1).pagina(), 1);
    EXPECT_FLOAT_EQ(r->posy(), alta.Y() + alta.alto());

    // Without a group only the line that does not fit moves.
    while (r->paginas() == 2)
        r->addTextoLn(QStringLiteral("relleno"));
    EXPECT_FLOAT_EQ(c.Item(c.Count()).Y(), 0.0f);
    EXPECT_EQ(c.Item(c.Count() - 1).pagina(), 2);
}

TEST(Paginas, NuevoGrupoSeColocaEnteroYSaltaSiNoCabe)
{
    INFORME_O_SALE(r);
    r->addTextoLn(QStringLiteral("antes"));
    const float y = r->posy();
    // nuevoGrupo makes the buffer section current. finGrupo places the buffered lines in the body
    // after "antes" and gives them the keys "2" to "4".
    r->nuevoGrupo(0);
    EXPECT_EQ(r->seccion(), aSecBuffer);
    r->addTextoLn(QStringLiteral("g1"));
    r->addTextoLn(QStringLiteral("g2"));
    r->addTextoLn(QStringLiteral("g3"));
    // The group's height is the buffer's cursor after its three lines.
    const float altoGrupo = r->objetos(aSecBuffer)->cursorY();
    r->finGrupo();
    EXPECT_EQ(r->seccion(), aSecReport);
    const cObjetos& c = *r->objetos(aSecReport);
    ASSERT_EQ(c.Count(), 4);
    EXPECT_EQ(c.Item(2).texto(), QStringLiteral("g1"));
    EXPECT_EQ(c.Item(QStringLiteral("4")).texto(), QStringLiteral("g3"));
    EXPECT_FLOAT_EQ(c.Item(2).Y(), y);
    EXPECT_FLOAT_EQ(r->posy(), y + altoGrupo);

    // A group that does not fit starts the next page, whole.
    while (r->posy() < prueba::limiteCuerpo(*r) - altoGrupo / 2)
        r->addTextoLn(QStringLiteral("relleno"));
    r->nuevoGrupo(0);
    r->addTextoLn(QStringLiteral("h1"));
    r->addTextoLn(QStringLiteral("h2"));
    r->addTextoLn(QStringLiteral("h3"));
    r->finGrupo();
    EXPECT_EQ(r->paginas(), 2);
    EXPECT_EQ(c.Item(c.Count() - 2).texto(), QStringLiteral("h1"));
    EXPECT_FLOAT_EQ(c.Item(c.Count() - 2).Y(), 0.0f);
    EXPECT_EQ(c.Item(c.Count() - 2).pagina(), 2);
    EXPECT_EQ(c.Item(c.Count()).pagina(), 2);
}

TEST(Paginas, ElPieDelInformeQueNoCabeCuentaUnaPaginaMas)
{
    INFORME_O_SALE(r);
    r->seccion(asecPieInforme);
    r->addTextoLn(QStringLiteral("total"));
    r->addTextoLn(QStringLiteral("firma"));
    const float pie = r->objetos(asecPieInforme)->altura();
    EXPECT_GT(pie, 200.0f);
    r->seccion(aSecReport);
    // Lines are added while the report footer would still fit below them. The last line leaves no
    // room for it, so the body stays on page 1 while the page count becomes 2.
    while (r->posy() + pie <= prueba::limiteCuerpo(*r))
        r->addTextoLn(QStringLiteral("línea"));
    EXPECT_EQ(r->objetos(aSecReport)->pagina(), 1);
    EXPECT_EQ(r->paginas(), 2);
    // A new page leaves room again.
    r->nuevaPagina();
    EXPECT_EQ(r->paginas(), 2);
}

TEST(Secciones, ValoresFueraDeRangoSoloSeGuardan)
{
    INFORME_O_SALE(r);
    r->posy(123);
    // A section number out of range is only stored. posy still reads and writes the body's cursor.
    r->seccion(9);
    EXPECT_EQ(r->seccion(), 9);
    EXPECT_FLOAT_EQ(r->posy(), 123.0f);  // still the body
    r->seccion(aSecCabezaPagina);
    // Each section keeps its own cursor, and the page header's starts at 0.
    EXPECT_FLOAT_EQ(r->posy(), 0.0f);
    r->altura("10mm");
    // altura applies to the current section and converts "10mm" to 566.93 twips.
    EXPECT_NEAR(r->objetos(aSecCabezaPagina)->altura(), 566.93, 0.01);
}

TEST(CObjetos, ClavesPosicionesYBorrado)
{
    cObjetos c;
    c.Add(QStringLiteral("a"), QStringLiteral("ka"));
    c.Add(QStringLiteral("b"));
    c.Add(QStringLiteral("c"), QStringLiteral("kc"));
    EXPECT_EQ(c.Count(), 3);
    EXPECT_EQ(c.Item(2).Key, QStringLiteral("b"));
    EXPECT_EQ(c[QStringLiteral("kc")].Key, QStringLiteral("c"));
    // A duplicate key throws and adds nothing, so the first "ka" stays in place.
    EXPECT_THROW(c.Add(QStringLiteral("d"), QStringLiteral("ka")), plataforma::Error);
    EXPECT_EQ(c.Count(), 3);
    EXPECT_EQ(c[QStringLiteral("ka")].Key, QStringLiteral("a"));
    // A position past Count(), or an unknown key, throws.
    EXPECT_THROW(c.Item(4), plataforma::Error);
    EXPECT_THROW(c.Item(QStringLiteral("zz")), plataforma::Error);
    // Removing by key moves later objects down one position.
    c.Remove(QStringLiteral("ka"));
    EXPECT_EQ(c.Item(1).Key, QStringLiteral("b"));
    EXPECT_THROW(c.Item(QStringLiteral("ka")), plataforma::Error);
    QStringList claves;
    for (const cObjeto& o : c)
        claves << o.Key;
    EXPECT_EQ(claves, (QStringList{QStringLiteral("b"), QStringLiteral("c")}));
    c.nObjetos(7);
    c.cursorY(10);
    c.pagina(3);
    c.altura(50);
    // limpia empties the objects and resets nObjetos and cursorY. It keeps pagina and altura.
    c.limpia();
    EXPECT_EQ(c.Count(), 0);
    EXPECT_EQ(c.nObjetos(), 0);
    EXPECT_FLOAT_EQ(c.cursorY(), 0.0f);
    EXPECT_EQ(c.pagina(), 3);
    EXPECT_FLOAT_EQ(c.altura(), 50.0f);
}
