// Results bound to combos, lists and grids, on a real SQLite file and real
// widgets (offscreen).
#include "pruebaConexion.h"

#include <controles/datos.h>
#include <controles/rejilla.h>
#include <plataforma/error.h>
#include <plataforma/interaccion.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QSpinBox>

namespace {

using plataforma::Variant;
using namespace controles;

// Each test gets its own SQLite file in a temporary folder, holding three clients. Client 2 has a
// null zone and baja 1; the others have baja 0.
class Enlaces : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        ajustaSqlite(c, dir);
        // conecta(true) is followed by an assertion, so a failed open stops the test with the
        // driver's message.
        c.conecta(true);
        ASSERT_TRUE(c.conexionAbierta()) << c.mensajeErrorConexion().toStdString();
        c.executeNR(QStringLiteral("CREATE TABLE tClientes (codCliente int PRIMARY KEY, codZona int,"
                                   " nombre varchar(50), ciudad varchar(30), baja smallint)"));
        c.executeNR(QStringLiteral("INSERT INTO tClientes VALUES (1,10,'Ana','Soria',0),(2,NULL,'Luis','León',1),"
                                   "(3,30,'Eva','Vigo',0)"));
    }
    // The optional clause goes between FROM and ORDER BY, and results are always ordered by code.
    QString sql(const QString& donde = {})
    {
        return QStringLiteral("SELECT codCliente, codZona, nombre, ciudad, baja FROM tClientes ") + donde +
               QStringLiteral(" ORDER BY codCliente");
    }
    // Members are built in the order they are declared and destroyed in reverse. The connection is
    // therefore gone before the temporary folder is removed.
    QTemporaryDir dir;
    aConexion c;
};

TEST_F(Enlaces, CargaComboRespetaLoPuestoEnDiseño)
{
    DataCombo combo, segundo;
    combo.setBoundColumn(QStringLiteral("nombre"));   // set at design time: kept
    // The call returns the number of rows loaded. The second combo is filled from the same rows.
    EXPECT_EQ(c.cargaCombo(sql(), QStringLiteral("codCliente"), QStringLiteral("nombre"), combo, &segundo,
                           true, false),
              3);
    // A bound column set before loading is kept even though codCliente was passed. The second
    // combo had none set, so it gets codCliente.
    EXPECT_EQ(combo.BoundColumn(), QStringLiteral("nombre"));
    EXPECT_EQ(combo.ListField(), QStringLiteral("nombre"));
    EXPECT_EQ(combo.BoundText(), QStringLiteral("Ana"));   // show-first, by the design-time column
    EXPECT_EQ(segundo.BoundColumn(), QStringLiteral("codCliente"));
    EXPECT_EQ(segundo.count(), 3);
    EXPECT_EQ(segundo.RowSource(), combo.RowSource());

    // An empty result: 0, and BoundText as it was.
    EXPECT_EQ(c.cargaCombo(sql(QStringLiteral("WHERE 1=0")), QStringLiteral("codCliente"),
                           QStringLiteral("nombre"), combo, nullptr, true, true),
              0);
    EXPECT_EQ(combo.count(), 0);
    EXPECT_EQ(combo.BoundText(), QStringLiteral("Ana"));

    // A statement that fails raises.
    EXPECT_THROW(c.cargaCombo(QStringLiteral("SELECT x FROM noHay"), QStringLiteral("a"), QStringLiteral("b"),
                              combo, nullptr, false, false),
                 plataforma::Error);
}

TEST_F(Enlaces, CargaComboRsMuestraElUnico)
{
    // Each case gives the WHERE clause, the show-first and only-one flags, and the expected count
    // and bound text.
    struct Caso { const char* donde; bool primero; bool siUnico; int32_t cuenta; const char* bound; };
    const Caso casos[] = {
        {"WHERE codCliente=3", false, true, 1, "3"},    // the only one
        {"WHERE codCliente<3", false, true, 2, ""},     // two: none
        {"WHERE codCliente<3", true, false, 2, "1"},    // show-first
        {"WHERE codCliente=3", false, false, 1, ""},
    };
    for (const auto& k : casos) {
        SCOPED_TRACE(k.donde);
        DataCombo combo;
        combo.setBoundColumn(QStringLiteral("codCliente"));
        combo.setListField(QStringLiteral("nombre"));
        combo.setRowMember(QStringLiteral("x"));
        auto rs = c.con().Execute(sql(QString::fromLatin1(k.donde)));
        // The recordset is moved away from its first record so that show-first has to go back to
        // it; without that flag, it starts on the first record.
        rs->MoveLast();   // show-first goes back to the first record
        if (!k.primero) rs->MoveFirst();
        // Tracing the cases: one row with only-one gives "3"; two rows with only-one give nothing;
        // show-first on two rows gives "1"; one row with neither flag gives nothing.
        EXPECT_EQ(c.cargaComboRs(rs, combo, k.primero, k.siUnico), k.cuenta);
        EXPECT_EQ(combo.BoundText(), QString::fromLatin1(k.bound));
        // The RowMember set above is cleared by the load.
        EXPECT_EQ(combo.RowMember(), QString());
        EXPECT_EQ(combo.count(), k.cuenta);
    }
}

TEST_F(Enlaces, CargaListaConCondicionYOrden)
{
    DataList lista;
    QStringList enviadas;
    // willExecute records every statement sent, so the SELECT that cargaLista builds can be
    // compared word for word.
    QObject::connect(&c.con(), &ado::Connection::willExecute, &c,
                     [&](const QString& s, int, int, int) { enviadas.append(s); });
    c.cargaLista(lista, QStringLiteral("tClientes"), QStringLiteral("codCliente"), QStringLiteral("nombre"),
                 QStringLiteral("baja=0"), QStringLiteral("nombre DESC"), true);
    ASSERT_FALSE(enviadas.isEmpty());
    // The condition and the order are added after WHERE and ORDER BY. baja=0 keeps Ana and Eva,
    // and descending order puts Eva (code 3) first, which is the row shown.
    EXPECT_EQ(enviadas.last(), QStringLiteral("SELECT codCliente,nombre FROM tClientes WHERE baja=0 ORDER BY nombre DESC"));
    EXPECT_EQ(lista.model()->rowCount(), 2);
    EXPECT_EQ(lista.Text(), QStringLiteral("Eva"));
    EXPECT_EQ(lista.BoundText(), QStringLiteral("3"));

    c.cargaLista(lista, QStringLiteral("tClientes"), QStringLiteral("codCliente"), QStringLiteral("nombre"), {}, {},
                 false);
    // Empty condition and order leave out both clauses.
    EXPECT_EQ(enviadas.last(), QStringLiteral("SELECT codCliente,nombre FROM tClientes"));
    EXPECT_EQ(lista.model()->rowCount(), 3);
}

TEST_F(Enlaces, CargaGridConVariasColumnas)
{
    Rejilla g;
    // Two description columns plus column 0 make 3 columns. The header plus 3 data rows make 4
    // rows. Each data row has "-1" in column 0 and its code as row data.
    EXPECT_EQ(c.cargaGrid(g, sql(), QStringLiteral("codCliente"), QStringLiteral("nombre,ciudad"), true, false), 3);
    EXPECT_EQ(g.Cols(), 3);
    EXPECT_EQ(g.ColKey(1), QStringLiteral("nombre"));
    EXPECT_EQ(g.ColKey(2), QStringLiteral("ciudad"));
    ASSERT_EQ(g.Rows(), 4);
    EXPECT_EQ(g.TextMatrix(2, 1), QStringLiteral("Luis"));
    EXPECT_EQ(g.TextMatrix(2, 2), QStringLiteral("León"));
    for (int f = 1; f <= 3; ++f) {
        EXPECT_EQ(g.TextMatrix(f, 0), QStringLiteral("-1"));
        EXPECT_EQ(g.RowData(f), Variant(int32_t(f)));
        EXPECT_EQ(g.Cell(celdaDatos, f, 0), Variant(int32_t(f)));
    }

    // Without header nor mark; two code columns, a null one skipped.
    Rejilla s;
    // The grid is given two columns and a key on column 1 beforehand, to check what a load keeps.
    s.setCols(2);
    s.setColKey(1, QStringLiteral("diseño"));
    EXPECT_EQ(c.cargaGrid(s, sql(), QStringLiteral("codCliente,codZona"), QStringLiteral("nombre"), false, true), 3);
    // One description column fits the two existing columns, so they and their key stay as they
    // are.
    EXPECT_EQ(s.Cols(), 2);   // one description column: design-time columns stay
    EXPECT_EQ(s.ColKey(1), QStringLiteral("diseño"));
    // There is no header, so the three data rows start at row 0.
    ASSERT_EQ(s.Rows(), 3);
    EXPECT_EQ(s.TextMatrix(0, 1), QStringLiteral("Ana"));
    EXPECT_EQ(s.TextMatrix(0, 0), QString());
    // The second code goes into column 1's cell data. Luis's null zone leaves that cell empty and
    // his row data empty too.
    EXPECT_EQ(s.Cell(celdaDatos, 0, 1), Variant(int32_t(10)));
    EXPECT_EQ(s.Cell(celdaDatos, 1, 0), Variant(int32_t(2)));
    EXPECT_TRUE(s.Cell(celdaDatos, 1, 1).esEmpty());
    EXPECT_TRUE(s.RowData(1).esEmpty());

    // One code column that is null: error 94.
    try {
        // With a single code column, Luis's null zone cannot be turned into an integer code and
        // raises usoNoValidoDeNull.
        c.cargaGrid(s, sql(), QStringLiteral("codZona"), QStringLiteral("nombre"), false, false);
        ADD_FAILURE() << "un código nulo no puede ser un entero";
    } catch (const plataforma::Error& e) {
        EXPECT_EQ(e.numero(), plataforma::errores::usoNoValidoDeNull);
    }

    EXPECT_EQ(c.cargaGrid(g, sql(QStringLiteral("WHERE 1=0")), QStringLiteral("codCliente"),
                          QStringLiteral("nombre,ciudad"), false, false),
              0);
    // An empty result leaves one row in the grid.
    EXPECT_EQ(g.Rows(), 1);
}

TEST_F(Enlaces, RellenaGridGuardaElSitio)
{
    // Codes 4 to 60 are added, giving 60 clients. baja is set on codes that are multiples of 7.
    for (int i = 4; i <= 60; ++i)
        c.executeNR(QStringLiteral("INSERT INTO tClientes VALUES (%1,NULL,'cliente %1','Lugo',%2)").arg(i).arg(i % 7 == 0));
    Rejilla g;
    g.setCols(2);
    g.setColKey(1, QStringLiteral("nombre"));
    // The grid is shown at a small size and events are processed, so it can actually scroll to top
    // row 30.
    g.resize(300, 150);
    g.show();
    QApplication::processEvents();
    const QString consulta = sql();
    c.rellenaGrid(g, consulta, QStringLiteral("nombre"), QStringLiteral("codCliente"), QStringLiteral("baja"));
    // The header plus 60 data rows make 61.
    ASSERT_EQ(g.Rows(), 61);
    g.setTopRow(30);
    ASSERT_EQ(g.TopRow(), 30);
    // Rows are selected by looking up their code, not by position.
    g.setIsSelected(g.FindRow(int32_t(5)), true);
    g.setIsSelected(g.FindRow(int32_t(40)), true);

    // Two rows go away before them: each selected code is found again.
    c.executeNR(QStringLiteral("DELETE FROM tClientes WHERE codCliente IN (1,2)"));
    c.rellenaGrid(g, consulta, QStringLiteral("nombre"), QStringLiteral("codCliente"), QStringLiteral("baja"));
    ASSERT_EQ(g.Rows(), 59);
    EXPECT_EQ(g.TopRow(), 30);
    ASSERT_EQ(g.SelectedRows(), 2);
    EXPECT_EQ(g.RowData(g.SelectedRow(0)), Variant(int32_t(5)));
    EXPECT_EQ(g.RowData(g.SelectedRow(1)), Variant(int32_t(40)));
    EXPECT_EQ(g.TextMatrix(g.FindRow(int32_t(40)), 1), QStringLiteral("cliente 40"));

    // Inactive rows are grey across the row; the others are not.
    const int gris = controles::RGB(150, 150, 150);
    const int baja = g.FindRow(int32_t(14));
    for (int col = 0; col < g.Cols(); ++col) EXPECT_EQ(g.Cell(celdaColorTexto, baja, col).aEntero32(), gris);
    EXPECT_NE(g.Cell(celdaColorTexto, g.FindRow(int32_t(15)), 1).aEntero32(), gris);

    // A top row past the new end is not restored; an empty result leaves the header.
    c.rellenaGrid(g, sql(QStringLiteral("WHERE codCliente < 10")), QStringLiteral("nombre"),
                  QStringLiteral("codCliente"), QString());
    EXPECT_EQ(g.Rows(), 8);
    EXPECT_LT(g.TopRow(), 30);
    c.rellenaGrid(g, sql(QStringLiteral("WHERE 1=0")), QStringLiteral("nombre"), QStringLiteral("codCliente"), {});
    EXPECT_EQ(g.Rows(), 1);
}

TEST_F(Enlaces, CargaRstCopiaPorNombre)
{
    // Both tables have the same columns. The source row carries 99 in codMarcaBD.
    c.executeNR(QStringLiteral("CREATE TABLE tOrigen (cod int, nombre varchar(20), activo tinyint, codMarcaBD int)"));
    c.executeNR(QStringLiteral("CREATE TABLE tDestino (cod int, nombre varchar(20), activo tinyint, codMarcaBD int)"));
    c.executeNR(QStringLiteral("INSERT INTO tOrigen VALUES (7,'siete',NULL,99)"));
    auto origen = c.con().Execute(QStringLiteral("SELECT * FROM tOrigen"));
    ado::Recordset destino;
    destino.setCursorLocation(ado::adUseClient);
    destino.Open(QStringLiteral("SELECT * FROM tDestino"), c.con(), ado::adOpenStatic, ado::adLockOptimistic);
    ASSERT_EQ(destino.Fields().Item(QStringLiteral("activo")).Type(), ado::adUnsignedTinyInt);
    destino.AddNew();
    // Copying by field name turns the null tinyint into 0 in the destination and leaves codMarcaBD
    // null there.
    c.cargaRst(destino, Variant(), *origen);
    destino.Update();
    auto leido = c.con().Execute(QStringLiteral("SELECT * FROM tDestino"));
    EXPECT_EQ((*leido)[QStringLiteral("cod")].Value(), Variant(int32_t(7)));
    EXPECT_EQ((*leido)[QStringLiteral("nombre")].Value().aTexto(), QStringLiteral("siete"));
    EXPECT_EQ((*leido)[QStringLiteral("activo")].Value().aEntero32(), 0);
    EXPECT_TRUE((*leido)[QStringLiteral("codMarcaBD")].Value().esNull());
}

TEST_F(Enlaces, ValoresYCampoTexto)
{
    // An empty text becomes null, while a single space and a zero are kept.
    EXPECT_TRUE(aConexion::valor(QString()).esNull());
    EXPECT_EQ(aConexion::valor(QStringLiteral(" ")), Variant(QStringLiteral(" ")));
    EXPECT_EQ(aConexion::valor(int32_t(0)), Variant(int32_t(0)));
    EXPECT_TRUE(aConexion::valorC(QString()).esNull());
    // valorC gives a currency value counted in ten-thousandths: 12.5 becomes 125000 and 3 becomes
    // 30000. Text that is not a number raises tiposNoCoinciden.
    const Variant m = aConexion::valorC(QStringLiteral("12.5"));
    EXPECT_EQ(m.tipo(), Variant::Tipo::Moneda);
    EXPECT_EQ(m.aMonedaDiezMilesimas(), 125000);
    EXPECT_EQ(aConexion::valorC(int32_t(3)).aMonedaDiezMilesimas(), 30000);
    try {
        aConexion::valorC(QStringLiteral("doce"));
        ADD_FAILURE();
    } catch (const plataforma::Error& e) {
        EXPECT_EQ(e.numero(), plataforma::errores::tiposNoCoinciden);
    }
    try {
        // campoTexto raises error 20000 with its own description.
        c.campoTexto(QStringLiteral("t"), QStringLiteral("c"));
        ADD_FAILURE();
    } catch (const plataforma::Error& e) {
        EXPECT_EQ(e.numero(), 20000);
        EXPECT_EQ(e.descripcion(), QStringLiteral("No se definió 'aConexion.campoTexto'"));
    }
}

// A form with one control of each kind written into tFichas; the record is
// read back after the caller's Update.
void pruebaGrabaDatos(aConexion& c, const QString& tabla)
{
    // The scripted interaction collects messages instead of showing them, so they can be counted
    // afterwards.
    plataforma::InteraccionGuionadaTemporal guion;
    c.executeNR(QStringLiteral("CREATE TABLE ") + tabla +
                QStringLiteral(" (cod int, nombre varchar(5), zona int, tipo varchar(2), cantidad int,"
                               " precio double precision, activo smallint, alta datetime, nivel int,"
                               " nota varchar(10), vacio varchar(10))"));
    QWidget form;
    // Each control is parented to the form, named, and given a tag when one is passed. As the
    // message checked below shows, the field name is the object name without its first letter.
    auto pon = [&](QWidget* w, const char* nombre, const char* tag) {
        w->setParent(&form);
        w->setObjectName(QString::fromLatin1(nombre));
        if (*tag) w->setProperty("tag", QString::fromLatin1(tag));
    };
    auto* tNombre = new QLineEdit(QStringLiteral("Fernández"));
    pon(tNombre, "tNombre", "T");
    auto* cZona = new DataCombo;
    pon(cZona, "cZona", "C");
    cZona->setBoundText(QStringLiteral("28"));
    auto* lTipo = new QComboBox;
    lTipo->addItems({QStringLiteral("Alta"), QStringLiteral("Baja"), QStringLiteral("Otra")});
    // Index 1 of the tagged list is written as "B".
    lTipo->setCurrentIndex(1);
    pon(lTipo, "lTipo", "LA;B;C#posiciones");
    // The spaces and the decimal comma are accepted, and the int field ends up holding -3.
    auto* nCantidad = new QLineEdit(QStringLiteral(" -2,5 "));
    pon(nCantidad, "nCantidad", "N");
    auto* rPrecio = new QLineEdit(QStringLiteral("1.25"));
    pon(rPrecio, "rPrecio", "R");
    auto* hActivo = new QCheckBox;
    hActivo->setChecked(true);
    pon(hActivo, "hActivo", "H");
    // February 29 checks that the date reaches the field whole.
    auto* fAlta = new QDateEdit(QDate(2024, 2, 29));
    pon(fAlta, "fAlta", "F");
    auto* dNivel = new QSpinBox;
    dNivel->setValue(4);
    pon(dNivel, "dNivel", "D");
    pon(new QLineEdit(QStringLiteral("no")), "xNota", "X");      // unknown letter: skipped
    pon(new QLineEdit(QStringLiteral("no")), "tSinEtiqueta", "");  // no tag: skipped
    // A text of blanks only is written as null.
    auto* tVacio = new QLineEdit(QStringLiteral("   "));
    pon(tVacio, "tVacio", "T");

    ado::Recordset r;
    r.setCursorLocation(ado::adUseClient);
    r.Open(QStringLiteral("SELECT * FROM ") + tabla, c.con(), ado::adOpenStatic, ado::adLockOptimistic);
    r.AddNew();
    // The code is set by hand. grabaDatos fills the rest of the new record, and the caller's
    // Update stores it.
    r.Fields().Item(QStringLiteral("cod")).setValue(int32_t(1));
    c.grabaDatos(&form, r);
    r.Update();
    EXPECT_TRUE(guion->mensajes().empty());

    auto l = c.con().Execute(QStringLiteral("SELECT * FROM ") + tabla);
    auto campo = [&](const char* n) { return (*l)[QString::fromLatin1(n)].Value(); };
    // "Fernández" is cut to the field's 5 characters.
    EXPECT_EQ(campo("nombre").aTexto(), QStringLiteral("Ferná"));   // cut to the field's size
    EXPECT_EQ(campo("zona").aEntero32(), 28);
    EXPECT_EQ(campo("tipo").aTexto(), QStringLiteral("B"));
    EXPECT_EQ(campo("cantidad").aEntero32(), -3);
    EXPECT_DOUBLE_EQ(campo("precio").aDoble(), 1.25);
    // bolv gives the value this engine stores for true, so the test does not depend on a literal.
    EXPECT_EQ(campo("activo").aEntero32(), c.bolv(true).aEntero32());
    EXPECT_EQ(campo("alta").aFecha().date(), QDate(2024, 2, 29));
    EXPECT_EQ(campo("nivel").aEntero32(), 4);
    EXPECT_TRUE(campo("nota").esNull());
    EXPECT_TRUE(campo("vacio").esNull());

    // Empty values write null; an unchecked box false. A control whose field
    // does not exist stops the loop with a message naming it; nothing is raised.
    cZona->setBoundText(QString());
    lTipo->setCurrentIndex(-1);
    nCantidad->clear();
    hActivo->setChecked(false);
    auto* tNoHay = new QLineEdit(QStringLiteral("x"));
    // tNoHay is the last child added, so every other control has been written by the time it stops
    // the loop.
    pon(tNoHay, "tNoHay", "T");
    ado::Recordset r2;
    r2.setCursorLocation(ado::adUseClient);
    r2.Open(QStringLiteral("SELECT * FROM ") + tabla, c.con(), ado::adOpenStatic, ado::adLockOptimistic);
    EXPECT_NO_THROW(c.grabaDatos(&form, r2));
    r2.Update();
    // Exactly one message is expected: the error names the missing field, and nothing is thrown.
    ASSERT_EQ(guion->mensajes().size(), 1u);
    const QString m = guion->mensajes().front();
    EXPECT_TRUE(m.startsWith(QStringLiteral("Error grabando datos:\r"))) << m.toStdString();
    EXPECT_TRUE(m.endsWith(QStringLiteral("\rCampo: NoHay"))) << m.toStdString();
    auto l2 = c.con().Execute(QStringLiteral("SELECT * FROM ") + tabla);
    EXPECT_TRUE((*l2)[QStringLiteral("zona")].Value().esNull());
    EXPECT_TRUE((*l2)[QStringLiteral("tipo")].Value().esNull());
    EXPECT_TRUE((*l2)[QStringLiteral("cantidad")].Value().esNull());
    EXPECT_EQ((*l2)[QStringLiteral("activo")].Value().aEntero32(), c.bolv(false).aEntero32());
}

TEST_F(Enlaces, GrabaDatosPorLaLetraDeCadaControl)
{
    // The fixture's SQLite file is used here.
    pruebaGrabaDatos(c, QStringLiteral("tFichas"));
}

// Runs the same form checks on a connection prepared by EXIGE_MARIADB_PROPIA instead of the SQLite
// fixture.
TEST(EnlacesMariaDB, GrabaDatosPorLaLetraDeCadaControl)
{
    aConexion c;
    EXIGE_MARIADB_PROPIA(c);
    c.conecta(true);
    ASSERT_TRUE(c.conexionAbierta()) << c.mensajeErrorConexion().toStdString();
    pruebaGrabaDatos(c, QStringLiteral("tFichas"));
}

}  // namespace
