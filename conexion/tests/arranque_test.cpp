// The bootstrap files beside the program: bdstart.cfg read into entries and
// connection strings, solicitaConexion (selection, central directory, backup
// database), estableceConexion and conex.cfg, and the two windows.

#include "dialogoPrueba.h"
#include "directorioPrueba.h"
#include "pruebaConexion.h"

#include <ado/cadena.h>
#include <comun/fMensajeSystem.h>
#include <comun/modTorvask1.h>
#include <conexion/arranqueConexion.h>
#include <conexion/fAccesoBaseDatos.h>
#include <conexion/fHost.h>
#include <conexion/fSelConexion.h>
#include <plataforma/interaccion.h>
#include <plataforma/texto1252.h>

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QTest>
#include <QTimer>

namespace {

QString hex(const QString& password)
{
    // This is the form that clave= lines in bdstart.cfg and the password field in respaldobd.cfg
    // use: the password is encrypted, then written as hex.
    return modTorvask1::cadenaAHex(modTorvask1::encriptaPassword(password));
}

// Every key of a connection string as the data layer reads it back.
QString valorDe(const QString& cadena, const QString& clave)
{
    // Keys are compared without regard to case, and the first match wins. A missing key gives
    // <falta>, which no expected value equals.
    for (const auto& [k, v] : ado::partesCadena(cadena))
        if (k.compare(clave, Qt::CaseInsensitive) == 0)
            return v;
    return QStringLiteral("<falta>");
}

}  // namespace

TEST(Bdstart, EntradasYCadenas)
{
    // Lines that leeBdstart reports go here.
    QStringList avisos;
    const QStringList lineas{
        QStringLiteral("servidor=previo"),
        QStringLiteral("refcliente=R1"),
        QString(),
        QStringLiteral("!Oficina central"),
        QStringLiteral("Servidor=sql.oficina"),      // keys in any case
        QStringLiteral("LOGIN=ana"),
        QStringLiteral("password=a=b;c"),            // the value runs to the end of the line
        QStringLiteral("puerto=1500"),
        QStringLiteral("basedatos=gestion"),
        QStringLiteral("encriptado=S"),
        QStringLiteral("servidorremoto=s"),          // only "S" is true
        QStringLiteral("packetsize=8192"),
        QStringLiteral("otra=cosa"),                 // unknown keys are ignored
        QStringLiteral("!Almacén"),
        QStringLiteral("servidor=dinamico:CLI9"),
        QStringLiteral("provider=SQLNCLI11"),
        QStringLiteral("clave=") + hex(QStringLiteral("s3cr=t")),
        QStringLiteral("encriptado=s"),
        QStringLiteral("login"),                     // a known key without "=": ignored, reported
    };
    // Lines before the first ! header fill an unnamed entry 0, and each !Name line opens a new
    // entry, so two headers give three entries.
    const std::vector<EntradaConexion> e = leeBdstart(lineas, &avisos);
    ASSERT_EQ(e.size(), 3u);
    EXPECT_EQ(e[0].nombre, QString());
    EXPECT_EQ(e[0].servidor, QStringLiteral("previo"));
    EXPECT_EQ(e[0].refCliente, QStringLiteral("R1"));
    EXPECT_EQ(e[0].provider, QString());  // no preset provider for entry 0
    EXPECT_EQ(e[1].nombre, QStringLiteral("Oficina central"));
    // A named entry without a provider line gets SQLOLEDB.1.
    EXPECT_EQ(e[1].provider, QStringLiteral("SQLOLEDB.1"));
    EXPECT_EQ(e[1].servidor, QStringLiteral("sql.oficina"));
    EXPECT_EQ(e[1].login, QStringLiteral("ana"));
    EXPECT_EQ(e[1].password, QStringLiteral("a=b;c"));
    // encriptado=S is true. The lowercase servidorremoto=s is false, as is encriptado=s in the
    // last entry.
    EXPECT_TRUE(e[1].encriptado);
    EXPECT_FALSE(e[1].servidorRemoto);
    EXPECT_EQ(e[1].packetSize, 8192);
    EXPECT_EQ(e[2].nombre, QStringLiteral("Almacén"));
    // clave= holds the hex form from hex() and is read back as the plain password, = included.
    EXPECT_EQ(e[2].password, QStringLiteral("s3cr=t"));
    EXPECT_FALSE(e[2].encriptado);
    // The bare login line at the end sets nothing.
    EXPECT_EQ(e[2].login, QString());
    ASSERT_EQ(avisos.size(), 1);
    // Line numbers count from 1 and include the blank line, so the bare login is the 19th.
    EXPECT_TRUE(avisos[0].contains(QStringLiteral("línea 19")));

    // The connection strings: the password braced so that its ";" and "="
    // stay inside it; the port after the server; Encrypt only when set.
    EXPECT_EQ(cadenaEntradaConexion(e[1]),
              QStringLiteral("Provider=SQLOLEDB.1;uid=ana;pwd={a=b;c};database=gestion;server=sql.oficina,1500;"
                             "Encrypt=yes;Current Language=Spanish"));
    // Reading the string back through partesCadena gives the password without its braces.
    EXPECT_EQ(valorDe(cadenaEntradaConexion(e[1]), QStringLiteral("pwd")), QStringLiteral("a=b;c"));
    // Empty database: "vox9"; empty port: none; empty provider: SQLOLEDB.1.
    EXPECT_EQ(cadenaEntradaConexion(e[0]),
              QStringLiteral("Provider=SQLOLEDB.1;uid=;pwd=;database=vox9;server=previo;Current Language=Spanish"));
    // The provider line is kept as written, and the dinamico: server text goes through untouched.
    EXPECT_EQ(cadenaEntradaConexion(e[2]), QStringLiteral("Provider=SQLNCLI11;uid=;pwd={s3cr=t};database=vox9;"
                                                          "server=dinamico:CLI9;Current Language=Spanish"));
}

TEST(Bdstart, CadenaDelDirectorioCentral)
{
    // With no port in the server, ,1433 is added.
    EXPECT_EQ(cadenaDirectorioCentral(QStringLiteral("directorio.vox9.es"), QStringLiteral("PUESTO1")),
              QStringLiteral("Provider=SQLOLEDB.1;Password=pe_n_drak_QWX7;User ID=dervanto;Initial Catalog=dervanto;"
                             "Data Source=directorio.vox9.es,1433;Network Library=DBMSSOCN;Use Procedure for Prepare=1;"
                             "Auto Translate=True;Packet Size=4096;Workstation ID=PUESTO1;Use Encryption for Data=False;"
                             "Tag with column collation when possible=False"));
    // A server that already has a port keeps it, and no second port is added. A workstation name
    // with ; and = parses back whole.
    const QString conPuerto = cadenaDirectorioCentral(QStringLiteral("10.1.1.1,14330"), QStringLiteral("P;C=1"));
    EXPECT_EQ(valorDe(conPuerto, QStringLiteral("Data Source")), QStringLiteral("10.1.1.1,14330"));
    EXPECT_EQ(valorDe(conPuerto, QStringLiteral("Workstation ID")), QStringLiteral("P;C=1"));
}

TEST(Bdstart, Respaldo)
{
    EntradaConexion e;
    e.refCliente = QStringLiteral("R");
    // Three fields are rejected, and the entry is left as it was.
    EXPECT_FALSE(aplicaRespaldo(QStringLiteral("a,b,c"), e));
    EXPECT_EQ(e.servidor, QString());
    // Five fields in order: server, database, login, hex-encrypted password, port.
    ASSERT_TRUE(aplicaRespaldo(QStringLiteral("resp,db2,u2,") + hex(QStringLiteral("pw")) + QStringLiteral(",1444"), e));
    EXPECT_EQ(e.servidor, QStringLiteral("resp"));
    EXPECT_EQ(e.baseDatos, QStringLiteral("db2"));
    EXPECT_EQ(e.login, QStringLiteral("u2"));
    EXPECT_EQ(e.password, QStringLiteral("pw"));
    EXPECT_EQ(e.puerto, QStringLiteral("1444"));
}

namespace {

// A program folder of the test's own; "ending the program" is recorded.
class Arranque : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        // Configuration files are read from and written to the test's own folder.
        c.carpetaArranque(dir.path());
        // The end-of-program hook now only counts. The previous hook is kept so TearDown can put
        // it back.
        anteriorFin = comun::estableceFinPrograma([this] { ++finales; });
    }
    void TearDown() override
    {
        comun::estableceFinPrograma(anteriorFin);
        // An empty function clears the folder selector that
        // EstableceConexionGuardaLaCarpetaQueAbre sets.
        aConexion::estableceSelectorCarpeta({});
        // Environment variables go back to what they were. A null saved value marks a variable
        // that was unset, so it is removed rather than left empty.
        for (const auto& [nombre, valor] : anteriores)
            if (valor.isNull())
                qunsetenv(nombre);
            else
                qputenv(nombre, valor);
    }
    void escribe(const QString& nombre, const QStringList& lineas)
    {
        // A failed write stops the test before solicitaConexion runs.
        ASSERT_TRUE(plataforma::escribeLineas1252(dir.filePath(nombre), lineas));
    }
    void pon(const char* nombre, const QByteArray& valor)
    {
        // The old value is saved before it is overwritten, for TearDown.
        anteriores.emplace_back(nombre, qgetenv(nombre));
        qputenv(nombre, valor);
    }
    // The SQL Server provider pointed at the MariaDB test server.
    void sqlServerEsMariaDB()
    {
        // The map lives in the test folder and its key is written in lowercase. pon records the
        // variable that points to it, so it is restored after the test.
        const QString mapa = dir.filePath(QStringLiteral("proveedores.conf"));
        QFile m(mapa);
        ASSERT_TRUE(m.open(QIODevice::WriteOnly));
        m.write("sqloledb.1 = MariaDB\n");
        m.close();
        pon("VOX9_ADO_PROVEEDORES", mapa.toLocal8Bit());
    }

    QTemporaryDir dir;
    // Every message and question in these tests is recorded here, and none is shown.
    plataforma::InteraccionGuionadaTemporal guion;
    aConexion c;
    // Counts how many times the program would have ended.
    int finales = 0;
    std::function<void()> anteriorFin;
    std::vector<std::pair<const char*, QByteArray>> anteriores;
};

}  // namespace

TEST_F(Arranque, SinBdstartTerminaElPrograma)
{
    // With no bdstart.cfg in the folder, solicitaConexion shows one message, ends the program once
    // and returns false.
    EXPECT_FALSE(c.solicitaConexion());
    EXPECT_EQ(finales, 1);
    ASSERT_EQ(guion->mensajes().size(), 1u);
    EXPECT_EQ(guion->mensajes()[0], QStringLiteral("No es posible encontrar el fichero de información de acceso a la "
                                                   "base de datos.\rConsulte con su proveedor de Software."));
}

TEST_F(Arranque, SeleccionCanceladaTerminaElPrograma)
{
    // Two named entries, so the selection window opens.
    escribe(QStringLiteral("bdstart.cfg"), {QStringLiteral("!Uno"), QStringLiteral("servidor=a"),
                                            QStringLiteral("!Dos"), QStringLiteral("servidor=b")});
    // The callback given to alAbrirse acts on the next dialog while it is open.
    alAbrirse([](QDialog* d) {
        auto* f = qobject_cast<fSelConexion*>(d);
        ASSERT_NE(f, nullptr);
        EXPECT_EQ(f->windowTitle(), QStringLiteral("Selección de Conexión"));
        EXPECT_EQ(f->gConexiones->rowCount(), 2);
        EXPECT_EQ(f->gConexiones->item(1, 0)->text(), QStringLiteral("Dos"));
        // Cancel ends the program and leaves the connection closed.
        QTest::mouseClick(f->bCancelar, Qt::LeftButton);
    });
    EXPECT_FALSE(c.solicitaConexion());
    EXPECT_EQ(finales, 1);
    EXPECT_FALSE(c.conexionAbierta());
}

TEST_F(Arranque, SeleccionDeConexion)
{
    // Enter in the grid takes the current row; the first row is current on opening.
    alAbrirse([](QDialog* d) {
        auto* f = qobject_cast<fSelConexion*>(d);
        EXPECT_EQ(f->gConexiones->currentRow(), 0);
        f->gConexiones->setCurrentCell(2, 0);
        QTest::keyClick(f->gConexiones, Qt::Key_Return);
    });
    // Enter takes row 2, and the result counts rows from 1, so it is 3.
    EXPECT_EQ(aConexion::seleccionaConexion({QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")}), 3);
    // bAceptar with the first row still current gives 1.
    alAbrirse([](QDialog* d) { QTest::mouseClick(d->findChild<QPushButton*>(QStringLiteral("bAceptar")), Qt::LeftButton); });
    EXPECT_EQ(aConexion::seleccionaConexion({QStringLiteral("a"), QStringLiteral("b")}), 1);

    // bAbrir: the trimmed host form; its data come back with -2.
    alAbrirse([](QDialog* d) {
        // This callback is registered inside the outer one, so it acts on the host form that
        // bAbrir opens.
        alAbrirse([](QDialog* h) {
            auto* host = qobject_cast<fHost*>(h);
            ASSERT_NE(host, nullptr);
            // In this use the form hides its lookup button and the application, server and remote
            // server fields.
            EXPECT_TRUE(host->bObtenerInformacionTorvask->isHidden());
            EXPECT_TRUE(host->fAplicacion->isHidden());
            EXPECT_TRUE(host->fServidor->isHidden());
            EXPECT_TRUE(host->tServidorRemoto->isHidden());
            host->cTipoConexion->setCurrentIndex(1);
            host->tServidorLocal->setText(QStringLiteral("otro.srv"));
            host->tBaseDatos->setText(QStringLiteral("bd"));
            host->tLogin->setText(QStringLiteral("yo"));
            host->tPassword->setText(QStringLiteral("pw"));
            // Both password fields are given the same text.
            host->tPassword2->setText(QStringLiteral("pw"));
            QTest::mouseClick(host->bAceptar, Qt::LeftButton);
        });
        QTest::mouseClick(d->findChild<QPushButton*>(QStringLiteral("bAbrir")), Qt::LeftButton);
    });
    EntradaConexion host;
    // -2 marks data that came from the host form rather than from a row.
    EXPECT_EQ(aConexion::seleccionaConexion({QStringLiteral("a")}, &host), -2);
    EXPECT_EQ(host.servidor, QStringLiteral("otro.srv"));
    EXPECT_EQ(host.baseDatos, QStringLiteral("bd"));
    EXPECT_EQ(host.login, QStringLiteral("yo"));
    EXPECT_EQ(host.password, QStringLiteral("pw"));
    // No port was typed, so 1433 comes back.
    EXPECT_EQ(host.puerto, QStringLiteral("1433"));
}

TEST_F(Arranque, EstableceConexionSoloParaAccess)
{
    // Type 1 only shows this message.
    c.estableceConexion(1, nullptr, QStringLiteral("x.mdb"));
    ASSERT_EQ(guion->mensajes().size(), 1u);
    EXPECT_EQ(guion->mensajes()[0], QStringLiteral("No se encuentra disponible el algoritmo de establecimiento de "
                                                   "conexión con bases de datos distintas a Access."));
}

TEST_F(Arranque, EstableceConexionGuardaLaCarpetaQueAbre)
{
    // The object opens an SQLite file here (Access cannot run on this
    // machine); the member is asked for type 0 all the same.
    const QString datos = dir.filePath(QStringLiteral("datos"));
    const QString vacia = dir.filePath(QStringLiteral("vacia"));
    QDir().mkpath(datos);
    QDir().mkpath(vacia);
    // An empty file is enough for the file to be found. The temporary QFile closes it at the end
    // of the statement.
    QFile(datos + QStringLiteral("/gestion.db")).open(QIODevice::WriteOnly);
    // Type 4 is what the object opens files with here, while estableceConexion is still asked for
    // type 0.
    c.tipoConexion(4);

    // Cancelled, or a path of two characters or fewer: the cancel marker,
    // so nothing is asked, opened or kept.
    for (const char* respuesta : {"", "/", "C:"}) {
        // The selector is replaced so no real folder dialog opens.
        aConexion::estableceSelectorCarpeta([respuesta](QWidget*, const QString&) { return QString::fromLatin1(respuesta); });
        c.estableceConexion(0, nullptr, QStringLiteral("gestion.db"));
        // None of the three answers leaves a question or a conex.cfg behind.
        EXPECT_TRUE(guion->registros().empty()) << respuesta;
        EXPECT_FALSE(QFileInfo::exists(dir.filePath(QStringLiteral("conex.cfg"))));
    }

    // A folder without the file, "Yes" to try another, then the right one.
    QStringList titulos;
    QStringList respuestas{vacia, datos};
    // The selector returns the empty folder first, then the one with the file, and collects the
    // titles so the calls can be counted.
    aConexion::estableceSelectorCarpeta([&](QWidget*, const QString& titulo) {
        titulos << titulo;
        return respuestas.takeFirst();
    });
    // Yes answers the question asked after the empty folder.
    guion->respondeSi();
    c.estableceConexion(0, nullptr, QStringLiteral("gestion.db"));
    ASSERT_EQ(titulos.size(), 2);
    EXPECT_EQ(titulos[0], QStringLiteral("Seleccione el directorio donde se encuentra almacenada la base de datos."));
    ASSERT_EQ(guion->registros().size(), 1u);
    EXPECT_EQ(guion->registros()[0].texto, QStringLiteral("No se ha encontrado ninguna base de datos gestion.db en el "
                                                          "directorio seleccionado.\r¿Desea probar seleccionando otro "
                                                          "directorio?"));
    QStringList conex;
    ASSERT_TRUE(plataforma::leeLineas1252(dir.filePath(QStringLiteral("conex.cfg")), conex));
    // conex.cfg keeps one line: the folder in native separators with a trailing separator.
    EXPECT_EQ(conex, QStringList{QDir::toNativeSeparators(datos) + QDir::separator()});
    EXPECT_FALSE(c.conexionAbierta());  // tried, then closed

    // With conex.cfg the folder is not asked for again.
    aConexion::estableceSelectorCarpeta([](QWidget*, const QString&) -> QString {
        ADD_FAILURE() << "no debía preguntar";
        return QString();
    });
    aConexion otra;
    otra.carpetaArranque(dir.path());
    otra.tipoConexion(4);
    // The folder is read from the conex.cfg left in the shared folder, and the open succeeds.
    otra.estableceConexion(0, nullptr, QStringLiteral("gestion.db"));
    EXPECT_EQ(otra.directorioBD(), QDir::toNativeSeparators(datos) + QDir::separator());
    EXPECT_FALSE(otra.errorConexion());
}

TEST_F(Arranque, VentanaDeEspera)
{
    // A new window starts with its 10 ms timer. Stopping the timer after estableciendoConexion
    // lets the test drive paso by hand.
    fAccesoBaseDatos f;
    EXPECT_EQ(f.eEstado->text(), QStringLiteral("Estableciendo conexión con la base de datos...."));
    EXPECT_EQ(f.Timer1->interval(), 10);
    f.estableciendoConexion(QStringLiteral("sql.oficina"));
    EXPECT_EQ(f.eUbicacionBD->text(), QStringLiteral("sql.oficina"));
    f.Timer1->stop();
    // Out to the picture (it lights up), then back to the start.
    const int inicio = f.conexion->x2;
    int pasos = 0;
    // While extendiendo is true the line grows toward the picture. Both loops are capped, so a
    // line that never turns back fails the checks instead of looping forever.
    while (f.extendiendo() && pasos++ < 1000)
        f.paso();
    // The line stops one pixel past the picture's left edge, and the picture switches to the
    // active image.
    EXPECT_EQ(f.conexion->x2, f.ibase->x() + 1);
    EXPECT_EQ(f.ibase->pixmap().toImage(), f.iBDActiva->pixmap().toImage());
    while (!f.extendiendo() && pasos++ < 2000)
        f.paso();
    // Going back, the line returns to its start and the picture to the inactive image.
    EXPECT_EQ(f.conexion->x2, inicio);
    EXPECT_EQ(f.ibase->pixmap().toImage(), f.iBD->pixmap().toImage());
    f.Timer1->start();
    // Once connected, the timer stops, the line turns green and ends at the picture's edge.
    f.conexionEstablecida();
    EXPECT_EQ(f.eEstado->text(), QStringLiteral("Conexión establecida."));
    EXPECT_FALSE(f.Timer1->isActive());
    // The mask drops the alpha byte before comparing.
    EXPECT_EQ(f.conexion->color.rgb() & 0xFFFFFF, 0x00FF00u);
    EXPECT_EQ(f.conexion->x2, f.ibase->x());
    EXPECT_EQ(f.ibase->pixmap().toImage(), f.iBDActiva->pixmap().toImage());
}

TEST_F(Arranque, DirectorioCentralCaido)
{
    sqlServerEsMariaDB();
    // The central server is given as port 1 on the local machine, which nothing answers.
    pon("VOX9_SERVIDOR_CENTRAL", "127.0.0.1,1");
    // Only a customer reference, so solicitaConexion must ask the central directory.
    escribe(QStringLiteral("bdstart.cfg"), {QStringLiteral("refcliente=R1")});
    EXPECT_FALSE(c.solicitaConexion());
    EXPECT_EQ(finales, 1);
    ASSERT_EQ(guion->mensajes().size(), 1u);
    // The message ends with a fixed text after two \r. The part before it is not checked.
    EXPECT_TRUE(guion->mensajes()[0].endsWith(QStringLiteral("\r\r No se pudo realizar la conexión cone el servidor de TORVASK.")))
        << guion->mensajes()[0].toStdString();
}

namespace {

// On the MariaDB test server: the directory database "dervanto" (user
// "dervanto"), and a SERVERPROPERTY function there, so that the edition
// query of a SQL Server connection has an answer.
class ArranqueMariaDB : public Arranque {
protected:
    // Returns false when the test server settings are missing or either connection cannot open,
    // and the caller decides between skipping and failing.
    bool preparaDirectorio()
    {
        if (!ajustaMariaDB(raiz))
            return false;
        raiz.conecta(true);
        if (!raiz.conexionAbierta())
            return false;
        for (const char* s : {"DROP DATABASE IF EXISTS dervanto", "CREATE DATABASE dervanto",
                              "CREATE USER IF NOT EXISTS 'dervanto'@'127.0.0.1' IDENTIFIED BY 'pe_n_drak_QWX7'",
                              "CREATE USER IF NOT EXISTS 'dervanto'@'localhost' IDENTIFIED BY 'pe_n_drak_QWX7'",
                              "GRANT SELECT, EXECUTE ON dervanto.* TO 'dervanto'@'127.0.0.1'",
                              "GRANT SELECT, EXECUTE ON dervanto.* TO 'dervanto'@'localhost'",
                              "CREATE FUNCTION dervanto.SERVERPROPERTY(p VARCHAR(64)) RETURNS VARCHAR(64) "
                              "DETERMINISTIC RETURN 'Standard Edition'"})
            raiz.executeNR(QString::fromLatin1(s));
        // Type 2 is set before ajustaMariaDB fills in the rest, and then the database is switched
        // to the directory.
        directorio.tipoConexion(2);
        ajustaMariaDB(directorio);
        directorio.baseDatos(QStringLiteral("dervanto"));
        directorio.conecta(true);
        if (!directorio.conexionAbierta())
            return false;
        // creaDirectorio builds the tables that the test below inserts into.
        creaDirectorio(directorio);
        sqlServerEsMariaDB();
        // The central server is given as the test server's host and port, joined by a comma.
        pon("VOX9_SERVIDOR_CENTRAL", (raiz.servidor() + QLatin1Char(',') + QString::number(raiz.puertoTcp())).toLocal8Bit());
        return true;
    }
    // bdstart.cfg lines of the test server's own login, password and the directory database.
    QStringList credenciales() const
    {
        // The password goes in hex form, as clave= lines expect.
        return {QStringLiteral("login=") + raiz.login(), QStringLiteral("clave=") + hex(raiz.Password()),
                QStringLiteral("basedatos=dervanto")};
    }
    QString puerto() const { return QString::number(raiz.puertoTcp()); }

    aConexion raiz;
    aConexion directorio;
};

// The do/while(0) lets the macro stand as a single statement. FAIL and GTEST_SKIP return from the
// enclosing function, so the macro must be used in the test body itself. When hayServicios() is
// true a missing server is a failure; otherwise the test is skipped.
#define EXIGE_DIRECTORIO()                                                              \
    do {                                                                                \
        if (!preparaDirectorio()) {                                                     \
            if (hayServicios())                                                         \
                FAIL() << "el servidor MariaDB de pruebas no responde";                 \
            GTEST_SKIP() << "sin servidor MariaDB de pruebas";                          \
        }                                                                               \
    } while (0)

}  // namespace

// One test for every use of the "dervanto" database, so that no two tests
// running at the same time rebuild it under each other.
TEST_F(ArranqueMariaDB, DirectorioCentral)
{
    EXIGE_DIRECTORIO();
    // The reference contains a quote, so every lookup that uses it must quote it.
    directorio.executeNR(QStringLiteral("INSERT INTO tClientesV9 VALUES (9, 'CLI''9', 'k9')"));
    // The stored server name is one that never resolves; the connection is expected to use the
    // address from tIPs instead, with the test server's login, password and port.
    directorio.executeNR(QStringLiteral("INSERT INTO tBasesDatos VALUES (30, 9, 1, NULL, NULL, 'nada.invalid', NULL, "
                                        "'dervanto', '%1', '%2', '%3', 1)")
                             .arg(raiz.login(), raiz.Password(), puerto()));
    directorio.executeNR(QStringLiteral("INSERT INTO tIPs VALUES ('CLI''9', '%1')").arg(raiz.servidor()));

    {
        SCOPED_TRACE("the host form's lookup, type 1 to the directory");
        fHost f;
        // The lookup writes start.cfg into this folder.
        f.carpetaLanzador = dir.path();
        alAbrirse([](QDialog* d) {
            auto* datos = d->findChild<QLineEdit*>(QStringLiteral("tRefCliente"));
            ASSERT_NE(datos, nullptr);
            datos->setText(QStringLiteral("O'Brien"));
            d->findChild<QLineEdit*>(QStringLiteral("tClaveInstalacion"))->setText(QStringLiteral("k1"));
            d->findChild<QLineEdit*>(QStringLiteral("tAplicacion"))->setText(QStringLiteral("Vox 9"));
            QTest::mouseClick(d->findChild<QPushButton*>(QStringLiteral("bAceptar")), Qt::LeftButton);
        });
        f.obtenerInformacionTorvask();
        // The streamed text is built only when the check fails, so [0] is read only when a message
        // exists. The expected values below come from the directory, not from the fields typed
        // above.
        EXPECT_TRUE(guion->mensajes().empty()) << guion->mensajes()[0].toStdString();
        EXPECT_EQ(f.cTipoConexion->currentIndex(), 2);
        EXPECT_EQ(f.tServidorRemoto->text(), QStringLiteral("srv.remoto.es"));
        EXPECT_EQ(f.tPassword->text(), QStringLiteral("p=1;x"));
        EXPECT_TRUE(QFileInfo::exists(dir.filePath(QStringLiteral("start.cfg"))));
    }
    {
        SCOPED_TRACE("a customer reference with a dynamic address");
        // A single line outside any header gives one unnamed entry, so no selection window opens
        // and the reference goes to the directory.
        escribe(QStringLiteral("bdstart.cfg"), {QStringLiteral("refcliente=CLI'9")});
        aConexion a;
        a.carpetaArranque(dir.path());
        ASSERT_TRUE(a.solicitaConexion()) << (guion->mensajes().empty() ? "" : guion->mensajes()[0].toStdString());
        EXPECT_TRUE(a.conexionAbierta());
        EXPECT_EQ(a.servidor(), raiz.servidor());  // from tIPs, not 'nada.invalid'
        EXPECT_EQ(a.baseDatos(), QStringLiteral("dervanto"));
        EXPECT_EQ(a.puertoTcp(), raiz.puertoTcp());
        EXPECT_EQ(a.login(), raiz.login());
        EXPECT_EQ(a.provider(), QString());  // entry 0 has no provider: kept as stored
        // Three rows: the one inserted above and the two already in the table.
        EXPECT_EQ(a.valorCampo(QStringLiteral("n"), QStringLiteral("SELECT count(*) AS n FROM tClientesV9")).aEntero32(), 3);
    }
    {
        SCOPED_TRACE("dinamico:CLIENTE");
        // A named entry whose server is dinamico: plus the reference gets its address through the
        // directory and connects with the given port and credentials.
        escribe(QStringLiteral("bdstart.cfg"), QStringList{QStringLiteral("!Dinámica"),
                                                           QStringLiteral("servidor=dinamico:CLI'9"),
                                                           QStringLiteral("puerto=") + puerto()} +
                                                   credenciales());
        aConexion a;
        a.carpetaArranque(dir.path());
        // Even a single named entry opens the selection window, so the window must be accepted.
        alAbrirse([](QDialog* d) { QTest::mouseClick(d->findChild<QPushButton*>(QStringLiteral("bAceptar")), Qt::LeftButton); });
        ASSERT_TRUE(a.solicitaConexion());
        EXPECT_EQ(a.servidor(), raiz.servidor());
        // A named entry with no provider line gets the default one.
        EXPECT_EQ(a.provider(), QStringLiteral("SQLOLEDB.1"));
    }
    {
        SCOPED_TRACE("a reference the directory does not know");
        // Clears what the earlier blocks recorded, so the message checked is at index 0.
        guion->olvida();
        // A reference with quotes and OR in it must find nothing, and the message repeats it
        // unchanged.
        escribe(QStringLiteral("bdstart.cfg"), {QStringLiteral("refcliente=nadie' OR '1'='1")});
        aConexion a;
        a.carpetaArranque(dir.path());
        EXPECT_FALSE(a.solicitaConexion());
        // The earlier blocks connected, so this is the first end of the program.
        EXPECT_EQ(finales, 1);
        ASSERT_EQ(guion->mensajes().size(), 1u);
        EXPECT_EQ(guion->mensajes()[0], QStringLiteral("No se encontró servidor en TORVASK asociado al cliente: nadie' OR '1'='1"));
    }
}

TEST_F(ArranqueMariaDB, BaseDeRespaldo)
{
    aConexion propia;
    // Only the root connection is needed here, with no directory.
    if (!ajustaMariaDB(raiz)) {
        if (hayServicios())
            FAIL() << "faltan las variables VOX9_MARIADB_*";
        GTEST_SKIP() << "sin servidor MariaDB de pruebas";
    }
    sqlServerEsMariaDB();
    raiz.conecta(true);
    ASSERT_TRUE(raiz.conexionAbierta());
    // A database name of the test's own, dropped again at the end.
    const QString base = baseDePrueba();
    raiz.executeNR(QStringLiteral("DROP DATABASE IF EXISTS ") + base);
    raiz.executeNR(QStringLiteral("CREATE DATABASE ") + base);
    // This edition function answers with the edition text that esAzure checks for.
    raiz.executeNR(QStringLiteral("CREATE FUNCTION ") + base +
                   QStringLiteral(".SERVERPROPERTY(p VARCHAR(64)) RETURNS VARCHAR(64) DETERMINISTIC RETURN 'SQL Azure'"));
    // The main database listens nowhere; the backup is the test server.
    escribe(QStringLiteral("bdstart.cfg"), {QStringLiteral("servidor=127.0.0.1"), QStringLiteral("puerto=1"),
                                            QStringLiteral("login=x")});
    // respaldobd.cfg holds one line with five fields, in the order aplicaRespaldo reads them.
    escribe(QStringLiteral("respaldobd.cfg"), {raiz.servidor() + QLatin1Char(',') + base + QLatin1Char(',') + raiz.login() +
                                               QLatin1Char(',') + hex(raiz.Password()) + QLatin1Char(',') + puerto()});
    const QString pregunta = QStringLiteral("No pudo realizarse una conexión con la base de datos CENTRAL.\r Se ha "
                                            "encontrado acceso a una base de datos de RESPALDO.\r ¿Desea acceder a ella?");

    // No refuses the backup. The program ends and solicitaConexion returns false, after the
    // failure message and the question.
    guion->respondeNo();
    EXPECT_FALSE(c.solicitaConexion());
    EXPECT_EQ(finales, 1);
    ASSERT_EQ(guion->registros().size(), 2u);
    EXPECT_TRUE(guion->registros()[0].texto.endsWith(QStringLiteral("\r\r No se pudo realizar la conexión con la base de datos.")));
    EXPECT_EQ(guion->registros()[1].texto, pregunta);

    // A second object answers Yes. It connects to the backup's database and port, and the end
    // count stays at one.
    guion->olvida();
    guion->respondeSi();
    aConexion a;
    a.carpetaArranque(dir.path());
    EXPECT_TRUE(a.solicitaConexion());
    EXPECT_EQ(finales, 1);
    EXPECT_TRUE(a.conexionAbierta());
    EXPECT_EQ(a.baseDatos(), base);
    EXPECT_EQ(a.puertoTcp(), raiz.puertoTcp());
    // True only if the edition query reached the function created above.
    EXPECT_TRUE(a.esAzure());  // the edition query was read
    ASSERT_EQ(guion->registros().size(), 2u);
    EXPECT_EQ(guion->registros()[1].texto, pregunta);
    // Drops the database created above.
    raiz.executeNR(QStringLiteral("DROP DATABASE IF EXISTS ") + base);
}
