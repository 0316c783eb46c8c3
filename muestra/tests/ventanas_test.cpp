// The customers window driven on a SQLite database prepared by the program's
// own --prepara-datos code, with real widgets on the offscreen platform.
#include "comun.h"
#include "pruebaConexion.h"

#include "datosMuestra.h"
#include "fClientes.h"
#include "fVistaPrevia.h"

#include <controles/datos.h>
#include <controles/rejilla.h>
#include <plataforma/interaccion.h>

#include <QCheckBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QPushButton>
#include <QSet>

namespace {

using plataforma::Variant;

class Muestra : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        ajustaSqlite(c, dir, QStringLiteral("muestra.db"));
        c.conecta(true);
        ASSERT_TRUE(c.conexionAbierta()) << c.mensajeErrorConexion().toStdString();
        preparaDatos(c);
    }
    template <class T>
    T* hijo(QWidget& w, const char* nombre)
    {
        T* h = w.findChild<T*>(QString::fromLatin1(nombre));
        EXPECT_NE(h, nullptr) << nombre;
        return h;
    }
    QSet<QString> nombresDeProvincia(int32_t cod)
    {
        QSet<QString> s;
        auto r = c.con().Execute(QStringLiteral("SELECT Nombre FROM tClientes WHERE codProvincia=") +
                                 QString::number(cod));
        for (; !r->Eof(); r->MoveNext())
            s << r->Fields().Item(0).Value().aTexto();
        return s;
    }
    QSet<QString> nombresDeRejilla(controles::Rejilla& g)
    {
        QSet<QString> s;
        for (int f = 1; f < g.Rows(); ++f)
            s << g.TextMatrix(f, g.ColIndex(QStringLiteral("Nombre")));
        return s;
    }
    QTemporaryDir dir;
    aConexion c;
};

TEST_F(Muestra, PreparaDatosCreaLoQueFaltaYNoTocaLoQueHay)
{
    EXPECT_EQ(c.nRegistros(QStringLiteral("tProvincias"), QString()), 8);
    EXPECT_EQ(c.nRegistros(QStringLiteral("tClientes"), QString()), 48);
    EXPECT_TRUE(c.existeTabla(QStringLiteral("tConexiones")));
    // The photos are pictures Qt reads back (five of each province's six).
    auto r = c.con().Execute(QStringLiteral("SELECT Foto FROM tClientes ORDER BY codCliente"));
    int fotos = 0;
    for (; !r->Eof(); r->MoveNext()) {
        const Variant v = r->Fields().Item(0).Value();
        if (v.esNull())
            continue;
        QImage img;
        EXPECT_TRUE(img.loadFromData(v.aBytes(), "PNG"));
        EXPECT_EQ(img.size(), QSize(96, 96));
        ++fotos;
    }
    EXPECT_EQ(fotos, 40);

    // A second run, on data a user has changed: nothing is created or added,
    // the change stays.
    c.executeNR(QStringLiteral("UPDATE tClientes SET Nombre='Cambiado' WHERE codCliente=1"));
    const ResultadoPreparacion otra = preparaDatos(c);
    EXPECT_TRUE(otra.creadas.isEmpty());
    EXPECT_EQ(otra.provincias, 0);
    EXPECT_EQ(otra.clientes, 0);
    EXPECT_EQ(c.nRegistros(QStringLiteral("tClientes"), QString()), 48);
    EXPECT_EQ(c.contenido(QStringLiteral("Nombre"), QStringLiteral("SELECT Nombre FROM tClientes WHERE codCliente=1"))
                  .aTexto(),
              QStringLiteral("Cambiado"));
}

TEST_F(Muestra, LaProvinciaEligeLosClientesYLaFilaLaFicha)
{
    fClientes w(c);
    ASSERT_TRUE(w.carga());
    auto* combo = hijo<controles::DataCombo>(w, "cProvincias");
    auto* rejilla = hijo<controles::Rejilla>(w, "grClientes");
    auto* nombre = hijo<QLineEdit>(w, "tNombre");
    ASSERT_TRUE(combo && rejilla && nombre);

    EXPECT_EQ(combo->count(), 8);
    EXPECT_EQ(combo->currentText(), QStringLiteral("Asturias"));   // the first, by name
    EXPECT_EQ(w.codProvincia(), 33);
    EXPECT_EQ(nombresDeRejilla(*rejilla), nombresDeProvincia(33));
    EXPECT_EQ(rejilla->Rows(), 7);
    // Customer 42 is no longer active: its row is grey, the others are not.
    const int baja = rejilla->FindRow(42), alta = rejilla->FindRow(41);
    ASSERT_GT(baja, 0);
    ASSERT_GT(alta, 0);
    EXPECT_EQ(rejilla->Cell(controles::celdaColorTexto, baja, 2).aEntero32(), controles::RGB(150, 150, 150));
    EXPECT_NE(rejilla->Cell(controles::celdaColorTexto, alta, 2).aEntero32(), controles::RGB(150, 150, 150));

    combo->setBoundText(QStringLiteral("28"));
    EXPECT_EQ(combo->currentText(), QStringLiteral("Madrid"));
    EXPECT_EQ(nombresDeRejilla(*rejilla), nombresDeProvincia(28));

    // The chosen row fills the form with its record, found by its code.
    rejilla->setIsSelected(3, true);
    const int32_t cod = rejilla->RowData(3).aEntero32();
    EXPECT_EQ(w.codCliente(), cod);
    EXPECT_EQ(nombre->text(), rejilla->TextMatrix(3, 1));
    EXPECT_EQ(hijo<controles::DataCombo>(w, "cCodProvincia")->BoundText(), QStringLiteral("28"));
    EXPECT_TRUE(w.resumen().contains(QStringLiteral("8 provincias; Madrid con 6 clientes"))) << w.resumen().toStdString();
}

TEST_F(Muestra, GuardarEscribeLaFichaEnElRegistro)
{
    plataforma::InteraccionGuionadaTemporal guion;
    fClientes w(c);
    ASSERT_TRUE(w.carga());
    auto* nombre = hijo<QLineEdit>(w, "tNombre");
    auto* ciudad = hijo<QLineEdit>(w, "tCiudad");
    auto* credito = hijo<QLineEdit>(w, "nCredito");
    auto* provincia = hijo<controles::DataCombo>(w, "cCodProvincia");
    auto* activo = hijo<QCheckBox>(w, "hActivo");
    auto* alta = hijo<QDateEdit>(w, "fAlta");
    auto* guardar = hijo<QPushButton>(w, "bGuardar");
    auto* rejilla = hijo<controles::Rejilla>(w, "grClientes");
    ASSERT_TRUE(nombre && ciudad && credito && provincia && activo && alta && guardar && rejilla);

    // A new customer of another province than the one shown.
    hijo<QPushButton>(w, "bNuevo")->click();
    EXPECT_EQ(w.codCliente(), 0);
    nombre->setText(QStringLiteral("Jardinería O'Neill, S.L."));
    ciudad->setText(QStringLiteral("Getxo"));
    provincia->setBoundText(QStringLiteral("48"));
    credito->setText(QStringLiteral("2500,75"));
    activo->setChecked(false);
    alta->setDate(QDate(2024, 2, 29));
    guardar->click();
    ASSERT_TRUE(guion->mensajes().empty()) << guion->mensajes().front().toStdString();
    EXPECT_EQ(w.codCliente(), 49);
    EXPECT_EQ(c.nRegistros(QStringLiteral("tClientes"), QString()), 49);
    auto r = c.con().Execute(QStringLiteral("SELECT * FROM tClientes WHERE codCliente=49"));
    ASSERT_FALSE(r->Eof());
    auto campo = [&](const char* n) { return r->Fields().Item(QString::fromLatin1(n)).Value(); };
    EXPECT_EQ(campo("Nombre").aTexto(), QStringLiteral("Jardinería O'Neill, S.L."));
    EXPECT_EQ(campo("Ciudad").aTexto(), QStringLiteral("Getxo"));
    EXPECT_TRUE(campo("Telefono").esNull());
    EXPECT_EQ(campo("codProvincia").aEntero32(), 48);
    EXPECT_EQ(campo("Credito").aEntero32(), 2500);
    EXPECT_FALSE(c.bolActivo(campo("Activo")));
    EXPECT_EQ(campo("Alta").aFecha().date(), QDate(2024, 2, 29));
    // The window moved to that province and chose the new row.
    EXPECT_EQ(w.codProvincia(), 48);
    ASSERT_EQ(rejilla->SelectedRows(), 1);
    EXPECT_EQ(rejilla->RowData(rejilla->SelectedRow(0)).aEntero32(), 49);

    // Changing it writes the same record again.
    ciudad->setText(QStringLiteral("Bilbao"));
    guardar->click();
    EXPECT_EQ(w.codCliente(), 49);
    EXPECT_EQ(c.nRegistros(QStringLiteral("tClientes"), QString()), 49);
    EXPECT_EQ(c.contenido(QStringLiteral("Ciudad"), QStringLiteral("SELECT Ciudad FROM tClientes WHERE codCliente=49"))
                  .aTexto(),
              QStringLiteral("Bilbao"));

    // What the form refuses is said and nothing is written.
    struct Caso { const char* nombre; const char* credito; const char* mensaje; };
    const Caso casos[] = {
        {"   ", "10", "Escriba el nombre del cliente"},
        {"Otro nombre", "mucho", "El crédito debe ser un número"},
    };
    for (const Caso& k : casos) {
        guion->olvida();
        nombre->setText(QString::fromUtf8(k.nombre));
        credito->setText(QString::fromUtf8(k.credito));
        guardar->click();
        ASSERT_EQ(guion->mensajes().size(), 1u) << k.credito;
        EXPECT_TRUE(guion->mensajes().front().contains(QString::fromUtf8(k.mensaje)))
            << guion->mensajes().front().toStdString();
        EXPECT_EQ(c.contenido(QStringLiteral("Nombre"), QStringLiteral("SELECT Nombre FROM tClientes WHERE codCliente=49"))
                      .aTexto(),
                  QStringLiteral("Jardinería O'Neill, S.L."));
        EXPECT_EQ(c.nRegistros(QStringLiteral("tClientes"), QString()), 49);
    }
}

TEST_F(Muestra, ImprimirAbreLaVistaPreviaDelListado)
{
    INFORME_O_SALE(sinUso);
    // Enough customers in one province for several pages.
    c.con().BeginTrans();
    for (int i = 0; i < 150; ++i)
        c.executeNR(QStringLiteral("INSERT INTO tClientes (codCliente, Nombre, Ciudad, codProvincia) VALUES (%1, "
                                   "'Cliente %1', 'Madrid', 28)")
                        .arg(1000 + i));
    c.con().CommitTrans();
    fClientes w(c);
    ASSERT_TRUE(w.carga());
    hijo<controles::DataCombo>(w, "cProvincias")->setBoundText(QStringLiteral("28"));
    hijo<QPushButton>(w, "bImprimir")->click();
    auto* vista = w.findChild<fVistaPrevia*>(QStringLiteral("fVistaPrevia"));
    ASSERT_NE(vista, nullptr);
    EXPECT_TRUE(vista->isVisible());
    EXPECT_EQ(vista->vista()->report(), &vista->informe());
    const int paginas = vista->informe().paginas();
    EXPECT_GE(paginas, 3);

    // The pages as printed: every customer listed once, and the page count
    // in the footer.
    const QString pdf = dir.filePath(QStringLiteral("listado.pdf"));
    ASSERT_TRUE(vista->informe().guardaPdf(pdf));
    EXPECT_EQ(prueba::paginasPdf(pdf), paginas);
    const QStringList textos = prueba::textosPdf(pdf);
    ASSERT_EQ(textos.size(), paginas);
    EXPECT_TRUE(textos.front().contains(QStringLiteral("Listado de clientes")));
    EXPECT_TRUE(textos.front().contains(QStringLiteral("Provincia: Madrid")));
    EXPECT_TRUE(textos.back().contains(QStringLiteral("Página %1 de %1").arg(paginas)));
    EXPECT_TRUE(textos.back().contains(QStringLiteral("Total de clientes: 156")));
    const QString todo = textos.join(QLatin1Char('\n'));
    EXPECT_EQ(todo.count(QStringLiteral("Cliente 1149")), 1);
}

}  // namespace
