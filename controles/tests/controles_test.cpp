// The data-bound controls over real SQLite recordsets, on the offscreen
// platform.
#include <controles/datos.h>
#include <controles/rejilla.h>

#include <ado/connection.h>
#include <plataforma/error.h>

#include <gtest/gtest.h>

#include <QApplication>
#include <QTemporaryDir>

#include <functional>

using namespace controles;
using plataforma::Variant;

namespace {

// Each test gets a new SQLite file in its own temporary folder, holding three provinces.
class Controles : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        con.Open(QStringLiteral("Provider=SQLite;Data Source=") + dir.filePath(QStringLiteral("c.db")));
        con.Execute(QStringLiteral("CREATE TABLE tProvincias (codProvincia INTEGER PRIMARY KEY, nombre VARCHAR(40))"),
                    nullptr, ado::adExecuteNoRecords);
        // Sorted by nombre, these come back as Barcelona (8), Madrid (28), Valencia (46), which
        // are rows 0, 1 and 2 in every test.
        con.Execute(QStringLiteral("INSERT INTO tProvincias VALUES (28,'Madrid'),(8,'Barcelona'),(46,'Valencia')"),
                    nullptr, ado::adExecuteNoRecords);
        // Set after the setup statements run, so consulta returns client-side recordsets unless a
        // test changes the location.
        con.setCursorLocation(ado::adUseClient);
    }
    // `donde` goes before the ORDER BY, so filtered queries keep the same row order.
    std::shared_ptr<ado::Recordset> consulta(const QString& donde = {})
    {
        return con.Execute(QStringLiteral("SELECT codProvincia, nombre FROM tProvincias ") + donde
                           + QStringLiteral(" ORDER BY nombre"));
    }
    QTemporaryDir dir;
    ado::Connection con;
};

TEST_F(Controles, ElModeloLeeElRecordsetSinMoverSuPosicion)
{
    auto rs = consulta();
    // The model has to read all rows without leaving the recordset anywhere other than here.
    rs->MoveNext();   // on Madrid, the second row
    ModeloRecordset m;
    m.setRecordset(rs);
    ASSERT_EQ(m.rowCount(), 3);
    EXPECT_EQ(m.columnCount(), 2);
    EXPECT_EQ(m.columna(QStringLiteral("NOMBRE")), 1);
    EXPECT_EQ(m.data(m.index(2, 1)).toString(), QStringLiteral("Valencia"));
    // Row 0, column 0 is Barcelona's code, 8.
    EXPECT_EQ(m.valor(0, 0), Variant(int32_t(8)));
    EXPECT_EQ((*rs)[QStringLiteral("nombre")].Value().aTexto(), QStringLiteral("Madrid"));
    // At EOF it stays at EOF.
    rs->MoveLast();
    // The recordset is now past its last row; the model must still answer from the rows it read
    // before.
    rs->MoveNext();
    EXPECT_EQ(m.valor(1, 1).aTexto(), QStringLiteral("Madrid"));
    EXPECT_TRUE(rs->Eof());

    // A forward-only cursor is read once and set back on its first row.
    con.setCursorLocation(ado::adUseServer);
    // A server-side cursor reads forward only, so the model cannot move back on it freely.
    auto avance = consulta();
    m.setRecordset(avance);
    ASSERT_EQ(m.rowCount(), 3);
    EXPECT_EQ(m.valor(1, 1).aTexto(), QStringLiteral("Madrid"));
    ASSERT_FALSE(avance->Eof());
    // After reading every row, the forward-only recordset is left on its first row, Barcelona.
    EXPECT_EQ((*avance)[QStringLiteral("nombre")].Value().aTexto(), QStringLiteral("Barcelona"));
}

TEST_F(Controles, ComboLigado)
{
    DataCombo c;
    c.setBoundColumn(QStringLiteral("codProvincia"));
    c.setListField(QStringLiteral("nombre"));
    // No rows yet, so nothing can be selected; the value is kept and applied once setRowSource
    // supplies rows.
    c.setBoundText(QStringLiteral("46"));   // before there are rows: kept
    c.setRowSource(consulta());
    EXPECT_EQ(c.count(), 3);
    EXPECT_EQ(c.Text(), QStringLiteral("Valencia"));
    EXPECT_EQ(c.BoundText(), QStringLiteral("46"));

    // Index 1 in name order is Madrid, whose bound code is 28.
    c.setCurrentIndex(1);   // the user picks Madrid
    EXPECT_EQ(c.BoundText(), QStringLiteral("28"));

    // New rows without that value select nothing; BoundText stays until a row is chosen.
    c.setRowSource(consulta(QStringLiteral("WHERE codProvincia <> 28")));
    EXPECT_EQ(c.currentIndex(), -1);
    EXPECT_EQ(c.BoundText(), QStringLiteral("28"));
    // A query with no rows empties the list but keeps the last bound value.
    c.setRowSource(consulta(QStringLiteral("WHERE 1=0")));
    EXPECT_EQ(c.count(), 0);
    EXPECT_EQ(c.BoundText(), QStringLiteral("28"));
    // Reloading the full list selects Madrid again from the kept BoundText.
    c.setRowSource(consulta());
    EXPECT_EQ(c.Text(), QStringLiteral("Madrid"));

    // A value not in the list selects nothing.
    c.setBoundText(QStringLiteral("99"));
    EXPECT_EQ(c.currentIndex(), -1);
    EXPECT_EQ(c.BoundText(), QStringLiteral("99"));

    // Without a BoundColumn the shown field is the bound one.
    DataCombo s;
    s.setListField(QStringLiteral("nombre"));
    s.setRowSource(consulta());
    s.setBoundText(QStringLiteral("Barcelona"));
    EXPECT_EQ(s.currentIndex(), 0);
    EXPECT_EQ(s.BoundText(), QStringLiteral("Barcelona"));
}

TEST_F(Controles, ListaLigada)
{
    DataList l;
    l.setBoundColumn(QStringLiteral("codProvincia"));
    l.setListField(QStringLiteral("nombre"));
    l.setRowSource(consulta());
    l.setBoundText(QStringLiteral("8"));
    EXPECT_EQ(l.Text(), QStringLiteral("Barcelona"));
    // Setting the shown text picks the row by its name and updates the bound code.
    l.setText(QStringLiteral("Valencia"));
    EXPECT_EQ(l.BoundText(), QStringLiteral("46"));
    // Empty text clears the shown text but keeps the last bound value.
    l.setText(QString());
    EXPECT_EQ(l.Text(), QString());
    EXPECT_EQ(l.BoundText(), QStringLiteral("46"));
}

TEST_F(Controles, LaEtiquetaEsUnaPropiedadQt)
{
    DataCombo c;
    Rejilla g;
    DataList l;
    for (QObject* o : {static_cast<QObject*>(&c), static_cast<QObject*>(&g), static_cast<QObject*>(&l)}) {
        // QObject::setProperty returns true only for a declared Q_PROPERTY; a dynamic property
        // would give false, so this checks that each control declares tag.
        ASSERT_TRUE(o->setProperty("tag", QStringLiteral("C#x")));
        EXPECT_EQ(o->property("tag").toString(), QStringLiteral("C#x"));
    }
    EXPECT_EQ(c.tag(), QStringLiteral("C#x"));
    // BoundText also works through the property system, not only through its setter.
    c.setProperty("BoundText", QStringLiteral("5"));
    EXPECT_EQ(c.BoundText(), QStringLiteral("5"));
}

TEST(Rejilla, ColumnasFilasYCeldas)
{
    Rejilla g;
    g.setCols(3);
    g.setColKey(1, QStringLiteral("nombre"));
    g.setColKey(2, QStringLiteral("ciudad"));
    EXPECT_EQ(g.ColIndex(QStringLiteral("CIUDAD")), 2);
    EXPECT_EQ(g.ColIndex(QStringLiteral("otra")), -1);
    // The grid starts with one fixed row and no body rows.
    EXPECT_EQ(g.Rows(), 1);   // the header row

    // The leading tab leaves column 0 empty.
    g.AddItem(QStringLiteral("\tAna\tSoria"));
    // The fourth field has no column and is dropped.
    g.AddItem(QStringLiteral("\tLuis\tLeón\tsobra"));
    ASSERT_EQ(g.Rows(), 3);
    EXPECT_EQ(g.TextMatrix(1, 0), QString());
    EXPECT_EQ(g.TextMatrix(1, 2), QStringLiteral("Soria"));
    EXPECT_EQ(g.TextMatrix(2, 1), QStringLiteral("Luis"));
    // Row 0 is the fixed row, so this sets the header text.
    g.setTextMatrix(0, 1, QStringLiteral("Nombre"));
    EXPECT_EQ(g.TextMatrix(0, 1), QStringLiteral("Nombre"));
    g.setTextMatrix(2, 0, QStringLiteral("-1"));
    EXPECT_EQ(g.TextMatrix(2, 0), QStringLiteral("-1"));

    g.setCell(celdaDatos, 2, 1, int32_t(7));
    EXPECT_EQ(g.Cell(celdaDatos, 2, 1), Variant(int32_t(7)));
    EXPECT_TRUE(g.Cell(celdaDatos, 1, 1).esEmpty());
    // Passing the far corner colours all three cells of row 1 in one call.
    g.setCell(celdaColorTexto, 1, 0, RGB(150, 150, 150), 1, g.Cols() - 1);
    for (int c = 0; c < 3; ++c) EXPECT_EQ(g.Cell(celdaColorTexto, 1, c).aEntero32(), RGB(150, 150, 150));
    EXPECT_NE(g.Cell(celdaColorTexto, 2, 0).aEntero32(), RGB(150, 150, 150));

    g.setRowData(1, int32_t(10));
    g.setRowData(2, int32_t(20));
    EXPECT_EQ(g.FindRow(int32_t(20)), 2);
    EXPECT_EQ(g.FindRow(int64_t(10)), 1);   // by value, whatever the width
    EXPECT_EQ(g.FindRow(int32_t(30)), -1);
    EXPECT_EQ(g.FindRow(QStringLiteral("Luis"), -1, 1), 2);

    // Rows = 0 takes the header away: rows added then start at row 0.
    g.setRows(0);
    // With no fixed rows left, the new item becomes grid row 0.
    g.AddItem(QStringLiteral("\tEva"));
    EXPECT_EQ(g.Rows(), 1);
    EXPECT_EQ(g.FixedRows(), 0);
    EXPECT_EQ(g.TextMatrix(0, 1), QStringLiteral("Eva"));
    // The new body row has no RowData, and the old shared fixed-row value is no longer reachable.
    EXPECT_TRUE(g.RowData(0).esEmpty());

    // Subscripts out of range raise error 9.
    for (auto f : std::initializer_list<std::function<void()>>{
             [&] { g.TextMatrix(1, 0); }, [&] { g.TextMatrix(0, 3); }, [&] { g.setRowData(5, 1); },
             [&] { g.setColKey(-1, {}); }, [&] { g.setIsSelected(2, true); }}) {
        try {
            f();
            ADD_FAILURE() << "no error";
        } catch (const plataforma::Error& e) {
            EXPECT_EQ(e.numero(), plataforma::errores::indiceFueraDeRango);
        }
    }
}

TEST(Rejilla, SeleccionYFilaSuperiorTrasRecargar)
{
    Rejilla g;
    // Shown at 120 pixels high, so 40 rows overflow and the scroll bar has a real range.
    g.resize(300, 120);
    g.show();
    // setRows(1) clears the body rows and keeps one fixed row; row i then carries RowData i*100.
    auto llena = [&] {
        g.setRows(1);
        for (int i = 1; i <= 40; ++i) {
            g.AddItem(QStringLiteral("\tfila %1").arg(i));
            g.setRowData(g.Rows() - 1, int32_t(i * 100));
        }
    };
    llena();
    // Lets the shown view process its pending events before scrolling.
    QApplication::processEvents();
    g.setTopRow(20);
    EXPECT_EQ(g.TopRow(), 20);
    // Selected out of order, to check that SelectedRow sorts by row.
    g.setIsSelected(30, true);
    g.setIsSelected(5, true);
    EXPECT_EQ(g.SelectedRows(), 2);
    EXPECT_EQ(g.SelectedRow(0), 5);
    EXPECT_EQ(g.SelectedRow(1), 30);
    EXPECT_TRUE(g.IsSelected(30));
    EXPECT_FALSE(g.IsSelected(6));
    EXPECT_FALSE(g.IsSelected(0));   // the header is never selected

    // Refill and put the place back the way the binding members do.
    const int arriba = g.TopRow();
    std::vector<Variant> codigos;
    // Saves RowData 500 and 3000, which still identify the rows after the refill.
    for (int i = 0; i < g.SelectedRows(); ++i) codigos.push_back(g.RowData(g.SelectedRow(i)));
    llena();
    // Refilling removes the selected model rows, so the selection is empty.
    EXPECT_EQ(g.SelectedRows(), 0);
    g.setTopRow(arriba);
    // FindRow searches RowData when no column is given, giving rows 5 and 30 again.
    for (const auto& c : codigos) g.setIsSelected(g.FindRow(c), true);
    EXPECT_EQ(g.TopRow(), 20);
    EXPECT_EQ(g.SelectedRows(), 2);
    EXPECT_TRUE(g.IsSelected(5));
    EXPECT_TRUE(g.IsSelected(30));
}

}  // namespace
