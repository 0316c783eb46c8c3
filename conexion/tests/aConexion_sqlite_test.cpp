// The connection class on a real SQLite file: opening, statements and their
// events, history, error rows, buffers, record access and sequences.

#include "pruebaConexion.h"

#include <ado/error.h>
#include <plataforma/error.h>
#include <plataforma/eventos.h>
#include <plataforma/interaccion.h>

#include <QDir>

namespace {

// Table that failed statements are written into. Its column list matches the INSERT text checked
// in TextosQueEnviaCadaMotor, and SetUp creates it first so that every later failure has a row to
// go to.
const QString kTablaErrores = QStringLiteral(
    "CREATE TABLE tErrores (fecha datetime, codConexion int, error varchar(250), query text, historial text)");

// Each test gets its own temporary folder with prueba.db opened in it, plus tErrores and
// tClientes. The asserts in SetUp stop the test before its body runs if the folder or the
// connection is missing.
class AConexionSqlite : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        // ajustaSqlite points c at the folder. conecta(true) opens without showing any message on
        // failure, so the cause is read from mensajeErrorConexion in the assert below.
        ajustaSqlite(c, dir);
        c.conecta(true);
        ASSERT_TRUE(c.conexionAbierta()) << c.mensajeErrorConexion().toStdString();
        c.executeNR(kTablaErrores);
        c.executeNR(QStringLiteral("CREATE TABLE tClientes (codCliente int PRIMARY KEY, nombre varchar(50))"));
        // Reading the history also empties it (HistorialDeLasUltimasDiez reads it twice and the
        // second read is empty), so the two CREATE statements never show up in a test's history.
        c.historialQuerys();
    }

    // From now on, every statement the connection sends goes to `textos`.
    void anotaEnviadas()
    {
        // Using c as the context object ties the connection to c's lifetime. The three int
        // arguments of willExecute are not used.
        QObject::connect(&c.con(), &ado::Connection::willExecute, &c,
                         [this](const QString& s, int, int, int) { textos.append(s); });
    }

    // An empty condition counts the whole table.
    int32_t filasErrores() { return c.nRegistros(QStringLiteral("tErrores"), QString()); }

    // Members are destroyed in reverse order, so c is gone before dir removes the folder with the
    // file in it.
    QTemporaryDir dir;
    aConexion c;
    QStringList textos;
};

}  // namespace

TEST_F(AConexionSqlite, AbreElFicheroYDiceDondeEsta)
{
    EXPECT_FALSE(c.errorConexion());
    EXPECT_FALSE(c.conectando());
    EXPECT_FALSE(c.conexionRota());
    // ficheroBD is the bare file name and ubicacion is the folder. Canonical paths are compared so
    // that a temporary folder reached through a symbolic link still matches.
    EXPECT_EQ(c.ficheroBD(), QStringLiteral("prueba.db"));
    EXPECT_EQ(QDir(c.ubicacion()).canonicalPath(), QDir(dir.path()).canonicalPath());
    EXPECT_TRUE(QFile::exists(dir.filePath(QStringLiteral("prueba.db"))));
    // The folder setting is kept with its separator, as conecta leaves it.
    EXPECT_TRUE(c.directorioBD().endsWith(QDir::separator()));
    // After desconecta the connection reports itself broken as well as closed.
    c.desconecta();
    EXPECT_FALSE(c.conexionAbierta());
    EXPECT_TRUE(c.conexionRota());
}

TEST_F(AConexionSqlite, ConexionAsincrona)
{
    aConexion a;
    ajustaSqlite(a, dir);
    // Asynchronous mode is set before conecta. conecta then returns at once, with conectando still
    // true.
    a.conexionAsincrona(true);
    a.conecta(true);
    EXPECT_TRUE(a.conectando());
    // The wait is capped at ten seconds of monotonic time and checks in 10 ms steps, so an open
    // that never finishes fails the checks below instead of hanging the run.
    const int64_t limite = plataforma::milisegundosMonotonicos() + 10000;
    while (a.conectando() && plataforma::milisegundosMonotonicos() < limite)
        plataforma::esperaConMensajes(10);
    EXPECT_FALSE(a.conectando());
    EXPECT_TRUE(a.conexionAbierta());
    EXPECT_FALSE(a.errorConexion());
}

TEST_F(AConexionSqlite, FicheroQueNoSePuedeAbrir)
{
    // While guion lives, messages and questions are recorded instead of shown, and answers come
    // from its queue.
    plataforma::InteraccionGuionadaTemporal guion;
    aConexion a;
    // Type 4 with a folder that does not exist under the temporary one, so the open must fail.
    a.tipoConexion(4);
    a.directorioBD(dir.filePath(QStringLiteral("no/existe")));
    a.baseDatos(QStringLiteral("x.db"));
    // conecta(false) reports the failure. Exactly one message is expected: the title, then the
    // fixed prefix and \r, then the same text mensajeErrorConexion returns.
    a.conecta(false);
    EXPECT_FALSE(a.conexionAbierta());
    EXPECT_TRUE(a.errorConexion());
    EXPECT_FALSE(a.conectando());
    EXPECT_FALSE(a.mensajeErrorConexion().isEmpty());
    ASSERT_EQ(guion->mensajes().size(), 1u);
    const auto& r = guion->registros().front();
    EXPECT_EQ(r.titulo, QStringLiteral("Objeto AConexion"));
    EXPECT_EQ(r.texto, QStringLiteral("Error abriendo la base de datos.\r") + a.mensajeErrorConexion());
    // Silent: the same state, no message.
    aConexion b;
    b.tipoConexion(4);
    b.directorioBD(dir.filePath(QStringLiteral("no/existe")));
    b.baseDatos(QStringLiteral("x.db"));
    // With true the error flags are set the same way, but the message count stays at one.
    b.conecta(true);
    EXPECT_TRUE(b.errorConexion());
    EXPECT_EQ(guion->mensajes().size(), 1u);
}

TEST_F(AConexionSqlite, HistorialDeLasUltimasDiez)
{
    c.executeNR(QStringLiteral("INSERT INTO tClientes VALUES (1,'a')"));
    c.executeNR(QStringLiteral("INSERT INTO tClientes VALUES (2,'b')"));
    c.executeNR(QStringLiteral("INSERT INTO tClientes VALUES (3,'c')"));
    const QString punto(QChar(0x00B7));
    // The history has a fixed ten slots, newest first, joined with a middle dot. Three statements
    // fill slots 1 to 3, and each of the seven empty slots adds one more dot, nine dots in all.
    EXPECT_EQ(c.historialQuerys(), QStringLiteral("INSERT INTO tClientes VALUES (3,'c')") + punto +
                                       QStringLiteral("INSERT INTO tClientes VALUES (2,'b')") + punto +
                                       QStringLiteral("INSERT INTO tClientes VALUES (1,'a')") + QString(7, QChar(0x00B7)));
    // The first read emptied it.
    EXPECT_EQ(c.historialQuerys(), QString());

    // Twelve statements and only ten slots: SELECT 1 and SELECT 2 are pushed out. With every slot
    // full, no trailing dots are left.
    for (int i = 1; i <= 12; ++i)
        c.executeNR(QStringLiteral("SELECT %1").arg(i));
    QStringList esperado;
    for (int i = 12; i >= 3; --i)
        esperado.append(QStringLiteral("SELECT %1").arg(i));
    EXPECT_EQ(c.historialQuerys(), esperado.join(QChar(0x00B7)));
}

TEST_F(AConexionSqlite, SentenciaFallidaQuedaEnTErrores)
{
    // A successful statement comes first, so the history stored with the failure has something in
    // it.
    c.executeNR(QStringLiteral("INSERT INTO tClientes VALUES (1,'a')"));
    try {
        // The doubled quote checks that the failing text is stored exactly as sent, quotes and
        // all.
        c.executeNR(QStringLiteral("SELECT * FROM noExiste WHERE x='o''k'"));
        FAIL() << "debe fallar";
    } catch (const plataforma::Error&) {
    }
    // Called with an empty description. The row read back holds the database's message, the
    // statement and the history at the moment of failure.
    auto r = c.ejecutaAccion(QStringLiteral("SELECT error, query, historial, codConexion FROM tErrores"), QString());
    ASSERT_TRUE(r && !r->Eof());
    EXPECT_TRUE(r->Fields().Item(QStringLiteral("error")).Value().aTexto().contains(QStringLiteral("noExiste")));
    EXPECT_EQ(r->Fields().Item(QStringLiteral("query")).Value().aTexto(),
              QStringLiteral("SELECT * FROM noExiste WHERE x='o''k'"));
    EXPECT_TRUE(r->Fields().Item(QStringLiteral("historial")).Value().aTexto().startsWith(
        QStringLiteral("INSERT INTO tClientes VALUES (1,'a')")));
    // The history went into the row: it starts again.
    c.historialQuerys();

    // An action's description is put before the error, once.
    c.ejecutaAccion(QStringLiteral("SELEC mal"), QStringLiteral("Borrando clientes"));
    // ejecutaAccion is called outside any try above, so the test relies on it not throwing. The
    // LIKE pattern needs the description, a space and then the error; a count of one shows the row
    // was written once.
    EXPECT_EQ(c.contenido(QStringLiteral("n"), QStringLiteral("SELECT count(*) AS n FROM tErrores WHERE error LIKE 'Borrando clientes %'")).aEntero32(), 1);

    // Nothing is written while the recorder is off.
    const int32_t antes = filasErrores();
    // With the recorder off the statement still throws; only the row is left out. The recorder is
    // turned back on before counting.
    c.desactivaDepurador(true);
    EXPECT_THROW(c.executeNR(QStringLiteral("SELEC mal")), plataforma::Error);
    c.desactivaDepurador(false);
    EXPECT_EQ(filasErrores(), antes);
}

TEST_F(AConexionSqlite, EjecutaPreguntaSiRepetir)
{
    plataforma::InteraccionGuionadaTemporal guion;
    // Answers are queued in order: Yes to the first question, No to the second.
    guion->respondeSi();
    guion->respondeNo();
    // The bad statement fails, Yes repeats it, it fails again, and No stops it. That makes two
    // questions, and ejecuta returns instead of throwing.
    c.ejecuta(QStringLiteral("SELEC mal"));
    ASSERT_EQ(guion->registros().size(), 2u);
    EXPECT_TRUE(guion->registros()[0].texto.endsWith(QStringLiteral("\r¿Desea repetir la query?")));
    EXPECT_EQ(guion->registros()[0].clase, plataforma::InteraccionGuionada::Clase::Pregunta);
    // A statement that works asks nothing, so the count stays at two.
    c.ejecuta(QStringLiteral("INSERT INTO tClientes VALUES (9,'z')"));
    EXPECT_EQ(guion->registros().size(), 2u);
    EXPECT_EQ(c.nRegistros(QStringLiteral("tClientes"), QStringLiteral(" WHERE codCliente=9")), 1);
}

TEST_F(AConexionSqlite, RsSincronoYAsincrono)
{
    c.executeNR(QStringLiteral("INSERT INTO tClientes VALUES (1,'a'),(2,'b')"));
    aConexion::Recordset r;
    // rs fills r and returns true. The synchronous result knows its row count.
    ASSERT_TRUE(c.rs(r, QStringLiteral("SELECT * FROM tClientes ORDER BY codCliente")));
    EXPECT_EQ(r->RecordCount(), 2);
    aConexion::Recordset a;
    // With the third argument true the result is asynchronous, and only its first row is read, not
    // RecordCount.
    ASSERT_TRUE(c.rs(a, QStringLiteral("SELECT * FROM tClientes ORDER BY codCliente"), true));
    ASSERT_FALSE(a->Eof());
    EXPECT_EQ(a->Fields().Item(QStringLiteral("nombre")).Value().aTexto(), QStringLiteral("a"));

    plataforma::InteraccionGuionadaTemporal guion;
    guion->respondeNo();
    // A failed query asks whether to try again. Answering No makes rs return false.
    EXPECT_FALSE(c.rs(r, QStringLiteral("SELECT * FROM noExiste")));
    ASSERT_EQ(guion->registros().size(), 1u);
    EXPECT_TRUE(guion->registros()[0].texto.startsWith(QStringLiteral("Error obteniendo datos.\r")));
    EXPECT_TRUE(guion->registros()[0].texto.endsWith(QStringLiteral("\r¿Desea intentarlo otra vez?")));
    // An asynchronous statement that fails is a failure too, not an empty result.
    guion->respondeNo();
    EXPECT_FALSE(c.rs(a, QStringLiteral("SELECT * FROM noExiste"), true));
    EXPECT_EQ(guion->registros().size(), 2u);
}

TEST_F(AConexionSqlite, ResultadosConNombre)
{
    c.executeNR(QStringLiteral("INSERT INTO tClientes VALUES (1,'a'),(2,'b'),(3,'c')"));
    // Buffer gives nullptr for a name that was never loaded, while datosBuffer throws for one, as
    // the end of the test checks.
    EXPECT_EQ(c.Buffer(QStringLiteral("clientes")), nullptr);
    // Names are matched without regard to case: loaded as Clientes, found as CLIENTES and
    // clientes.
    c.cargaBuffer(QStringLiteral("Clientes"), QStringLiteral("SELECT * FROM tClientes"));
    ASSERT_NE(c.Buffer(QStringLiteral("CLIENTES")), nullptr);
    EXPECT_EQ(c.Buffer(QStringLiteral("clientes"))->RecordCount(), 3);
    // The filter is applied to the stored rows: codes 2 and 3 of the three pass. An empty filter
    // returns all three.
    auto filtrado = c.datosBuffer(QStringLiteral("clientes"), QStringLiteral("codCliente > 1"));
    EXPECT_EQ(filtrado->RecordCount(), 2);
    EXPECT_EQ(c.datosBuffer(QStringLiteral("clientes"), QString())->RecordCount(), 3);

    c.executeNR(QStringLiteral("INSERT INTO tClientes VALUES (4,'d')"));
    // recargaBuffers runs each stored query again, so the row inserted above makes four.
    c.recargaBuffers();
    EXPECT_EQ(c.Buffer(QStringLiteral("clientes"))->RecordCount(), 4);
    // Loading a name that is already there replaces its query and rows, so only codCliente 1 is
    // left.
    c.cargaBuffer(QStringLiteral("clientes"), QStringLiteral("SELECT * FROM tClientes WHERE codCliente=1"));
    EXPECT_EQ(c.Buffer(QStringLiteral("clientes"))->RecordCount(), 1);
    c.vaciaBuffers();
    EXPECT_EQ(c.Buffer(QStringLiteral("clientes")), nullptr);
    EXPECT_THROW(c.datosBuffer(QStringLiteral("clientes"), QString()), plataforma::Error);
}

TEST_F(AConexionSqlite, LecturaDeCampos)
{
    c.executeNR(QStringLiteral("CREATE TABLE t (a varchar(10), b varchar(10))"));
    c.executeNR(QStringLiteral("INSERT INTO t VALUES ('1,5','10%')"));
    auto r = c.ejecutaAccion(QStringLiteral("SELECT a, b FROM t"), QString());
    ASSERT_TRUE(r);
    // contenidoRegistro joins name=value pairs with commas. It writes each comma or percent sign
    // inside a value as % plus its decimal code, so '1,5' becomes 1%445 and '10%' becomes 10%37.
    EXPECT_EQ(c.contenidoRegistro(*r), QStringLiteral("a=1%445,b=10%37"));

    // campo also remembers the field name and the recordset's source text, which
    // ultimoCampoAsignado returns.
    EXPECT_EQ(c.campo(*r, QStringLiteral("a")).aTexto(), QStringLiteral("1,5"));
    EXPECT_EQ(c.ultimoCampoAsignado(), QStringLiteral("a en SELECT a, b FROM t"));
    // There are three ways to read a missing field: campo throws, r records a row and returns
    // Empty, and dato shows a message and returns Null.
    EXPECT_THROW(c.campo(*r, QStringLiteral("noHay")), plataforma::Error);

    const int32_t antes = filasErrores();
    EXPECT_TRUE(c.r(*r, QStringLiteral("noHay")).esEmpty());
    EXPECT_EQ(filasErrores(), antes + 1);
    // The recorded row carries the field name in its error text and the recordset's query in its
    // query column.
    EXPECT_EQ(c.contenido(QStringLiteral("n"),
                          QStringLiteral("SELECT count(*) AS n FROM tErrores WHERE error LIKE 'Error accediendo a campo: noHay: %' AND query='SELECT a, b FROM t'"))
                  .aEntero32(),
              1);

    plataforma::InteraccionGuionadaTemporal guion;
    EXPECT_TRUE(c.dato(*r, QStringLiteral("noHay")).esNull());
    ASSERT_EQ(guion->mensajes().size(), 1u);
    EXPECT_EQ(guion->mensajes()[0], QStringLiteral("No se encuentra el campo 'noHay' en el resultado: SELECT a, b FROM t"));
    EXPECT_EQ(c.dato(*r, QStringLiteral("b")).aTexto(), QStringLiteral("10%"));
}

TEST_F(AConexionSqlite, ContenidoYValorCampo)
{
    c.executeNR(QStringLiteral("INSERT INTO tClientes VALUES (7,'siete')"));
    EXPECT_EQ(c.contenido(QStringLiteral("nombre"), QStringLiteral("SELECT nombre FROM tClientes")).aTexto(),
              QStringLiteral("siete"));
    EXPECT_EQ(c.valorCampo(QStringLiteral("nombre"), QStringLiteral("SELECT nombre FROM tClientes")).aTexto(),
              QStringLiteral("siete"));
    // A query that matches no row.
    const QString vacia = QStringLiteral("SELECT nombre FROM tClientes WHERE codCliente=0");
    try {
        c.contenido(QStringLiteral("nombre"), vacia);
        FAIL() << "debe fallar";
    } catch (const plataforma::Error& e) {
        // Error 3005, with the whole query in the description.
        EXPECT_EQ(e.numero(), 3005);
        EXPECT_EQ(e.descripcion(), QStringLiteral("La query no devolvió resultados: ") + vacia);
    }
    EXPECT_THROW(c.valorCampo(QStringLiteral("nombre"), vacia), plataforma::Error);
    // These calls pass the whole clause, leading space and WHERE included. An empty string counts
    // every row.
    EXPECT_EQ(c.nRegistros(QStringLiteral("tClientes"), QStringLiteral(" WHERE codCliente=0")), 0);
    EXPECT_EQ(c.nRegistros(QStringLiteral("tClientes"), QString()), 1);
}

TEST_F(AConexionSqlite, ActualizaAnotaYRelanzaElFallo)
{
    c.executeNR(QStringLiteral("INSERT INTO tClientes VALUES (1,'uno')"));
    // The query matches no row, but the recordset is opened static with optimistic locking, so
    // AddNew gives a row that can be filled and written.
    auto r = std::make_shared<ado::Recordset>();
    r->Open(QStringLiteral("SELECT * FROM tClientes WHERE codCliente=-1"), c.con(), ado::adOpenStatic,
            ado::adLockOptimistic);
    r->AddNew();
    // This overload takes a value, so it writes the field instead of reading it.
    c.campo(*r, QStringLiteral("codCliente"), plataforma::Variant(1));
    c.campo(*r, QStringLiteral("nombre"), plataforma::Variant(QStringLiteral("d'uno")));
    try {
        // Code 1 is already in the table, so the write breaks the primary key. actualiza records
        // the failure and throws the data layer's error again, and its native code must equal
        // ERindiceDuplicado.
        c.actualiza(*r);
        FAIL() << "clave duplicada";
    } catch (const ado::Error& e) {
        EXPECT_EQ(e.numero(), ado::errores::integridad);
        EXPECT_EQ(e.NativeError(), c.ERindiceDuplicado());
    }
    // In the SQL literal each pair of quotes stands for one, so the query column must read
    // codCliente=1,nombre=d''uno. That is the record in contenidoRegistro form, with the quote of
    // d'uno doubled, after the Añadir Recordset prefix in the error.
    EXPECT_EQ(c.contenido(QStringLiteral("n"),
                          QStringLiteral("SELECT count(*) AS n FROM tErrores WHERE error LIKE 'Añadir Recordset: %' "
                                         "AND query='codCliente=1,nombre=d''''uno'"))
                  .aEntero32(),
              1);

    auto bien = std::make_shared<ado::Recordset>();
    bien->Open(QStringLiteral("SELECT * FROM tClientes WHERE codCliente=-1"), c.con(), ado::adOpenStatic,
               ado::adLockOptimistic);
    bien->AddNew();
    c.campo(*bien, QStringLiteral("codCliente"), plataforma::Variant(2));
    // Code 2 is free, so the same steps succeed and return true.
    EXPECT_TRUE(c.actualiza(*bien));
}

TEST_F(AConexionSqlite, NuevoElementoYCodigos)
{
    // On an empty table the next code is 1.
    EXPECT_EQ(c.codsiguiente(QStringLiteral("tClientes"), QStringLiteral("codCliente"), QString()), 1);
    // A value made only of spaces adds nothing and returns Null.
    EXPECT_TRUE(c.nuevoElemento(QStringLiteral("tClientes"), QStringLiteral("codCliente"), QStringLiteral("nombre"),
                                QStringLiteral("   ")).esNull());
    EXPECT_EQ(c.nRegistros(QStringLiteral("tClientes"), QString()), 0);

    const plataforma::Variant nuevo = c.nuevoElemento(QStringLiteral("tClientes"), QStringLiteral("codCliente"),
                                                      QStringLiteral("nombre"), QStringLiteral("O'Neil"));
    EXPECT_EQ(nuevo.aEntero32(), 1);
    const plataforma::Variant otro = c.nuevoElemento(QStringLiteral("tClientes"), QStringLiteral("codCliente"),
                                                     QStringLiteral("nombre"), QStringLiteral("Ana"));
    EXPECT_EQ(otro.aEntero32(), 2);
    // A value that is there gives its code and adds nothing.
    EXPECT_EQ(c.nuevoElemento(QStringLiteral("tClientes"), QStringLiteral("codCliente"), QStringLiteral("nombre"),
                              QStringLiteral("O'Neil")).aEntero32(), 1);
    // Two rows after three calls, because the repeated O'Neil added none.
    EXPECT_EQ(c.nRegistros(QStringLiteral("tClientes"), QString()), 2);
    // With a condition, only the matching rows count: codCliente<2 leaves code 1, so the next code
    // is 2. With no condition the highest code is 2, so the next is 3.
    EXPECT_EQ(c.codsiguiente(QStringLiteral("tClientes"), QStringLiteral("codCliente"), QStringLiteral("codCliente<2")), 2);
    EXPECT_EQ(c.codsiguiente(QStringLiteral("tClientes"), QStringLiteral("codCliente"), QString()), 3);
}

TEST_F(AConexionSqlite, RelojDelServidor)
{
    // The server's time is compared with local time passed through the same Variant conversion,
    // and may differ by at most five seconds either way.
    const QDateTime ahora = c.ahoraSistema();
    const QDateTime local = plataforma::Variant(QDateTime::currentDateTime()).aFecha();
    EXPECT_LE(std::llabs(ahora.secsTo(local)), 5) << ahora.toString().toStdString();
    EXPECT_EQ(c.hoySistema().date(), QDate::currentDate());
}

TEST_F(AConexionSqlite, TextosQueEnviaCadaMotor)
{
    // The engines that cannot run here are checked by what they send: the
    // connection is open on SQLite, the type says another engine.
    anotaEnviadas();
    // Code 7 appears in both the error row and the disconnection text. Type 1 gives the getdate
    // form of the clock.
    c.codConexion(7);
    c.tipoConexion(1);
    // marcaError writes the row and then throws.
    EXPECT_THROW(c.marcaError(QStringLiteral("fallo de O'Neil"), QStringLiteral("q"), QString()), plataforma::Error);
    // Type 3 gives the sysdate form of the disconnection statement.
    c.tipoConexion(3);
    // With the recorder off, the disconnection statement, which fails on SQLite, adds no fourth
    // text. desconecta does not throw.
    c.desactivaDepurador(true);
    c.desconecta();
    // The error row, the row of its own failure that the execute event
    // writes (the SQL Server clock is no SQLite function), the disconnection.
    ASSERT_EQ(textos.size(), 3);
    // The quote in the message is doubled in the literal, and historial is sent as null.
    const QString fila = QStringLiteral("INSERT INTO tErrores (fecha,codConexion,error,query,historial)  VALUES "
                                        "(dateadd(hour,0,getdate()),7,'fallo de O''Neil','q',null )");
    EXPECT_EQ(textos[0], fila);
    QString filaCitada = fila;
    filaCitada.replace(QLatin1Char('\''), QStringLiteral("''"));
    // The query column of the second text holds the whole first text with each quote doubled,
    // followed by a null history. The database's message between the start and that column is not
    // checked.
    EXPECT_TRUE(textos[1].startsWith(fila.left(fila.indexOf(QLatin1Char('\'')) + 1)));
    EXPECT_TRUE(textos[1].endsWith(QStringLiteral("','") + filaCitada + QStringLiteral("',null )")))
        << textos[1].toStdString();
    EXPECT_EQ(textos[2], QStringLiteral("UPDATE tConexiones SET desconexion=sysdate WHERE codConexion=7"));
}
