// Drawing reads the report and changes nothing in it: previews at any zoom
// and PDF exports leave the document, and the zoom the preview geometry
// follows, as they were, and one drawing never shows in another. The
// library's log goes through the category vox9.informe.
#include "comun.h"

#include <QImage>
#include <QLoggingCategory>
#include <QPainter>
#include <QWidget>

using namespace rolvex;

namespace {

QString n(double v)
{
    return QString::number(v, 'g', 9);
}

// Everything a caller can read of a report, one line per value: the report's
// properties and every object of every section.
std::string estado(const dIdoriv& r)
{
    QStringList e;
    e << n(r.zoom()) << QString::number(r.paginas()) << QString::number(r.seccion())
      << QString::number(r.grupo()) << QString::number(r.matenerPieInformeAbajo())
      << QString::number(r.colorLetra()) << QString::number(r.colorFondo())
      << QString::number(r.colorBorde()) << QString::number(r.fuenteTransparente())
      << QString::number(r.wordwrap()) << QString::number(r.puedecrecer())
      << QString::number(r.fondoOpaco()) << QString::number(r.tipoBorde())
      << QString::number(r.fuenteBold()) << n(r.margenInf()) << n(r.margenSup())
      << n(r.margenIzq()) << n(r.margenDrch()) << QString::number(r.impresora())
      << QString::number(r.orientacion()) << n(r.offsetIzquierdo()) << n(r.offsetDerecho())
      << n(r.offsetSuperior()) << n(r.offsetInferior()) << n(r.posy()) << n(r.posX())
      << n(r.anchoImpresora()) << n(r.altoImpresora()) << QString::number(r.anchoTabulacion())
      << QString::number(r.pagina()) << QString::number(r.borde()) << n(r.tamañoFuente())
      << r.fuente() << n(r.tamañoBorde()) << QString::number(r.nCopias()) << n(r.anchoPagina())
      << n(r.altoPagina()) << r.nombreImpresora() << r.formulario() << r.nombreDocumento();
    for (int s = aSecReport; s <= asecPieInforme; ++s) {
        const cObjetos* c = r.objetos(aTipoSeccion(s));
        if (!c) {
            e << QStringLiteral("sección %1 sin usar").arg(s);
            continue;
        }
        e << QStringLiteral("sección %1: %2 %3 %4 %5 %6 %7")
                 .arg(s)
                 .arg(c->pagina())
                 .arg(c->nObjetos())
                 .arg(n(c->cursorX()), n(c->cursorY()), n(c->altura()))
                 .arg(c->Count());
        for (const cObjeto& o : *c)
            e << QStringList{o.Key, n(o.x()), n(o.Y()), n(o.ancho()), n(o.alto()), o.texto(),
                             o.grafico(), o.tipo(), QString::number(o.pagina()),
                             QString::number(o.jusH()), o.fuente(), n(o.tamañoFuenteExacto()),
                             QString::number(o.fuenteBold()), QString::number(o.colorLetra()),
                             QString::number(o.colorFondo()), QString::number(o.colorBorde()),
                             QString::number(o.borde()), QString::number(o.fondoOpaco()),
                             QString::number(o.wordwrap()), QString::number(o.puedecrecer()),
                             n(o.tamañoBorde()), QString::number(o.tipoBorde()), n(o.sepTop()),
                             n(o.sepBottom()), n(o.sepLeft()), n(o.sepRight())}
                     .join(QLatin1Char('|'));
    }
    return e.join(QLatin1Char('\n')).toStdString();
}

// Margins of 2 cm and 1.5 cm, three body pages (one growing, bordered,
// shaded box on each), a report header, and page numbers in a variable box
// of the footer.
void construye(dIdoriv& r)
{
    r.margenIzq(1134);
    r.margenDrch(850);
    r.margenSup(1134);
    r.margenInf(850);
    r.seccion(asecCabezaInforme);
    r.addTextoLn(QStringLiteral("Listado de prueba"), aJusHCentro);
    r.seccion(aSecPiePagina);
    r.altura(400);
    r.addCajaTexto(0, 0, QStringLiteral("Página %p de %P"), aJusHDrch, 6000, 300, true);
    r.seccion(aSecReport);
    r.puedecrecer(true);
    r.wordwrap(true);
    r.borde(true);
    r.tamañoBorde(2);
    for (int p = 1; p <= 3; ++p) {
        if (p > 1)
            r.nuevaPagina();
        r.colorFondo(rgb(200, 220, 255));
        r.addTextoLn(QStringLiteral("Caja %1 con un texto que ocupa más de una línea para que se "
                                    "parta en varias dentro de su ancho")
                         .arg(p),
                     aJusHIzq, QStringLiteral("40mm"));
        r.colorFondo(colorBlanco);
        r.addTextoLn(QStringLiteral("Línea %1").arg(p));
    }
}

QImage vista(dIdoriv& r, int16_t p, float zoom)
{
    QImage img;
    float zc = 0;
    r.muestraPagina(img, p, zc, zoom);
    return img;
}

// What posicionaMargen gives: the sheet's size and the margin rectangle on
// a picture of the size of `imagen`.
std::string geometria(const dIdoriv& r, const QImage& imagen)
{
    QWidget hoja, pic;
    QWidget margen(&pic);
    pic.resize(imagen.size());
    r.posicionaMargen(hoja, margen, pic);
    const QRect m = margen.geometry();
    return QStringLiteral("hoja %1x%2, márgenes %3,%4 %5x%6")
        .arg(hoja.width())
        .arg(hoja.height())
        .arg(m.x())
        .arg(m.y())
        .arg(m.width())
        .arg(m.height())
        .toStdString();
}

std::string recorte(const dIdoriv& r)
{
    QImage img(10, 10, QImage::Format_RGB32);
    QPainter p(&img);
    QFont f(QStringLiteral("Arial"));
    f.setPointSize(10);
    p.setFont(f);
    return r.recorta(QStringLiteral("abcdefghijklmnopqrstuvwxyz"), 1000, p).toStdString();
}

// The messages of the category vox9.informe while it lives.
class Captura {
public:
    struct Mensaje {
        QtMsgType tipo;
        QString texto;
    };
    Captura()
    {
        actual_ = this;
        anterior_ = qInstallMessageHandler(&Captura::recoge);
    }
    ~Captura()
    {
        qInstallMessageHandler(anterior_);
        actual_ = nullptr;
    }
    QList<Mensaje> mensajes;

private:
    static void recoge(QtMsgType tipo, const QMessageLogContext& c, const QString& texto)
    {
        if (actual_ && c.category && qstrcmp(c.category, "vox9.informe") == 0)
            actual_->mensajes << Mensaje{tipo, texto};
    }
    static inline Captura* actual_ = nullptr;
    QtMessageHandler anterior_ = nullptr;
};

}  // namespace

TEST(DibujoSinEstado, PrevisualizarYExportarNoCambianElInforme)
{
    INFORME_O_SALE(r);
    construye(*r);
    ASSERT_EQ(r->paginas(), 3);
    // Other pages at other zooms first; then the page the preview shows.
    vista(*r, 3, 1.7f);
    vista(*r, 1, 0.3f);
    const QImage antes = vista(*r, 2, 0.5f);
    const std::string geometriaAntes = geometria(*r, antes);
    const std::string recorteAntes = recorte(*r);
    const std::string estadoAntes = estado(*r);
    EXPECT_FLOAT_EQ(r->zoom(), 0.5f);

    // An export draws every page at zoom 1 ...
    QTemporaryDir dir;
    ASSERT_TRUE(r->guardaPdf(dir.filePath(QStringLiteral("a.pdf"))));
    ASSERT_TRUE(r->guardaPdf(dir.filePath(QStringLiteral("b.pdf")), QStringLiteral("3,1")));

    // ... and leaves the report, and the preview's geometry, as they were.
    EXPECT_EQ(estado(*r), estadoAntes);
    EXPECT_EQ(geometria(*r, antes), geometriaAntes);
    EXPECT_EQ(recorte(*r), recorteAntes);
    EXPECT_TRUE(vista(*r, 2, 0.5f) == antes);
}

TEST(DibujoSinEstado, DibujosIntercaladosComoSeparados)
{
    // One report drawn on several surfaces in turn, and one drawn once,
    // give the same pages.
    INFORME_O_SALE(usado);
    construye(*usado);
    auto nuevo = std::make_unique<dIdoriv>();
    construye(*nuevo);
    ASSERT_EQ(estado(*usado), estado(*nuevo));

    QTemporaryDir dir;
    const QString pdfUsado = dir.filePath(QStringLiteral("usado.pdf"));
    const QString pdfNuevo = dir.filePath(QStringLiteral("nuevo.pdf"));
    // Page 3 drawn twice on a painter of the caller, with a PDF export and
    // another page at another zoom between the two.
    QImage imagen(2000, 2000, QImage::Format_RGB32);
    imagen.fill(Qt::white);
    {
        QPainter enImagen(&imagen);
        float zc = 0;
        usado->muestraPagina(enImagen, 3, zc, 1.3f);
        ASSERT_TRUE(usado->guardaPdf(pdfUsado));
        vista(*usado, 2, 0.7f);
        usado->muestraPagina(enImagen, 3, zc, 1.3f);
    }
    ASSERT_TRUE(nuevo->guardaPdf(pdfNuevo));
    QImage soloImagen(2000, 2000, QImage::Format_RGB32);
    soloImagen.fill(Qt::white);
    {
        QPainter p(&soloImagen);
        float zc = 0;
        nuevo->muestraPagina(p, 3, zc, 1.3f);
        nuevo->muestraPagina(p, 3, zc, 1.3f);
    }
    EXPECT_TRUE(imagen == soloImagen);

    for (int p = 1; p <= 3; ++p) {
        const QImage a = prueba::rasterizaPagina(pdfUsado, p);
        ASSERT_FALSE(a.isNull()) << p;
        EXPECT_TRUE(a == prueba::rasterizaPagina(pdfNuevo, p)) << p;
    }
    for (int p = 1; p <= 3; ++p)
        EXPECT_TRUE(vista(*usado, int16_t(p), 0.5f) == vista(*nuevo, int16_t(p), 0.5f)) << p;
}

TEST(Mensajes, EnLaCategoriaVox9Informe)
{
    INFORME_O_SALE(r);
    r->addGrafico(0, 0, QStringLiteral("/no/existe/logo.png"), 1440, 1440);
    r->addGrafico(2000, 0, QStringLiteral("/no/existe/logo.png"), 1440, 1440);
    r->addTextoLn(QStringLiteral("Texto"));
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("a.pdf"));
    {
        // By default only warnings: the picture that could not be read,
        // once for the job however many boxes show it.
        Captura captura;
        ASSERT_TRUE(r->guardaPdf(pdf));
        ASSERT_EQ(captura.mensajes.size(), 1);
        EXPECT_EQ(captura.mensajes[0].tipo, QtWarningMsg);
        EXPECT_TRUE(captura.mensajes[0].texto.contains(QStringLiteral("/no/existe/logo.png")))
            << captura.mensajes[0].texto.toStdString();
    }
    {
        // An administrator switches the traces on.
        QLoggingCategory::setFilterRules(QStringLiteral("vox9.informe.debug=true"));
        Captura captura;
        const bool ok = r->guardaPdf(pdf);
        QLoggingCategory::setFilterRules(QString());
        ASSERT_TRUE(ok);
        bool traza = false;
        for (const auto& m : captura.mensajes)
            traza = traza || (m.tipo == QtDebugMsg && m.texto.contains(pdf));
        EXPECT_TRUE(traza);
    }
    {
        // A registration that cannot write the registry says which file.
        const QString bloqueo = dir.filePath(QStringLiteral("fichero"));
        QFile f(bloqueo);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.close();
        const QString registroComponentes = bloqueo + QStringLiteral("/componentes.ini");
        const QByteArray antes = qgetenv("VOX9_COMPONENTES");
        qputenv("VOX9_COMPONENTES", registroComponentes.toLocal8Bit());
        Captura captura;
        const plataforma::HResultado h = DllRegisterServer();
        antes.isEmpty() ? qunsetenv("VOX9_COMPONENTES") : qputenv("VOX9_COMPONENTES", antes);
        EXPECT_EQ(h, plataforma::E_FALLO);
        ASSERT_EQ(captura.mensajes.size(), 1);
        EXPECT_EQ(captura.mensajes[0].tipo, QtWarningMsg);
        EXPECT_TRUE(captura.mensajes[0].texto.contains(registroComponentes))
            << captura.mensajes[0].texto.toStdString();
    }
}
