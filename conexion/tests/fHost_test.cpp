// The host set-up form and its central lookup, driven through the real
// widgets on the offscreen platform; messages through the scripted seam.

#include "dialogoPrueba.h"
#include "directorioPrueba.h"
#include "pruebaConexion.h"

#include <comun/modTorvask1.h>
#include <conexion/fDatosConexionTorvask.h>
#include <conexion/fHost.h>
#include <plataforma/interaccion.h>
#include <plataforma/texto1252.h>

#include <QComboBox>
#include <QFileInfo>
#include <QFile>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

namespace {

// Returns the file's bytes, or the marker "<no existe>" when it cannot be opened, so a missing
// file fails a comparison with a readable value instead of matching an empty expectation.
QByteArray lee(const QString& ruta)
{
    QFile f(ruta);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<no existe>");
}

// Fills the request form when it opens and presses Aceptar (or closes it).
void responde(const QString& referencia, const QString& clave, const QString& aplicacion, bool acepta = true)
{
    // The lambda copies the three texts because it runs later, once the request form opens, after
    // responde has returned.
    alAbrirse([=](QDialog* d) {
        auto* f = qobject_cast<fDatosConexionTorvask*>(d);
        ASSERT_NE(f, nullptr);
        f->tRefCliente->setText(referencia);
        f->tClaveInstalacion->setText(clave);
        f->tAplicacion->setText(aplicacion);
        // Rejecting instead of pressing Aceptar lets a test follow the path where the user
        // dismisses the request form.
        if (acepta)
            QTest::mouseClick(f->bAceptar, Qt::LeftButton);
        else
            f->reject();
    });
}

// The same answers, one request form after another.
void respondeEnOrden(std::vector<std::array<QString, 3>> respuestas)
{
    // Base case: with no answers left, no handler is registered, so any later form gets no
    // scripted answer.
    if (respuestas.empty())
        return;
    // The first answer is copied out before it is erased, and the rest are captured by value, so
    // each handler owns its own shorter list.
    const auto primera = respuestas.front();
    respuestas.erase(respuestas.begin());
    alAbrirse([=](QDialog* d) {
        auto* f = qobject_cast<fDatosConexionTorvask*>(d);
        ASSERT_NE(f, nullptr);
        f->tRefCliente->setText(primera[0]);
        f->tClaveInstalacion->setText(primera[1]);
        f->tAplicacion->setText(primera[2]);
        // The next handler is registered before Aceptar is pressed, so it is already waiting if
        // the press leads the form to ask again after a failed lookup.
        respondeEnOrden(respuestas);
        QTest::mouseClick(f->bAceptar, Qt::LeftButton);
    });
}

// Each test gets a fresh temporary folder as the launcher folder and a scripted interaction that
// records messages instead of showing them. It also gets a new host form.
class Host : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        // Pointing the launcher folder at the temporary folder keeps any start.cfg the lookup
        // writes inside this test's own directory.
        f.carpetaLanzador = dir.path();
    }
    // Clears the directory override so a later test does not reach this test's SQLite file.
    void TearDown() override { fHost::estableceAjusteDirectorio({}); }

    // The directory in a SQLite file of the test's own.
    void directorioSqlite(bool servidorNulo = false)
    {
        const QString ruta = dir.path();
        // A local connection only creates and fills the file; the form reaches the same file later
        // through the override, which selects type 4 with this folder and file name.
        aConexion c;
        ajustaSqlite(c, dir, QStringLiteral("dervanto.db"));
        c.conecta(true);
        ASSERT_TRUE(c.conexionAbierta());
        creaDirectorio(c, servidorNulo);
        // The folder path is captured by value because the override outlives this method.
        fHost::estableceAjusteDirectorio([ruta](aConexion& central) {
            central.tipoConexion(4);
            central.directorioBD(ruta);
            central.baseDatos(QStringLiteral("dervanto.db"));
        });
    }
    QString startCfg() const { return dir.filePath(QStringLiteral("start.cfg")); }

    // Members are built in declaration order and destroyed in reverse, so the form is destroyed
    // first and the temporary folder last.
    QTemporaryDir dir;
    plataforma::InteraccionGuionadaTemporal guion;
    fHost f;
};

}  // namespace

TEST_F(Host, TitulosYContenidoInicial)
{
    EXPECT_EQ(f.windowTitle(), QStringLiteral("Datos de Conexión"));
    EXPECT_TRUE(f.isModal());
    QStringList motores;
    for (int i = 0; i < f.cTipoConexion->count(); ++i)
        motores << f.cTipoConexion->itemText(i);
    EXPECT_EQ(motores, QStringList({"MS Access", "SQL Server", "MySQL", "ORACLE", "SQLite"}));
    // No engine is chosen at first, yet the port box already shows 1433.
    EXPECT_EQ(f.cTipoConexion->currentIndex(), -1);
    EXPECT_EQ(f.tPuerto->text(), QStringLiteral("1433"));
    EXPECT_EQ(f.tAplicacion->text(), QStringLiteral("vox9.exe"));
    EXPECT_EQ(f.bObtenerInformacionTorvask->text(), QStringLiteral("Obtener información de acceso"));
    EXPECT_TRUE(f.fOracle->isHidden());
    EXPECT_FALSE(f.fPuerto->isHidden());
    EXPECT_TRUE(f.oServidorLocal->isChecked());
    EXPECT_TRUE(f.tServidorLocal->isEnabled());
    EXPECT_FALSE(f.tServidorRemoto->isEnabled());
    EXPECT_EQ(f.tPassword->echoMode(), QLineEdit::Password);
    EXPECT_FALSE(f.seAcepto());
    // Every control the launcher reads is found by its name.
    for (const char* nombre : {"cTipoConexion", "tProvider", "tSid", "oServidorLocal", "tServidorLocal",
                               "tServidorRemoto", "tBaseDatos", "tLogin", "tPassword", "tPassword2", "tPuerto",
                               "tAplicacion", "fPuerto", "fOracle", "fAplicacion", "bAceptar", "bCancelar"})
        EXPECT_NE(f.findChild<QWidget*>(QLatin1String(nombre)), nullptr) << nombre;
}

TEST_F(Host, ElMotorElegidoCambiaProveedorPuertoYGrupos)
{
    // Each case pairs an engine's combo index with the provider text, port text and group
    // visibility that choosing it must leave.
    struct Caso {
        int motor;
        const char* provider;
        const char* puerto;
        bool puertoVisible;
        bool oracleVisible;
    };
    // In this order: ORACLE then SQL Server undoes what ORACLE set.
    const Caso casos[] = {
        {3, "OraOLEDB.Oracle", "1521", true, true}, {1, "", "1433", true, false}, {2, "", "3306", true, false},
        {0, "", "", false, false},                  {4, "", "", false, false},    {3, "OraOLEDB.Oracle", "1521", true, true},
    };
    // A provider typed by hand shows that choosing ORACLE overwrites it and that the engines after
    // it clear it.
    f.tProvider->setText(QStringLiteral("otro"));
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.motor);
        f.cTipoConexion->setCurrentIndex(c.motor);
        EXPECT_EQ(f.tProvider->text(), QString::fromLatin1(c.provider));
        EXPECT_EQ(f.tPuerto->text(), QString::fromLatin1(c.puerto));
        EXPECT_EQ(!f.fPuerto->isHidden(), c.puertoVisible);
        EXPECT_EQ(!f.fOracle->isHidden(), c.oracleVisible);
    }
}

TEST_F(Host, OpcionLocalORemota)
{
    f.tServidorLocal->setText(QStringLiteral("local"));
    f.tServidorRemoto->setText(QStringLiteral("remoto"));
    QTest::mouseClick(f.oServidorRemoto, Qt::LeftButton);
    f.oServidorRemoto->setChecked(true);
    EXPECT_FALSE(f.tServidorLocal->isEnabled());
    EXPECT_TRUE(f.tServidorRemoto->isEnabled());
    // The enabled box gets a white background and the disabled one takes the form's button colour.
    EXPECT_EQ(f.tServidorRemoto->palette().color(QPalette::Base), QColor(Qt::white));
    EXPECT_EQ(f.tServidorLocal->palette().color(QPalette::Base), f.palette().color(QPalette::Button));
    // servidor() returns the text of whichever box the chosen option enables.
    EXPECT_EQ(f.servidor(), QStringLiteral("remoto"));
    f.oServidorLocal->setChecked(true);
    EXPECT_TRUE(f.tServidorLocal->isEnabled());
    EXPECT_FALSE(f.tServidorRemoto->isEnabled());
    EXPECT_EQ(f.servidor(), QStringLiteral("local"));
}

TEST_F(Host, ValidacionEnOrdenYAceptar)
{
    f.show();
    // Everything wrong at once: one message, the lines in their order.
    f.tPuerto->setText(QStringLiteral("14x"));
    f.tPassword->setText(QStringLiteral("a"));
    f.tServidorLocal->setText(QStringLiteral("   "));
    QTest::mouseClick(f.bAceptar, Qt::LeftButton);
    ASSERT_EQ(guion->mensajes().size(), 1u);
    EXPECT_EQ(guion->mensajes()[0], QStringLiteral("·No se seleccionó tipo de conexión.\r"
                                                   "·Dirección del servidor Nula.\r"
                                                   "·Base de datos nula.\r"
                                                   "·Login de acceso nula.\r"
                                                   "·Los passwords introducidos no coinciden.\r"
                                                   "·Nº de Puerto incorrecto.\r"));
    // When there are faults the form stays open and is not accepted.
    EXPECT_TRUE(f.isVisible());
    EXPECT_FALSE(f.seAcepto());

    // The remote box counts only with the remote option.
    f.cTipoConexion->setCurrentIndex(1);
    f.tServidorRemoto->setText(QStringLiteral("srv"));
    f.tBaseDatos->setText(QStringLiteral("db"));
    f.tLogin->setText(QStringLiteral("u"));
    f.tPassword->clear();
    // "1.5" is still refused, so the port must be a whole number. The server is still missing
    // because the local option is chosen and the local box holds only spaces.
    f.tPuerto->setText(QStringLiteral("1.5"));
    EXPECT_EQ(f.faltasDatos(), QStringLiteral("·Dirección del servidor Nula.\r·Nº de Puerto incorrecto.\r"));
    f.oServidorRemoto->setChecked(true);
    f.tPuerto->setText(QStringLiteral("1433"));
    // An empty password in both boxes is valid.
    EXPECT_EQ(f.faltasDatos(), QString());
    // Clears the recorded messages so the next check sees only what this click produces.
    guion->olvida();
    QTest::mouseClick(f.bAceptar, Qt::LeftButton);
    EXPECT_TRUE(guion->mensajes().empty());
    EXPECT_TRUE(f.seAcepto());
    EXPECT_FALSE(f.isVisible());
    EXPECT_EQ(f.result(), QDialog::Accepted);
}

TEST_F(Host, FicherosSinPuertoSeAceptan)
{
    // MS Access and SQLite hide and empty the port: no port fault for them.
    for (int motor : {0, 4}) {
        SCOPED_TRACE(motor);
        // Choosing engine 0 or 4 empties the port, so the port check does not run for them.
        f.cTipoConexion->setCurrentIndex(motor);
        f.tServidorLocal->setText(QStringLiteral("/datos"));
        f.tBaseDatos->setText(QStringLiteral("almacen.db"));
        f.tLogin->setText(QStringLiteral("u"));
        EXPECT_EQ(f.tPuerto->text(), QString());
        EXPECT_EQ(f.faltasDatos(), QString());
    }
}

TEST_F(Host, CancelarNoAcepta)
{
    f.cTipoConexion->setCurrentIndex(1);
    f.tServidorLocal->setText(QStringLiteral("srv"));
    f.tBaseDatos->setText(QStringLiteral("db"));
    f.tLogin->setText(QStringLiteral("u"));
    // The handler presses Cancelar as soon as exec() shows the form, which makes exec() return.
    alAbrirse([](QDialog* d) { QTest::mouseClick(d->findChild<QPushButton*>(QStringLiteral("bCancelar")), Qt::LeftButton); });
    f.exec();
    EXPECT_FALSE(f.seAcepto());
    // Cancelling shows no validation message even though the data would have passed.
    EXPECT_TRUE(guion->mensajes().empty());
}

TEST_F(Host, BusquedaCentralConVueltasHastaEncontrar)
{
    directorioSqlite();
    // No client, an apostrophe that tries to widen the statement, no such
    // application; then the client whose reference holds an apostrophe.
    respondeEnOrden({{"nadie", "k1", "Vox 9"},
                     {"x' OR '1'='1", "k1' OR '1'='1", "Vox 9"},
                     {"O'Brien", "k1", "Contabilidad"},
                     {"O'Brien", "k1", "Vox 9"}});
    // A single click runs the whole lookup: the request form opens again after each failed answer
    // until the fourth succeeds, so there is one message per failed round.
    QTest::mouseClick(f.bObtenerInformacionTorvask, Qt::LeftButton);
    ASSERT_EQ(guion->mensajes().size(), 3u);
    EXPECT_EQ(guion->mensajes()[0],
              QStringLiteral("No se encuentra ningún cliente con referencia: nadie y la clave de instalación introducida."));
    // The quoted text matches no client, so the reference and key are compared as plain values
    // rather than becoming part of the statement.
    EXPECT_EQ(guion->mensajes()[1], QStringLiteral("No se encuentra ningún cliente con referencia: x' OR '1'='1 y la "
                                                   "clave de instalación introducida."));
    EXPECT_EQ(guion->mensajes()[2],
              QStringLiteral("No se existe aplicación asociada al cliente seleccionado con el nombre: Contabilidad"));
    // The row fills the form; the engine reaction ran (MySQL), then the port came from the row.
    EXPECT_EQ(f.cTipoConexion->currentIndex(), 2);
    EXPECT_EQ(f.tServidorRemoto->text(), QStringLiteral("srv.remoto.es"));
    EXPECT_EQ(f.tServidorLocal->text(), QStringLiteral("srv-local"));
    EXPECT_EQ(f.tBaseDatos->text(), QStringLiteral("gestion"));
    EXPECT_EQ(f.tLogin->text(), QStringLiteral("ana"));
    EXPECT_EQ(f.tPassword->text(), QStringLiteral("p=1;x"));
    EXPECT_EQ(f.tPassword2->text(), QStringLiteral("p=1;x"));
    // The row's 3307 replaces the 3306 that choosing MySQL set, which shows the row's values are
    // applied after the engine change.
    EXPECT_EQ(f.tPuerto->text(), QStringLiteral("3307"));
    EXPECT_EQ(f.tProvider->text(), QString());
    EXPECT_EQ(f.tAplicacion->text(), QStringLiteral("vox9.exe"));
    EXPECT_TRUE(f.oServidorLocal->isChecked());  // the option is the user's
    EXPECT_EQ(f.faltasDatos(), QString());

    // start.cfg, written once: Windows-1252, CR LF, control code first.
    const QByteArray esperado =
        modTorvask1::codigoControl(QStringLiteral("#Fichero de configuración del cliente VOX 9"
                                                  "#Tipo de Punto (venta,administracion)"
                                                  "tipoPunto=administracion"
                                                  "tipoPerfil=variable"
                                                  "permiso=general"))
            .toLatin1() +
        "\r\n#Fichero de configuraci\xF3n del cliente VOX 9\r\n#Tipo de Punto (venta,administracion)\r\n"
        "tipoPunto=administracion\r\ntipoPerfil=variable\r\npermiso=general\r\n\r\n";
    EXPECT_EQ(lee(startCfg()), esperado);
}

TEST_F(Host, StartCfgNoSeSobrescribe)
{
    directorioSqlite();
    // An existing start.cfg is left byte for byte as it was after a successful lookup.
    ASSERT_TRUE(plataforma::escribeLineas1252(startCfg(), {QStringLiteral("tipoPunto=venta")}));
    responde(QStringLiteral("O'Brien"), QStringLiteral("k1"), QStringLiteral("Vox 9"));
    f.obtenerInformacionTorvask();
    EXPECT_EQ(f.tBaseDatos->text(), QStringLiteral("gestion"));
    EXPECT_EQ(lee(startCfg()), QByteArray("tipoPunto=venta\r\n"));
    // Its control code, by hand: the sum of position x code over the five lines.
    const QString texto = lineasStartCfg().mid(1, 5).join(QString());
    int32_t suma = 0;
    for (int i = 0; i < texto.size(); ++i)
        suma += (i + 1) * plataforma::codigo1252(texto[i]);
    EXPECT_EQ(lineasStartCfg().value(0), QString::number(suma) + QChar(65 + suma % 24) + QString::number(suma % 2000) +
                                             QString::number(suma % 17) + QChar(65 + suma % 10) +
                                             QString::number(suma % 8));
}

TEST_F(Host, BusquedaQueTerminaSinRellenar)
{
    // The request closed, an empty key, a row without a server: the form
    // stays as it was and no start.cfg is written.
    directorioSqlite(true);
    // Closing the request form, or leaving the key empty, ends the lookup with no message.
    responde(QStringLiteral("O'Brien"), QStringLiteral("k1"), QStringLiteral("Vox 9"), false);
    f.obtenerInformacionTorvask();
    responde(QStringLiteral("O'Brien"), QString(), QStringLiteral("Vox 9"));
    f.obtenerInformacionTorvask();
    EXPECT_TRUE(guion->mensajes().empty());
    responde(QStringLiteral("O'Brien"), QStringLiteral("k1"), QStringLiteral("Vox 9"));
    f.obtenerInformacionTorvask();
    ASSERT_EQ(guion->mensajes().size(), 1u);
    // A row without a server is refused with a message, and nothing from it reaches the form.
    EXPECT_TRUE(guion->mensajes()[0].startsWith(QStringLiteral("El directorio central no indica el servidor")));
    EXPECT_EQ(f.tBaseDatos->text(), QString());
    EXPECT_EQ(f.cTipoConexion->currentIndex(), -1);
    EXPECT_FALSE(QFileInfo::exists(startCfg()));
}

TEST_F(Host, ElegirOracleDesdeElDirectorioSinEjecutable)
{
    directorioSqlite();
    responde(QStringLiteral("O'Brien"), QStringLiteral("k1"), QStringLiteral("Sin ejecutable"));
    // A name typed beforehand stays when the application row has a NULL executable.
    f.tAplicacion->setText(QStringLiteral("mia.exe"));
    f.obtenerInformacionTorvask();
    // Type 3 in the row selects ORACLE, which shows the Oracle group.
    EXPECT_EQ(f.cTipoConexion->currentIndex(), 3);
    EXPECT_FALSE(f.fOracle->isHidden());
    EXPECT_EQ(f.tSid->text(), QStringLiteral("ORCL"));
    EXPECT_EQ(f.tServidorLocal->text(), QString());  // null gives an empty text
    // Choosing ORACLE sets 1521, but the row's NULL port then empties the box.
    EXPECT_EQ(f.tPuerto->text(), QString());
    EXPECT_EQ(f.tAplicacion->text(), QStringLiteral("mia.exe"));  // no executable: kept
}

namespace {

// The directory as it is reached for real: connection type 1 to the address
// of VOX9_SERVIDOR_CENTRAL, database, user and password "dervanto"; the SQL
// Server provider is pointed at the MariaDB test server by the provider
// override file.
class HostDirectorioMariaDB : public Host {
protected:
    // Writes a provider file that maps sqloledb.1 to MariaDB and exports its path. It also records
    // the central server variable so that TearDown can put both back.
    void SetUp() override
    {
        Host::SetUp();
        const QString mapa = dir.filePath(QStringLiteral("proveedores.conf"));
        QFile m(mapa);
        ASSERT_TRUE(m.open(QIODevice::WriteOnly));
        m.write("sqloledb.1 = MariaDB\n");
        m.close();
        guarda("VOX9_ADO_PROVEEDORES", mapa.toLocal8Bit());
        // The server variable is recorded here, set empty, so its earlier value is restored even
        // though each test sets the address later through servidor().
        guarda("VOX9_SERVIDOR_CENTRAL", QByteArray());
    }
    void TearDown() override
    {
        // A null saved value means the variable was not set before, so it is removed rather than
        // left empty.
        for (const auto& [nombre, valor] : anteriores)
            if (valor.isNull())
                qunsetenv(nombre);
            else
                qputenv(nombre, valor);
        Host::TearDown();
    }
    void guarda(const char* nombre, const QByteArray& valor)
    {
        anteriores.emplace_back(nombre, qgetenv(nombre));
        qputenv(nombre, valor);
    }
    // Sets the address without recording it again; the value from before the test was already
    // saved in SetUp.
    static void servidor(const QString& direccion) { qputenv("VOX9_SERVIDOR_CENTRAL", direccion.toLocal8Bit()); }

    // The names are string literals, so the stored pointers stay valid until TearDown.
    std::vector<std::pair<const char*, QByteArray>> anteriores;
};

}  // namespace

TEST_F(HostDirectorioMariaDB, DirectorioCaido)
{
    // Nothing listens on port 1: the connection class's message, nothing else.
    servidor(QStringLiteral("127.0.0.1,1"));
    f.tBaseDatos->setText(QStringLiteral("mia"));
    f.obtenerInformacionTorvask();
    // Only one message is recorded, the connection's own error, and the lookup adds no message of
    // its own.
    ASSERT_EQ(guion->registros().size(), 1u);
    EXPECT_EQ(guion->registros()[0].titulo, QStringLiteral("Objeto AConexion"));
    EXPECT_TRUE(guion->registros()[0].texto.startsWith(QStringLiteral("Error abriendo la base de datos.\r")));
    // The form keeps what was typed, and no start.cfg appears when the directory cannot be
    // reached.
    EXPECT_EQ(f.tBaseDatos->text(), QStringLiteral("mia"));
    EXPECT_FALSE(QFileInfo::exists(startCfg()));
}
