// The launcher's start-up end to end: settings line from the command line or
// dervanto.ini, the rewritten dervanto.ini, the fetch through the download
// window, and the actions "E" and "I".

#include "cDervanto.h"
#include "modDervanto.h"

#include "dialogoPrueba.h"
#include "pruebaConexion.h"
#include "reenviadorTcp.h"

#include <comun/modTorvask1.h>
#include <conexion/fHost.h>
#include <plataforma/compresor.h>
#include <plataforma/eventos.h>
#include <plataforma/interaccion.h>
#include <plataforma/sistema.h>
#include <plataforma/texto1252.h>

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTest>

namespace {

// Returns the file's bytes, or the marker "<no existe>" when it cannot be opened, so a missing
// file never equals expected content and shows up readably in a failed EXPECT_EQ.
QByteArray lee(const QString& ruta)
{
    QFile f(ruta);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<no existe>");
}

// Polls every 50 ms, pumping events, until `ruta` exists or `segundos` pass. The extra 100 ms
// pause gives a file that has just appeared time to be filled before the caller reads it. The
// negative tests call it with 2 s just to wait and show that nothing appears.
bool esperaFichero(const QString& ruta, int segundos)
{
    const int64_t limite = plataforma::milisegundosMonotonicos() + segundos * 1000LL;
    while (!QFileInfo::exists(ruta) && plataforma::milisegundosMonotonicos() < limite)
        plataforma::esperaConMensajes(50);
    plataforma::esperaConMensajes(100);
    return QFileInfo::exists(ruta);
}

// The password as the launcher is expected to store it in dervanto.ini: scrambled by
// encriptaPassword, then turned into hexadecimal text.
QString hex(const QString& password)
{
    return modTorvask1::cadenaAHex(modTorvask1::encriptaPassword(password));
}

// Each test gets a fresh temporary folder, an Entorno pointing into it, and a connection `c` that
// the test points at SQLite or MariaDB before it calls preparaAlmacen.
class Lanzador : public ::testing::Test {
protected:
    // A failed ASSERT here only leaves SetUp, but gtest then skips the test body.
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        // Only the launcher folder is created. The system folder is left for the code under test,
        // which receives copied components there (see the "I" action test).
        entorno.carpetaLanzador = dir.filePath(QStringLiteral("puesto"));
        entorno.carpetaSistema = dir.filePath(QStringLiteral("sistema"));
        // The build supplies the registration program through REGSVR32_EXE.
        entorno.regsvr32 = QStringLiteral(REGSVR32_EXE);
        entorno.segundosEsperaMaxima = 60;
        QDir().mkpath(entorno.carpetaLanzador);
    }

    // A store in `c` with these files at these store paths.
    void preparaAlmacen(const QList<QPair<QString, QByteArray>>& ficheros)
    {
        // A second cDervanto bound to the same open connection creates the tables and uploads the
        // files, so the launcher later reads what this helper wrote.
        cDervanto s;
        s.conexion_ac(&c);
        s.creaTablas();
        // Each file goes through the same scratch file "subida", overwritten on each pass. A
        // failed ASSERT inside this void helper only returns from it; the calling test keeps
        // running.
        for (const auto& [ruta, datos] : ficheros) {
            const QFileInfo info(ruta);
            const QString origen = dir.filePath(QStringLiteral("subida"));
            QFile f(origen);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(datos);
            f.close();
            // QFileInfo gives "." for a bare name. Such a file goes into folder 1; otherwise its
            // folder path, e.g. "Sistema/Ocx", is created in the store first.
            const QString carpeta = info.path() == QLatin1String(".") ? QString() : info.path();
            ASSERT_TRUE(s.subeFichero(carpeta.isEmpty() ? 1 : s.creaDirectorio(carpeta), origen, info.fileName(), false, false));
        }
    }

    // Decoding as Latin-1 maps each byte to one character, so it is suitable for comparing
    // ASCII-only lines. The non-ASCII case compares raw bytes with lee instead.
    QString ini() const { return QString::fromLatin1(lee(entorno.carpetaLanzador + QStringLiteral("/dervanto.ini"))); }

    void escribeIni(const QString& linea)
    {
        // The line is written in Windows-1252. The tests then expect the file to end in "\r\n"
        // after the launcher rewrites it.
        ASSERT_TRUE(plataforma::escribeLineas1252(entorno.carpetaLanzador + QStringLiteral("/dervanto.ini"), {linea}));
    }

    // The MariaDB store, for the types that go through a server.
    bool preparaMariaDB()
    {
        // False when the MariaDB test settings cannot be applied or the connection does not open.
        // EXIGE_ALMACEN_MARIADB turns that into a failure or a skip.
        if (!ajustaMariaDBPropia(c))
            return false;
        c.conecta(true);
        return c.conexionAbierta();
    }

    QString parametrosMariaDB() const
    {
        // "servidor,baseDatos,login," with a trailing comma, so callers append the password
        // directly, then the port.
        return c.servidor() + QLatin1Char(',') + c.baseDatos() + QLatin1Char(',') + c.login() + QLatin1Char(',');
    }

    // Removed with everything in it when the fixture ends, so each test starts with no
    // dervanto.ini.
    QTemporaryDir dir;
    modDervanto::Entorno entorno;
    aConexion c;
};

// Written as a macro because FAIL() and GTEST_SKIP() return from the enclosing function and must
// end the test body itself. When hayServicios() is true, a missing server is a failure; otherwise
// the test is skipped. The do/while(0) makes it act as one statement.
#define EXIGE_ALMACEN_MARIADB()                                                         \
    do {                                                                                \
        if (!preparaMariaDB()) {                                                        \
            if (hayServicios())                                                         \
                FAIL() << "el servidor MariaDB de pruebas no responde";                 \
            GTEST_SKIP() << "sin servidor MariaDB de pruebas";                          \
        }                                                                               \
    } while (0)

}  // namespace

TEST_F(Lanzador, SinLineaNiIniTerminaSinHacerNada)
{
    // With neither, the host form asks; closed, the launcher ends.
    plataforma::InteraccionGuionadaTemporal guion;
    // Arguments that are only blanks count the same as no arguments: the host form opens, and
    // rejecting it ends the run.
    for (const QStringList& argumentos : {QStringList(), QStringList({QStringLiteral("  "), QStringLiteral(" ")})}) {
        alAbrirse([](QDialog* d) { d->reject(); });
        EXPECT_EQ(modDervanto::Main(argumentos, entorno), modDervanto::kNoDescargado);
    }
    // A cancelled form leaves no dervanto.ini behind.
    EXPECT_FALSE(QFileInfo::exists(entorno.carpetaLanzador + QStringLiteral("/dervanto.ini")));
    // Fewer than five parameters: nothing either.
    EXPECT_EQ(modDervanto::Main({QStringLiteral("srv,db,u,clave")}, entorno), modDervanto::kNoDescargado);
    EXPECT_FALSE(QFileInfo::exists(entorno.carpetaLanzador + QStringLiteral("/dervanto.ini")));
}

TEST_F(Lanzador, PrimeraVezElFormularioDeHostDaLaConexion)
{
    plataforma::InteraccionGuionadaTemporal guion;
    // The store in a folder whose name is not ASCII, to see dervanto.ini in Windows-1252.
    const QString carpeta = dir.filePath(QStringLiteral("almacén"));
    QDir().mkpath(carpeta);
    // The database file sits in the temporary folder, but the form below names the non-ASCII
    // folder as server. directorioBD points `c` there, so the upload lands where the launcher will
    // look.
    ajustaSqlite(c, dir, QStringLiteral("almacen.db"));
    c.directorioBD(carpeta);
    c.conecta(true);
    ASSERT_TRUE(c.conexionAbierta());
    preparaAlmacen({{QStringLiteral("vox9.exe"), QByteArray("aplicacion v3")}});

    // First the user cancels: nothing is written, nothing fetched.
    alAbrirse([](QDialog* d) { QTest::mouseClick(d->findChild<QPushButton*>(QStringLiteral("bCancelar")), Qt::LeftButton); });
    EXPECT_EQ(modDervanto::Main({}, entorno), modDervanto::kNoDescargado);
    EXPECT_FALSE(QFileInfo::exists(entorno.carpetaLanzador + QStringLiteral("/dervanto.ini")));

    // Then fills the form in: SQLite, the folder as server and the file as database.
    alAbrirse([carpeta](QDialog* d) {
        auto* f = qobject_cast<fHost*>(d);
        ASSERT_NE(f, nullptr);
        // Index 4 is SQLite, matching the order the terminal prompt lists. The password holds
        // comma, pipe and equals, which are separators in the settings line; the expected ini
        // shows it stored as hex, so they cannot split fields.
        f->cTipoConexion->setCurrentIndex(4);
        f->tServidorLocal->setText(carpeta);
        f->tBaseDatos->setText(QStringLiteral("almacen.db"));
        f->tLogin->setText(QStringLiteral("nadie"));
        f->tPassword->setText(QStringLiteral("c,l|a=ve"));
        f->tPassword2->setText(QStringLiteral("c,l|a=ve"));
        QTest::mouseClick(f->bAceptar, Qt::LeftButton);
    });
    EXPECT_EQ(modDervanto::Main({}, entorno), modDervanto::kDescargado);
    // A successful first start shows no message to the user.
    EXPECT_TRUE(guion->mensajes().empty());
    EXPECT_EQ(lee(entorno.carpetaLanzador + QStringLiteral("/vox9.exe")), QByteArray("aplicacion v3"));
    // The form's line had the application name, so the file now holds the
    // long form, still SQLite, with the scrambled password and port 0.
    EXPECT_EQ(lee(entorno.carpetaLanzador + QStringLiteral("/dervanto.ini")),
              plataforma::aWindows1252(QStringLiteral("4,,|") + carpeta + QStringLiteral(",almacen.db,nadie,") +
                                       hex(QStringLiteral("c,l|a=ve")) + QStringLiteral(",0,,") +
                                       entorno.carpetaLanzador + QStringLiteral(",vox9.exe\r\n")));
    // Checks the raw byte for "é" in Windows-1252, which a UTF-8 file would not contain.
    EXPECT_TRUE(lee(entorno.carpetaLanzador + QStringLiteral("/dervanto.ini")).contains("almac\xE9n"));
    // The next plain start needs no form.
    QFile::remove(entorno.carpetaLanzador + QStringLiteral("/vox9.exe"));
    // Deleting vox9.exe first proves the second start fetched it again using only the saved file.
    EXPECT_EQ(modDervanto::Main({}, entorno), modDervanto::kDescargado);
    EXPECT_EQ(lee(entorno.carpetaLanzador + QStringLiteral("/vox9.exe")), QByteArray("aplicacion v3"));
}

TEST_F(Lanzador, PrimeraVezSinPantallaDiceComoPasarLaLinea)
{
    // The program itself, with no display: it cannot show the form, so it
    // says how to give the settings line and ends with 1, writing nothing.
    const QString programa = entorno.carpetaLanzador + QStringLiteral("/dervanto");
    // DERVANTO_EXE is the built launcher; the copy is run from the launcher folder so it looks for
    // dervanto.ini there.
    ASSERT_TRUE(QFile::copy(QStringLiteral(DERVANTO_EXE), programa));
    QFile::setPermissions(programa, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Removing all three variables leaves Qt no display and no platform override, such as an
    // offscreen one, so the form cannot be shown.
    env.remove(QStringLiteral("DISPLAY"));
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    env.remove(QStringLiteral("QT_QPA_PLATFORM"));
    QProcess p;
    p.setProcessEnvironment(env);
    p.setWorkingDirectory(entorno.carpetaLanzador);
    p.start(programa, {});
    // Closing stdin gives the program end-of-input at once, so it cannot wait on the terminal
    // questions.
    p.closeWriteChannel();
    ASSERT_TRUE(p.waitForFinished(60000));
    EXPECT_EQ(p.exitCode(), modDervanto::kNoDescargado);
    const QString salida = QString::fromUtf8(p.readAllStandardError());
    // The usage text on stderr names the expected order of the settings-line fields.
    EXPECT_TRUE(salida.contains(QStringLiteral("dervanto \"tipo,proveedor,sid|servidor,baseDatos,login,password,puerto\"")))
        << salida.toStdString();
    EXPECT_FALSE(QFileInfo::exists(entorno.carpetaLanzador + QStringLiteral("/dervanto.ini")));
}

namespace {

// Reads what a program writes until `texto` appears (or 20 s pass).
bool esperaSalida(QProcess& p, QByteArray& salida, const QByteArray& texto)
{
    // Appends whatever arrives in 200 ms reads until `texto` is in `salida` or 20 s have passed.
    // It returns whether the text was found.
    const int64_t limite = plataforma::milisegundosMonotonicos() + 20000;
    while (!salida.contains(texto) && plataforma::milisegundosMonotonicos() < limite) {
        p.waitForReadyRead(200);
        salida += p.readAll();
    }
    return salida.contains(texto);
}

}  // namespace

TEST_F(Lanzador, PrimeraVezEnUnTerminalSinPantalla)
{
    // The program itself on a pseudo-terminal (script), with no display: the
    // form's questions on the terminal, a fault and its text, the passwords
    // never shown, then the fetch.
    ajustaSqlite(c, dir, QStringLiteral("almacen.db"));
    c.conecta(true);
    ASSERT_TRUE(c.conexionAbierta());
    preparaAlmacen({{QStringLiteral("vox9.exe"), QByteArray("desde el terminal")}});
    const QString programa = entorno.carpetaLanzador + QStringLiteral("/dervanto");
    ASSERT_TRUE(QFile::copy(QStringLiteral(DERVANTO_EXE), programa));
    QFile::setPermissions(programa, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("DISPLAY"));
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    env.remove(QStringLiteral("QT_QPA_PLATFORM"));
    QProcess p;
    p.setProcessEnvironment(env);
    p.setWorkingDirectory(entorno.carpetaLanzador);
    // The util-linux script runs the launcher on a pseudo-terminal: -q silences its own banner, -e
    // passes on the launcher's exit code, -c gives the command, and /dev/null discards the
    // typescript.
    p.start(QStringLiteral("script"), {QStringLiteral("-qec"), programa, QStringLiteral("/dev/null")});
    ASSERT_TRUE(p.waitForStarted());
    QByteArray salida;
    // Each step waits for a prompt, then types its answer. Empty answers accept what the prompt
    // offers; the second round relies on that to keep the folder, database and login from the
    // first round.
    const std::pair<const char*, QString> pasos[] = {
        {"Conexion: (0 MS Access, 1 SQL Server, 2 MySQL, 3 ORACLE, 4 SQLite)", QStringLiteral("4")},
        {"Local:", dir.path()},
        {"Base de Datos", QStringLiteral("almacen.db")},
        {"Login", QStringLiteral("nadie")},
        {"Password", QStringLiteral("Secreto1")},
        {"Repita Password", QStringLiteral("Secreto2")},
        {"Proveedor:", QString()},
        {"Aplicaci", QString()},
        // The passwords differ: the fault, then the questions again.
        {"Los passwords introducidos no coinciden.", QStringLiteral("4")},
        {"Local:", QString()},
        {"Base de Datos", QString()},
        {"Login", QString()},
        {"Password", QStringLiteral("Secreto1")},
        {"Repita Password", QStringLiteral("Secreto1")},
        {"Proveedor:", QString()},
        {"Aplicaci", QString()},
    };
    // `desde` marks the end of the last prompt matched, so a repeated prompt such as "Local:" is
    // matched at its new occurrence, not the earlier one. E.g. after "Repita Password" the search
    // starts past it, so "Los passwords…" and the second "Local:" are found in order.
    qsizetype desde = 0;
    for (const auto& [pregunta, respuesta] : pasos) {
        SCOPED_TRACE(pregunta);
        QByteArray resto = salida.mid(desde);
        ASSERT_TRUE(esperaSalida(p, resto, pregunta)) << salida.toStdString() << resto.toStdString();
        // esperaSalida appends to `resto` only; the earlier output is rejoined in front so
        // `salida` keeps the whole transcript for failure messages.
        salida = salida.left(desde) + resto;
        desde = salida.indexOf(pregunta, desde) + qstrlen(pregunta);
        // Answers use the local 8-bit encoding, as the terminal program would read typed text.
        p.write(respuesta.toLocal8Bit() + '\n');
    }
    ASSERT_TRUE(p.waitForFinished(120000));
    salida += p.readAll();
    EXPECT_EQ(p.exitCode(), modDervanto::kDescargado) << salida.toStdString();
    // The terminal echoes what is typed (the user), never the passwords.
    EXPECT_TRUE(salida.contains("nadie")) << salida.toStdString();
    // Neither Secreto1 nor Secreto2 may appear: the terminal echoes the login "nadie" but must not
    // echo either password.
    EXPECT_FALSE(salida.contains("Secreto")) << salida.toStdString();
    EXPECT_EQ(lee(entorno.carpetaLanzador + QStringLiteral("/vox9.exe")), QByteArray("desde el terminal"));
    // Only the matching second pair counts: the saved password is Secreto1.
    EXPECT_EQ(ini(), QStringLiteral("4,,|") + dir.path() + QStringLiteral(",almacen.db,nadie,") + hex(QStringLiteral("Secreto1")) +
                         QStringLiteral(",0,,") + entorno.carpetaLanzador + QStringLiteral(",vox9.exe\r\n"));
}

TEST_F(Lanzador, LineaConNumerosQueNoLoSon)
{
    plataforma::InteraccionGuionadaTemporal guion;
    // The ini holds a usable line; the command-line line, with a word as port, takes precedence
    // and is refused.
    escribeIni(QStringLiteral("4,,|srv,db,u,ABCD,0"));
    EXPECT_EQ(modDervanto::Main({QStringLiteral("4,,|srv,db,u,clave,puerto")}, entorno), modDervanto::kLineaNoValida);
    ASSERT_EQ(guion->mensajes().size(), 1u);
    // Exactly one message, naming the offending port text in «» quotes.
    EXPECT_EQ(guion->mensajes()[0], QStringLiteral("La línea de parámetros no es válida: el puerto «puerto» no es un número."));
    // dervanto.ini is not rewritten from a line that cannot be used.
    EXPECT_EQ(ini(), QStringLiteral("4,,|srv,db,u,ABCD,0\r\n"));
}

TEST_F(Lanzador, SqliteCincoParametrosDesdeLaLineaDeComandos)
{
    ajustaSqlite(c, dir, QStringLiteral("almacen.db"));
    c.conecta(true);
    ASSERT_TRUE(c.conexionAbierta());
    preparaAlmacen({{QStringLiteral("vox9.exe"), QByteArray("aplicacion v2")}});
    // The line as the shell splits it: rejoined with single blanks.
    const QStringList argumentos{QStringLiteral("4,,|") + dir.path() + QStringLiteral(",almacen.db,nadie,mi"),
                                 QStringLiteral("clave,0")};
    EXPECT_EQ(modDervanto::Main(argumentos, entorno), modDervanto::kDescargado);
    EXPECT_EQ(lee(entorno.carpetaLanzador + QStringLiteral("/vox9.exe")), QByteArray("aplicacion v2"));
    // A five-field line is rewritten in five fields, only the password turned into hex; no store
    // folder, target folder or file name is added.
    EXPECT_EQ(ini(), QStringLiteral("4,,|") + dir.path() + QStringLiteral(",almacen.db,nadie,") + hex(QStringLiteral("mi clave")) +
                         QStringLiteral(",0\r\n"));
    // The next plain start reads the rewritten file.
    QFile::remove(entorno.carpetaLanzador + QStringLiteral("/vox9.exe"));
    EXPECT_EQ(modDervanto::Main({}, entorno), modDervanto::kDescargado);
    EXPECT_EQ(lee(entorno.carpetaLanzador + QStringLiteral("/vox9.exe")), QByteArray("aplicacion v2"));
}

TEST_F(Lanzador, FicheroQueNoEstaDevuelveFallo)
{
    ajustaSqlite(c, dir, QStringLiteral("almacen.db"));
    c.conecta(true);
    // The store holds otro.exe only, while a five-field line fetches vox9.exe, so nothing can be
    // fetched.
    preparaAlmacen({{QStringLiteral("otro.exe"), QByteArray("x")}});
    EXPECT_EQ(modDervanto::Main({QStringLiteral("4,,|") + dir.path() + QStringLiteral(",almacen.db,u,p,0")}, entorno),
              modDervanto::kNoDescargado);
    EXPECT_FALSE(QFileInfo::exists(entorno.carpetaLanzador + QStringLiteral("/vox9.exe")));
}

TEST_F(Lanzador, MySqlConPasswordGuardadaSinHexadecimal)
{
    EXIGE_ALMACEN_MARIADB();
    preparaAlmacen({{QStringLiteral("vox9.exe"), QByteArray("desde mariadb")}});
    // The bare scrambled characters, as older installations stored them.
    escribeIni(QStringLiteral("2,,|") + parametrosMariaDB() + modTorvask1::encriptaPassword(c.Password()) +
               QLatin1Char(',') + QString::number(c.puerto()));
    EXPECT_EQ(modDervanto::Main({}, entorno), modDervanto::kDescargado);
    EXPECT_EQ(lee(entorno.carpetaLanzador + QStringLiteral("/vox9.exe")), QByteArray("desde mariadb"));
    EXPECT_EQ(ini(), QStringLiteral("2,,|") + parametrosMariaDB() + hex(c.Password()) + QLatin1Char(',') +
                         QString::number(c.puerto()) + QStringLiteral("\r\n"));
}

TEST_F(Lanzador, PuertoPorEncimaDe32767EnCadaFormaDelNumero)
{
    EXIGE_ALMACEN_MARIADB();
    preparaAlmacen({{QStringLiteral("vox9.exe"), QByteArray("por un puerto alto")}});
    // The test server seen through a port above the 16-bit range.
    ReenviadorTcp reenviador(c.servidor(), static_cast<quint16>(c.puertoTcp()));
    int32_t puerto = 0;
    // Tries ports 45000, 46000 … 65000 and keeps the first that can be bound. All are multiples of
    // 1000, which the "e3" form below needs.
    for (int32_t p = 45000; p <= 65000 && !puerto; p += 1000)
        if (reenviador.escucha(static_cast<quint16>(p)))
            puerto = p;
    ASSERT_NE(puerto, 0);
    // The same port in four spellings. With 45000: "45000", "45000.0", "&HAFC8" in hexadecimal,
    // and 45 followed by "e3". Each must name port 45000.
    const QString formas[] = {
        QString::number(puerto),
        QString::number(puerto) + QStringLiteral(".0"),
        QStringLiteral("&H") + QString::number(puerto, 16).toUpper(),
        QString::number(puerto / 1000) + QStringLiteral("e3"),
    };
    const QString destino = entorno.carpetaLanzador + QStringLiteral("/vox9.exe");
    for (const QString& forma : formas) {
        SCOPED_TRACE(forma.toStdString());
        QFile::remove(destino);
        const int antes = reenviador.conexiones();
        // The password goes into the line in clear here, not scrambled.
        EXPECT_EQ(modDervanto::Main({QStringLiteral("2,,|") + parametrosMariaDB() + c.Password() + QLatin1Char(',') + forma},
                                    entorno),
                  modDervanto::kDescargado);
        EXPECT_EQ(lee(destino), QByteArray("por un puerto alto"));
        // A new relayed connection proves the launcher used the given port and did not fall back
        // to the server's usual one.
        EXPECT_GT(reenviador.conexiones(), antes);
    }
    // A fraction or a port out of range is refused before connecting.
    plataforma::InteraccionGuionadaTemporal guion;
    // "1.433" is a fraction, not a port; the line is refused before any connection is tried.
    EXPECT_EQ(modDervanto::Main({QStringLiteral("2,,|") + parametrosMariaDB() + c.Password() + QStringLiteral(",1.433")},
                                entorno),
              modDervanto::kLineaNoValida);
    ASSERT_EQ(guion->mensajes().size(), 1u);
    EXPECT_EQ(guion->mensajes()[0],
              QStringLiteral("La línea de parámetros no es válida: el puerto «1.433» no es un número entero de 0 a 65535."));
}

namespace {

// Writes `datos` to "plano" in the temporary folder, compresses it to "plano.jzp" and returns
// those bytes. It returns an empty array only when "plano" cannot be written.
QByteArray comprimido(const QByteArray& datos, const QTemporaryDir& dir)
{
    const QString plano = dir.filePath(QStringLiteral("plano"));
    QFile f(plano);
    if (!f.open(QIODevice::WriteOnly))
        return {};
    f.write(datos);
    f.close();
    plataforma::CompresorFichero z;
    z.origen(plano);
    z.destino(plano + QStringLiteral(".jzp"));
    z.comprime();
    return lee(plano + QStringLiteral(".jzp"));
}

// Stored bytes that say they are compressed and cannot be expanded.
struct Danado {
    // Case name, shown by SCOPED_TRACE.
    const char* nombre;
    // Bytes stored in place of a valid compressed file.
    QByteArray guardado;
};

// Builds four bad forms of `bien`: the uncompressed original, the last 20 bytes cut off, six bytes
// of junk appended, and the middle byte with bit 0x10 flipped. The flipped case is last; back() in
// a later test relies on that.
std::vector<Danado> danados(const QByteArray& original, const QByteArray& bien)
{
    QByteArray volteado = bien;
    // XOR with 0x10 changes one bit of the byte at the middle index.
    volteado[volteado.size() / 2] = static_cast<char>(volteado[volteado.size() / 2] ^ 0x10);
    return {
        {"sin comprimir", original},
        {"cortado", bien.left(bien.size() - 20)},
        {"basura detrás", bien + QByteArray("basura")},
        {"un bit cambiado", volteado},
    };
}

}  // namespace

TEST_F(Lanzador, ComprimidoDanadoNoCuentaComoBajado)
{
    ajustaSqlite(c, dir, QStringLiteral("almacen.db"));
    c.conecta(true);
    ASSERT_TRUE(c.conexionAbierta());
    // 17 bytes repeated 2000 times, 34000 bytes in all, repetitive enough that the compressed form
    // is much shorter.
    const QByteArray original = QByteArray("aplicacion nueva ").repeated(2000);
    const QByteArray bien = comprimido(original, dir);
    ASSERT_FALSE(bien.isEmpty());
    const QString destino = entorno.carpetaLanzador + QStringLiteral("/vox9.exe");
    const QString linea = QStringLiteral("4,,|") + dir.path() + QStringLiteral(",almacen.db,u,p,0");

    // Creates the tables first, so the DELETE statements on the first pass find them.
    preparaAlmacen({});
    std::vector<Danado> casos = danados(original, bien);
    casos.push_back({"sano", bien});  // the same way, undamaged: fetched and expanded
    for (const Danado& caso : casos) {
        SCOPED_TRACE(caso.nombre);
        // Only the case added at the end is expected to succeed; all cases from danados must fail.
        const bool sano = QByteArray(caso.nombre) == "sano";
        // Emptying both tables keeps exactly one vox9.exe stored per case, so a pass is not
        // fetching an earlier case's data.
        c.executeNR(QStringLiteral("DELETE FROM tDatosFichero"));
        c.executeNR(QStringLiteral("DELETE FROM tFicheros"));
        preparaAlmacen({{QStringLiteral("vox9.exe"), caso.guardado}});
        // Marks the stored file as compressed, so the launcher must expand whatever bytes were
        // uploaded.
        c.executeNR(QStringLiteral("UPDATE tFicheros SET comprimido=1"));
        QFile::remove(destino);
        QFile anterior(destino);
        ASSERT_TRUE(anterior.open(QIODevice::WriteOnly));
        anterior.write("version anterior");
        anterior.close();

        // A file that cannot be expanded counts as not fetched, and the earlier vox9.exe must
        // remain untouched.
        EXPECT_EQ(modDervanto::Main({linea}, entorno), sano ? modDervanto::kDescargado : modDervanto::kNoDescargado);
        EXPECT_EQ(lee(destino), sano ? original : QByteArray("version anterior"));
        // Nothing left beside it: no ".jzp", no temporary file.
        EXPECT_EQ(QDir(entorno.carpetaLanzador).entryList(QDir::Files | QDir::Hidden).join(QStringLiteral(", ")).toStdString(),
                  "dervanto.ini, vox9.exe");
    }
}

namespace {

// Six parameters or more are always SQL Server; here the SQL Server provider
// is pointed at the MariaDB test store through the provider override file.
class LanzadorSqlServer : public Lanzador {
protected:
    // Maps provider sqloledb.1 to MariaDB in a file named by VOX9_ADO_PROVEEDORES, so a line typed
    // as SQL Server reaches the MariaDB test store.
    void SetUp() override
    {
        Lanzador::SetUp();
        const QString mapa = dir.filePath(QStringLiteral("proveedores.conf"));
        QFile f(mapa);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("# the test store stands in for SQL Server\nsqloledb.1 = MariaDB\n");
        f.close();
        // qgetenv returns a null array when the variable is unset. TearDown uses that to tell
        // "unset" from "set to empty" when restoring it.
        anterior = qgetenv("VOX9_ADO_PROVEEDORES");
        qputenv("VOX9_ADO_PROVEEDORES", mapa.toLocal8Bit());
    }
    void TearDown() override
    {
        if (anterior.isNull())
            qunsetenv("VOX9_ADO_PROVEEDORES");
        else
            qputenv("VOX9_ADO_PROVEEDORES", anterior);
    }

    // Builds "2,,|servidor,baseDatos,login,password,puerto," followed by `resto`, which supplies
    // the sixth and later fields: store folder, local folder, file name, action and pause.
    QString lineaLarga(const QString& resto) const
    {
        return QStringLiteral("2,,|") + parametrosMariaDB() + c.Password() + QLatin1Char(',') +
               QString::number(c.puerto()) + QLatin1Char(',') + resto;
    }

    QByteArray anterior;
};

}  // namespace

// The store holds Sistema/app.exe. The line asks for store folder "Sistema" and a local target
// outside the launcher folder.
TEST_F(LanzadorSqlServer, SeisParametrosSonSqlServer)
{
    EXIGE_ALMACEN_MARIADB();
    preparaAlmacen({{QStringLiteral("Sistema/app.exe"), QByteArray("la aplicacion")}});
    const QString destino = dir.filePath(QStringLiteral("destino"));
    QDir().mkpath(destino);
    EXPECT_EQ(modDervanto::Main({lineaLarga(QStringLiteral("Sistema,") + destino + QStringLiteral(",app.exe"))}, entorno),
              modDervanto::kDescargado);
    EXPECT_EQ(lee(destino + QStringLiteral("/app.exe")), QByteArray("la aplicacion"));
    // The long form, always type 1, with the defaults filled in.
    EXPECT_EQ(ini(), QStringLiteral("1,,|") + parametrosMariaDB() + hex(c.Password()) + QLatin1Char(',') +
                         QString::number(c.puerto()) + QStringLiteral(",Sistema,") + destino + QStringLiteral(",app.exe\r\n"));
}

TEST_F(LanzadorSqlServer, AccionEArrancaElProgramaTrasLaPausa)
{
    EXIGE_ALMACEN_MARIADB();
    const QString marca = dir.filePath(QStringLiteral("arrancado"));
    // The stored script writes the Unix time in seconds at which it ran into `marca`.
    preparaAlmacen({{QStringLiteral("Sistema/lanza.sh"), QByteArray("#!/bin/sh\ndate +%s > \"") + marca.toLocal8Bit() + "\"\n"}});
    const QString destino = dir.filePath(QStringLiteral("app"));
    QDir().mkpath(destino);
    plataforma::InteraccionGuionadaTemporal guion;
    // Seconds since the epoch, the same unit as date +%s, taken before Main so the pause can be
    // measured.
    const int64_t antes = QDateTime::currentSecsSinceEpoch();
    // After the file name come action "E" and a pause of 2 seconds.
    EXPECT_EQ(modDervanto::Main({lineaLarga(QStringLiteral("Sistema,") + destino + QStringLiteral(",lanza.sh,E,2"))}, entorno),
              modDervanto::kDescargado);
    ASSERT_TRUE(esperaFichero(marca, 15));
    // Started at least the given seconds after the notice.
    const int64_t arrancado = QString::fromLatin1(lee(marca)).trimmed().toLongLong();
    // Whole seconds on both sides. Starting 2 s or more after `antes` shows the pause was kept
    // before the program ran.
    EXPECT_GE(arrancado - antes, 2);
    bool aviso = false;
    for (const auto& r : guion->registros())
        aviso |= r.texto == QStringLiteral("En unos segundos volverá a iniciarse la aplicación.") && r.segundos == 3;
    EXPECT_TRUE(aviso);
}

TEST_F(LanzadorSqlServer, AccionIInstalaYRegistraElComponente)
{
    EXIGE_ALMACEN_MARIADB();
    // COMPONENTE_PRUEBA is a component built for the tests. It is stored under Sistema/Ocx.
    QFile componente(QStringLiteral(COMPONENTE_PRUEBA));
    ASSERT_TRUE(componente.open(QIODevice::ReadOnly));
    preparaAlmacen({{QStringLiteral("Sistema/Ocx/ctl.so"), componente.readAll()}});
    const QString destino = dir.filePath(QStringLiteral("comp"));
    QDir().mkpath(destino);
    const QString marca = dir.filePath(QStringLiteral("registro"));
    // Set before Main and unset after it, so processes started during Main inherit it. The
    // component is expected to write "registrado" into that file when registered.
    qputenv("VOX9_COMPONENTE_MARCA", marca.toLocal8Bit());
    EXPECT_EQ(modDervanto::Main({lineaLarga(QStringLiteral("Sistema/Ocx,") + destino + QStringLiteral(",ctl.so,I"))}, entorno),
              modDervanto::kDescargado);
    qunsetenv("VOX9_COMPONENTE_MARCA");
    // Copied into the system folder; registered from its local folder.
    EXPECT_EQ(lee(entorno.carpetaSistema + QStringLiteral("/ctl.so")), lee(destino + QStringLiteral("/ctl.so")));
    // Registration may finish after Main returns, hence the wait.
    ASSERT_TRUE(esperaFichero(marca, 15));
    EXPECT_EQ(lee(marca), QByteArray("registrado\n"));
}

TEST_F(LanzadorSqlServer, AccionDesconocidaNoArrancaNada)
{
    EXIGE_ALMACEN_MARIADB();
    const QString marca = dir.filePath(QStringLiteral("arrancado"));
    preparaAlmacen({{QStringLiteral("Sistema/lanza.sh"), QByteArray("#!/bin/sh\ntouch \"") + marca.toLocal8Bit() + "\"\n"}});
    const QString destino = dir.filePath(QStringLiteral("app"));
    QDir().mkpath(destino);
    // Lowercase "e" is not the action "E": the file is still fetched, but nothing is started.
    EXPECT_EQ(modDervanto::Main({lineaLarga(QStringLiteral("Sistema,") + destino + QStringLiteral(",lanza.sh,e"))}, entorno),
              modDervanto::kDescargado);
    EXPECT_TRUE(QFileInfo::exists(destino + QStringLiteral("/lanza.sh")));
    // Two seconds without the marker are taken as proof that the script never ran.
    EXPECT_FALSE(esperaFichero(marca, 2));
}

TEST_F(LanzadorSqlServer, SinFicheroLaAccionNoSeHace)
{
    EXIGE_ALMACEN_MARIADB();
    preparaAlmacen({});
    const QString destino = dir.filePath(QStringLiteral("app"));
    QDir().mkpath(destino);
    // The requested file is not stored, so Main reports not fetched and action "E" has nothing to
    // start.
    EXPECT_EQ(modDervanto::Main({lineaLarga(QStringLiteral("Sistema,") + destino + QStringLiteral(",nada.sh,E"))}, entorno),
              modDervanto::kNoDescargado);
}

TEST_F(LanzadorSqlServer, ComprimidoDanadoNoHaceLaAccion)
{
    EXIGE_ALMACEN_MARIADB();
    const QString marca = dir.filePath(QStringLiteral("arrancado"));
    // The script to store, and also the old program already in place.
    const QByteArray guion = QByteArray("#!/bin/sh\ntouch \"") + marca.toLocal8Bit() + "\"\n";
    const QByteArray bien = comprimido(guion, dir);
    ASSERT_FALSE(bien.isEmpty());
    // Stores the flipped-bit case, the last one danados returns.
    preparaAlmacen({{QStringLiteral("Sistema/lanza.sh"), danados(guion, bien).back().guardado}});
    c.executeNR(QStringLiteral("UPDATE tFicheros SET comprimido=1"));
    const QString destino = dir.filePath(QStringLiteral("app"));
    QDir().mkpath(destino);
    // The old program, which the action would start again if it ran.
    QFile anterior(destino + QStringLiteral("/lanza.sh"));
    ASSERT_TRUE(anterior.open(QIODevice::WriteOnly));
    anterior.write(guion);
    anterior.close();
    // The old copy is made executable so that action "E", if wrongly run, could start it and
    // create `marca`.
    plataforma::hazEjecutable(anterior.fileName());

    EXPECT_EQ(modDervanto::Main({lineaLarga(QStringLiteral("Sistema,") + destino + QStringLiteral(",lanza.sh,E"))}, entorno),
              modDervanto::kNoDescargado);
    // A fetch that fails must not run the action, even though an old runnable copy is present.
    EXPECT_FALSE(esperaFichero(marca, 2));
    // The old file is left exactly as it was, and the compressed download is not left beside it.
    EXPECT_EQ(lee(destino + QStringLiteral("/lanza.sh")), guion);
    EXPECT_FALSE(QFileInfo::exists(destino + QStringLiteral("/lanza.sh.jzp")));
}
