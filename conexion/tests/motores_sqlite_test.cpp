// The SQLite engine's pieces run on a real file through the sqlite3 tool:
// what the dialect writes must be SQL that SQLite takes and that means what
// the piece promises.

#include <motores/motor.h>
#include <motores/textoSql.h>

#include <QDateTime>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using motores::ContextoDialecto;
using motores::motorPara;

namespace {

// Runs the SQLite engine's fragments against a database file in a temporary folder through the
// sqlite3 program, skipping every test when that program is not found. SetUp creates three small
// tables, linked by codX and codY, with known rows. Each test builds SQL from the engine m and the
// default context c, runs it with ejecuta and compares the text output. Each ejecuta call starts a
// new process on the same file, so one statement's changes are seen by the next.
class SqliteReal : public ::testing::Test {
protected:
    void SetUp() override
    {
        programa_ = QStandardPaths::findExecutable(QStringLiteral("sqlite3"));
        if (programa_.isEmpty())
            GTEST_SKIP() << "sin sqlite3";
        ASSERT_TRUE(dir_.isValid());
        ejecuta(QStringLiteral(
            "CREATE TABLE tA(codX int, codY int, x int, z boolean, nombre varchar (20), alta smalldatetime);"
            "CREATE TABLE tB(codX int, y int);"
            "CREATE TABLE tC(codY int, w int);"
            "INSERT INTO tA VALUES (1,1,0,1,'Ana','2026-03-05 00:00:00'),(2,2,0,1,NULL,'2026-03-06 10:00:00'),"
            "(3,3,0,0,'Eva','2026-03-07 00:00:00');"
            "INSERT INTO tB VALUES (1,10),(2,20),(3,30);"
            "INSERT INTO tC VALUES (1,100),(2,200),(3,300);"));
    }

    // Runs the statements; the rows of the last one, "|" between columns.
    QString ejecuta(const QString& sql)
    {
        QProcess p;
        // -bail stops at the first failing statement, and the whole SQL goes as one argument.
        p.start(programa_, {QStringLiteral("-bail"), dir_.filePath(QStringLiteral("p.db")), sql});
        EXPECT_TRUE(p.waitForFinished(10000));
        const QString error = QString::fromUtf8(p.readAllStandardError());
        // Any output on stderr counts as a failure and prints the SQL that caused it.
        EXPECT_TRUE(error.isEmpty()) << sql.toStdString() << "\n" << error.toStdString();
        return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
    }

    const motores::Motor& m = motorPara(4);
    const ContextoDialecto c;
    QString programa_;
    QTemporaryDir dir_;
};

}  // namespace

TEST_F(SqliteReal, ExpresionesSeguras)
{
    // concatena turns row 2's NULL name into empty text, giving "-2".
    EXPECT_EQ(ejecuta(QStringLiteral("SELECT ") + m.concatena(QStringLiteral("nombre,'-',codX")) +
                      QStringLiteral(" FROM tA ORDER BY codX")),
              QStringLiteral("Ana-1\n-2\nEva-3"));
    // z holds 1 or 0, which matches bol(true) = "1", so rows 1 and 2 give "sí".
    EXPECT_EQ(ejecuta(QStringLiteral("SELECT ") + m.siNulo(QStringLiteral("nombre"), QStringLiteral("'?'")) +
                      QStringLiteral(", ") +
                      m.condicion(QStringLiteral("z=") + m.bol(true), QStringLiteral("'sí'"), QStringLiteral("'no'")) +
                      QStringLiteral(" FROM tA ORDER BY codX")),
              QStringLiteral("Ana|sí\n?|sí\nEva|no"));
    // concat leaves the '&' inside 'R&D' alone, and "*v*" becomes '%v%', which matches only Eva.
    EXPECT_EQ(ejecuta(QStringLiteral("SELECT ") + m.concat(QStringLiteral("'R&D' & nombre")) +
                      QStringLiteral(" FROM tA WHERE ") + m.sql_like(QStringLiteral("nombre"), QStringLiteral("'") + motores::como(QStringLiteral("*v*")) + QStringLiteral("'"))),
              QStringLiteral("R&DEva"));
}

TEST_F(SqliteReal, FechasEnOrden)
{
    const QDateTime dia(QDate(2026, 3, 6), QTime(0, 0));
    // The comparisons are on text: '2026-03-07 00:00:00' sorts after '2026-03-07', so row 3 fails
    // "alta<" and only row 2 remains.
    EXPECT_EQ(ejecuta(QStringLiteral("SELECT codX FROM tA WHERE alta>=") + m.fechaHora(dia, c) +
                      QStringLiteral(" AND alta<") + m.fecha(dia.addDays(1), c)),
              QStringLiteral("2"));
    // '2026-03-05' AND '2026-03-07' takes rows 1 and 2; row 3's '2026-03-07 00:00:00' lies above
    // the upper bound.
    EXPECT_EQ(ejecuta(QStringLiteral("SELECT count(*) FROM tA WHERE alta BETWEEN ") +
                      m.between(dia.addDays(-1), dia.addDays(1), c)),
              QStringLiteral("2"));
    // The clock: local time, in the same text form as the literals.
    const QString ahora = ejecuta(m.consultaAhora(c));
    const QDateTime leido = QDateTime::fromString(ahora, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    ASSERT_TRUE(leido.isValid()) << ahora.toStdString();
    // Five seconds of slack for the process start.
    EXPECT_LE(std::abs(leido.secsTo(QDateTime::currentDateTime())), 5);
    EXPECT_EQ(ejecuta(m.consultaHoy(c)), QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")));
}

TEST_F(SqliteReal, UpdateConJoin)
{
    const QString join = motores::une(QStringLiteral("tA a"), QStringLiteral("tB b;codX,tC;codY"));
    // Only rows with z=1 change: 10+100 = 110 and 20+200 = 220, while row 3 keeps 0.
    ejecuta(m.update(QStringLiteral("tA"), QStringLiteral("a.x=b.y+tC.w"), join, QStringLiteral("a.z=1")));
    EXPECT_EQ(ejecuta(QStringLiteral("SELECT x FROM tA ORDER BY codX")), QStringLiteral("110\n220\n0"));

    const QString sinAlias = motores::une(QStringLiteral("tA"), QStringLiteral("tB;codX"));
    // With no WHERE every row takes its tB.y.
    ejecuta(m.update(QStringLiteral("tA"), QStringLiteral("tA.x=tB.y"), sinAlias, QString()));
    EXPECT_EQ(ejecuta(QStringLiteral("SELECT x FROM tA ORDER BY codX")), QStringLiteral("10\n20\n30"));

    // Only codX=2 is set to false, that is 0.
    ejecuta(m.update(QStringLiteral("tA"), QStringLiteral("x=") + m.bol(false), QString(), QStringLiteral("codX=2")));
    EXPECT_EQ(ejecuta(QStringLiteral("SELECT x FROM tA ORDER BY codX")), QStringLiteral("10\n0\n30"));
}
