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
#include <plataforma/texto1252.h>

#include <QCheckBox>
#include <QDateEdit>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSet>

namespace {

using plataforma::Variant;

// Each test gets a fresh SQLite file in a temporary folder, filled by preparaDatos, which is the
// code --prepara-datos runs.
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
        // EXPECT rather than ASSERT, so a missing widget returns null and the test continues;
        // callers check the pointers together before using them.
        EXPECT_NE(h, nullptr) << nombre;
        return h;
    }
    // The reference the grid is compared with: the customer names of one province, read straight
    // from the table. As sets, the comparison ignores order, and equal names count once.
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
        // Row 0 is the header, so counting starts at 1. The name column is found by its caption,
        // not by its position.
        for (int f = 1; f < g.Rows(); ++f)
            s << g.TextMatrix(f, g.ColIndex(QStringLiteral("Nombre")));
        return s;
    }
    QTemporaryDir dir;
    aConexion c;
};

TEST_F(Muestra, PreparaDatosCreaLoQueFaltaYNoTocaLoQueHay)
{
    // 8 provinces with 6 customers each give 48; five photos per province give the 40 below.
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
        // Loading with "PNG" fails for any other format, so this also checks the stored format.
        EXPECT_TRUE(img.loadFromData(v.aBytes(), "PNG"));
        EXPECT_EQ(img.size(), QSize(96, 96));
        ++fotos;
    }
    EXPECT_EQ(fotos, 40);

    // A second run, on data a user has changed: nothing is created or added,
    // the change stays.
    c.executeNR(QStringLiteral("UPDATE tClientes SET Nombre='Cambiado' WHERE codCliente=1"));
    // A second run that finds everything in place reports no tables created and zero rows added.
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

    // All 8 provinces are in the combo, and the one first by name, Asturias with code 33, is
    // selected on load.
    EXPECT_EQ(combo->count(), 8);
    EXPECT_EQ(combo->currentText(), QStringLiteral("Asturias"));   // the first, by name
    EXPECT_EQ(w.codProvincia(), 33);
    EXPECT_EQ(nombresDeRejilla(*rejilla), nombresDeProvincia(33));
    // 7 rows are the header plus Asturias' 6 customers.
    EXPECT_EQ(rejilla->Rows(), 7);
    // Customer 42 is no longer active: its row is grey, the others are not.
    const int baja = rejilla->FindRow(42), alta = rejilla->FindRow(41);
    ASSERT_GT(baja, 0);
    ASSERT_GT(alta, 0);
    // Column 2's text colour is the grey of inactive customers; any other colour marks an active
    // one.
    EXPECT_EQ(rejilla->Cell(controles::celdaColorTexto, baja, 2).aEntero32(), controles::RGB(150, 150, 150));
    EXPECT_NE(rejilla->Cell(controles::celdaColorTexto, alta, 2).aEntero32(), controles::RGB(150, 150, 150));

    // Choosing by bound code acts like a user's choice: the grid reloads with Madrid's customers.
    combo->setBoundText(QStringLiteral("28"));
    EXPECT_EQ(combo->currentText(), QStringLiteral("Madrid"));
    EXPECT_EQ(nombresDeRejilla(*rejilla), nombresDeProvincia(28));

    // The chosen row fills the form with its record, found by its code.
    rejilla->setIsSelected(3, true);
    // The row's data holds the customer code, which is what the form uses to find the record.
    const int32_t cod = rejilla->RowData(3).aEntero32();
    EXPECT_EQ(w.codCliente(), cod);
    EXPECT_EQ(nombre->text(), rejilla->TextMatrix(3, 1));
    EXPECT_EQ(hijo<controles::DataCombo>(w, "cCodProvincia")->BoundText(), QStringLiteral("28"));
    // resumen() holds the same text the program prints without windows.
    EXPECT_TRUE(w.resumen().contains(QStringLiteral("8 provincias; Madrid con 6 clientes"))) << w.resumen().toStdString();
}

TEST_F(Muestra, GuardarEscribeLaFichaEnElRegistro)
{
    // Messages are collected by the script instead of shown, so an empty list after a save means
    // nothing was refused.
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
    // A new customer has code 0 until it is saved.
    EXPECT_EQ(w.codCliente(), 0);
    nombre->setText(QStringLiteral("Jardinería O'Neill, S.L."));
    ciudad->setText(QStringLiteral("Getxo"));
    provincia->setBoundText(QStringLiteral("48"));
    credito->setText(QStringLiteral("2500,75"));
    activo->setChecked(false);
    // 29 February checks that the date survives the round trip through the database.
    alta->setDate(QDate(2024, 2, 29));
    guardar->click();
    // gtest evaluates the streamed message only when the assertion fails, so front() is never
    // called on an empty list.
    ASSERT_TRUE(guion->mensajes().empty()) << guion->mensajes().front().toStdString();
    // The new code is 49, one past the 48 prepared customers.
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
    // The code stays 49 and the count stays 49, so the second save updated the record instead of
    // adding one.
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
        // The list is cleared first, so each case counts only its own message.
        guion->olvida();
        nombre->setText(QString::fromUtf8(k.nombre));
        credito->setText(QString::fromUtf8(k.credito));
        guardar->click();
        ASSERT_EQ(guion->mensajes().size(), 1u) << k.credito;
        EXPECT_TRUE(guion->mensajes().front().contains(QString::fromUtf8(k.mensaje)))
            << guion->mensajes().front().toStdString();
        // The record still holds the name saved earlier; the refused save wrote nothing.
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
    // 150 rows, codes 1000 to 1149, in one transaction. With Madrid's 6 that makes the 156 in the
    // footer.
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
    // The PDF has as many pages as the report says, so saving adds or drops none.
    EXPECT_EQ(prueba::paginasPdf(pdf), paginas);
    const QStringList textos = prueba::textosPdf(pdf);
    ASSERT_EQ(textos.size(), paginas);
    EXPECT_TRUE(textos.front().contains(QStringLiteral("Listado de clientes")));
    EXPECT_TRUE(textos.front().contains(QStringLiteral("Provincia: Madrid")));
    EXPECT_TRUE(textos.back().contains(QStringLiteral("Página %1 de %1").arg(paginas)));
    EXPECT_TRUE(textos.back().contains(QStringLiteral("Total de clientes: 156")));
    const QString todo = textos.join(QLatin1Char('\n'));
    // Seen exactly once across the joined pages, the last inserted customer is neither repeated
    // nor lost at a page break.
    EXPECT_EQ(todo.count(QStringLiteral("Cliente 1149")), 1);
}

TEST_F(Muestra, LaFotoSaleDelCampoBinario)
{
    plataforma::InteraccionGuionadaTemporal guion;
    // Customer 1 has the photo the data were prepared with; customer 3 (the
    // third of its province) none; customer 2's bytes are no picture at all.
    c.executeNR(QStringLiteral("UPDATE tClientes SET Foto=X'6E6F20736F7920756E61206661746F' WHERE codCliente=2"));
    fClientes w(c);
    ASSERT_TRUE(w.carga());
    auto* rejilla = hijo<controles::Rejilla>(w, "grClientes");
    auto* foto = hijo<QLabel>(w, "imgFoto");
    ASSERT_TRUE(rejilla && foto);
    hijo<controles::DataCombo>(w, "cProvincias")->setBoundText(QStringLiteral("28"));
    // As the user picks a row: the one picked replaces the selection.
    auto elige = [&](int32_t cod) {
        guion->olvida();
        rejilla->clearSelection();
        rejilla->setIsSelected(rejilla->FindRow(cod), true);
        ASSERT_EQ(w.codCliente(), cod);
    };

    QImage esperada;
    // fotoCliente is given customer 1's current name, producing the picture the prepared photo is
    // compared with.
    ASSERT_TRUE(esperada.loadFromData(fotoCliente(c.contenido(QStringLiteral("Nombre"),
                                                                  QStringLiteral("SELECT Nombre FROM tClientes WHERE codCliente=1"))
                                                      .aTexto())));
    elige(1);
    const QImage vista = w.foto();
    ASSERT_EQ(vista.size(), QSize(96, 96));
    // Inside the disc and a corner outside it, as drawn.
    EXPECT_EQ(vista.pixelColor(48, 20).rgb(), esperada.pixelColor(48, 20).rgb());
    // The corner pixel is fully transparent: the disc is drawn on a clear background.
    EXPECT_EQ(qAlpha(vista.pixel(1, 1)), 0);
    // A good photo or a missing one leaves nothing in the log; bad bytes leave exactly one entry.
    EXPECT_TRUE(guion->registros().empty());

    elige(3);
    EXPECT_TRUE(w.foto().isNull());
    EXPECT_EQ(foto->text(), QStringLiteral("Sin foto"));
    EXPECT_TRUE(guion->registros().empty());

    // Bytes that are no picture: said once, and the record is shown all the same.
    elige(2);
    EXPECT_TRUE(w.foto().isNull());
    EXPECT_EQ(guion->registros().size(), 1u);
    EXPECT_EQ(hijo<QLineEdit>(w, "tNombre")->text(),
              c.contenido(QStringLiteral("Nombre"), QStringLiteral("SELECT Nombre FROM tClientes WHERE codCliente=2")).aTexto());
}

TEST_F(Muestra, ImportarCargaElFicheroDeAnchoFijo)
{
    plataforma::InteraccionGuionadaTemporal guion;
    fClientes w(c);
    ASSERT_TRUE(w.carga());
    // Fixed widths of 6, 40, 30, 15 and 2 characters make 93 per line. Text fields are padded on
    // the right and the province on the left, e.g. 201 becomes "201   ".
    auto linea = [](int cod, const QString& nombre, const QString& ciudad, const QString& tel, int prov) {
        return QString::number(cod).leftJustified(6) + nombre.leftJustified(40) + ciudad.leftJustified(30) +
               tel.leftJustified(15) + QString::number(prov).rightJustified(2);
    };
    const QString texto = linea(201, QStringLiteral("Cerrajería Núñez"), QStringLiteral("Avilés"),
                                QStringLiteral("985 111 222"), 33) +
                          QStringLiteral("\r\n") +
                          linea(202, QStringLiteral("Pinturas Ibáñez"), QStringLiteral("Gijón"), QString(), 33) +
                          QStringLiteral("\r\n");
    // A legacy export in Windows-1252, and the same in UTF-8.
    const QString f1252 = dir.filePath(QStringLiteral("clientes1252.txt"));
    QFile a(f1252);
    ASSERT_TRUE(a.open(QIODevice::WriteOnly));
    // Written in Windows-1252, each accented letter is a single byte.
    a.write(plataforma::aWindows1252(texto));
    a.close();

    EXPECT_TRUE(w.importa(f1252)) << (guion->mensajes().empty() ? std::string() : guion->mensajes().front().toStdString());
    EXPECT_EQ(c.contenido(QStringLiteral("Nombre"), QStringLiteral("SELECT Nombre FROM tClientes WHERE codCliente=201"))
                  .aTexto(),
              QStringLiteral("Cerrajería Núñez"));
    EXPECT_EQ(c.contenido(QStringLiteral("Ciudad"), QStringLiteral("SELECT Ciudad FROM tClientes WHERE codCliente=202"))
                  .aTexto(),
              QStringLiteral("Gijón"));
    EXPECT_TRUE(c.contenido(QStringLiteral("Telefono"), QStringLiteral("SELECT Telefono FROM tClientes WHERE codCliente=202"))
                    .esNull());
    // 50 is the 48 prepared customers plus the 2 imported ones.
    EXPECT_EQ(c.nRegistros(QStringLiteral("tClientes"), QString()), 50);
    // The grid shows them among Asturias' customers.
    auto* rejilla = hijo<controles::Rejilla>(w, "grClientes");
    // Both imports are from province 33, the one the window shows after loading, so they appear in
    // its grid.
    EXPECT_GT(rejilla->FindRow(201), 0);
    EXPECT_GT(rejilla->FindRow(202), 0);

    // The same codes again: the database refuses the first, the user is told,
    // nothing is added.
    guion->olvida();
    const QString futf8 = dir.filePath(QStringLiteral("clientes.txt"));
    QFile b(futf8);
    ASSERT_TRUE(b.open(QIODevice::WriteOnly));
    b.write(texto.toUtf8());
    b.close();
    // 201 already exists, so the import fails with one message and adds nothing, not even 202.
    EXPECT_FALSE(w.importa(futf8));
    EXPECT_EQ(guion->mensajes().size(), 1u);
    EXPECT_EQ(c.nRegistros(QStringLiteral("tClientes"), QString()), 50);

    // A file that is not there.
    guion->olvida();
    // A missing file gives one message and leaves the database as it was.
    EXPECT_FALSE(w.importa(dir.filePath(QStringLiteral("no-hay.txt"))));
    ASSERT_EQ(guion->mensajes().size(), 1u);
    EXPECT_TRUE(guion->mensajes().front().startsWith(QStringLiteral("No se puede leer el fichero")));
}

}  // namespace
