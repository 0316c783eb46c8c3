// The file store on a real SQLite file and on the MariaDB test server:
// upload, fetch, damaged stores, cancelling, synchronisation.

#include "cDervanto.h"

#include "pruebaConexion.h"

#include <plataforma/compresor.h>
#include <plataforma/error.h>
#include <plataforma/eventos.h>
#include <plataforma/interaccion.h>
#include <plataforma/sistema.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QThread>

namespace {

// Builds n pseudo-random bytes from a fixed seed, so the same (n, semilla) pair always yields the
// same bytes and a test can rebuild the expected content instead of keeping it, as
// SustituirYBorrarSonTodoONada does with contenido(25000, 3). n = 0 gives an empty array.
QByteArray contenido(qsizetype n, quint32 semilla = 1)
{
    QByteArray b(n, Qt::Uninitialized);
    QRandomGenerator azar(semilla);
    for (qsizetype i = 0; i < n; ++i)
        b[i] = static_cast<char>(azar.bounded(256));
    return b;
}

// An unreadable or missing file comes back as the marker text rather than as an empty array, so a
// missing file never compares equal to the expected content of the zero-byte case.
QByteArray lee(const QString& ruta)
{
    QFile f(ruta);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<no existe>");
}

// WriteOnly truncates, so an existing file is replaced whole. The ASSERT_TRUE only returns from
// this helper, not from the calling test.
void escribe(const QString& ruta, const QByteArray& datos)
{
    QFile f(ruta);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(datos);
}

// Each test runs once per engine named in INSTANTIATE_TEST_SUITE_P at the end ("sqlite",
// "mariadb"). GetParam() is compared as text to pick the engine-specific paths.
class Almacen : public ::testing::TestWithParam<const char*> {
protected:
    // Order matters here: the connection must be open before it is handed to the store and before
    // creaTablas runs. The local folder must exist before any fetch, because a missing destination
    // folder makes descarga fail with "No se encontró el directorio".
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        if (QString::fromLatin1(GetParam()) == QLatin1String("mariadb")) {
            EXIGE_MARIADB_PROPIA(c);
            c.conecta(true);
            ASSERT_TRUE(c.conexionAbierta()) << c.mensajeErrorConexion().toStdString();
        } else {
            // The SQLite store is the file almacen.db inside the temporary folder, which
            // ficherosEscritos leaves out of its listing.
            ajustaSqlite(c, dir, QStringLiteral("almacen.db"));
            c.conecta(true);
            ASSERT_TRUE(c.conexionAbierta()) << c.mensajeErrorConexion().toStdString();
        }
        s.conexion_ac(&c);
        s.creaTablas();
        local = dir.filePath(QStringLiteral("local"));
        QDir().mkpath(local);
    }

    // Uploads `datos` as `nombre` into the store folder `carpeta`.
    void sube(const QByteArray& datos, const QString& nombre, const QString& carpeta = QString(),
              bool comprimido = false)
    {
        // Sources are written as "origen-<name>" in the test's folder, a prefix that
        // ficherosEscritos skips.
        const QString origen = dir.filePath(QStringLiteral("origen-") + nombre);
        escribe(origen, datos);
        // Code 1 is the store's root folder, which is what obtieneCodCarpeta returns for "", "\\"
        // and "/". creaDirectorio returns the existing code when the folder is already there, so
        // repeated uploads into "Sistema" share one folder.
        const int32_t codigo = carpeta.isEmpty() ? 1 : s.creaDirectorio(carpeta);
        // The last argument false asks for the whole upload in one call; SubidaPasoAPaso passes
        // true and drives the upload with pasoSubirFichero instead.
        ASSERT_TRUE(s.subeFichero(codigo, origen, nombre, comprimido, false));
    }

    // A store as an attacker could leave it, for the folder "Sistema": good
    // files (bueno.txt, Sub/ok.txt) beside files named kHostiles and a folder
    // named ".." holding dentro.txt. Stored through bound values, so that
    // every name arrives as it is on every engine.
    void preparaHostil()
    {
        sube("bueno", QStringLiteral("bueno.txt"), QStringLiteral("Sistema"));
        sube("ok", QStringLiteral("ok.txt"), QStringLiteral("Sistema/Sub"));
        // subeFichero refuses names holding a slash (see the end of
        // NombresHostilesNoSalenDeLaCarpeta), so each listed name is first uploaded under a plain
        // provisional one, "hostil0" to "hostil6", and then renamed directly in its row.
        for (qsizetype i = 0; i < kHostiles.size(); ++i) {
            const QString provisional = QStringLiteral("hostil%1").arg(i);
            sube("hostil", provisional, QStringLiteral("Sistema"));
            renombra(QStringLiteral("tFicheros"), QStringLiteral("codFichero"), codigoDe(provisional),
                     QStringLiteral("nombre"), kHostiles[i]);
        }
        // The same trick for the folder: creaDirectorio throws on a ".." element, so the files go
        // into "Sistema/Punto" and that folder's row is renamed afterwards.
        sube("dentro", QStringLiteral("dentro.txt"), QStringLiteral("Sistema/Punto"));
        renombra(QStringLiteral("tCarpetas"), QStringLiteral("codCarpeta"), s.obtieneCodCarpeta(QStringLiteral("Sistema/Punto")),
                 QStringLiteral("carpeta"), QStringLiteral(".."));
    }

    // Opens an updatable recordset on the one row whose key matches and sets the field through the
    // recordset. Table, key column and code are formatted into the statement, but the new value
    // never is, so quotes, backslashes and newlines land in the row unchanged. ASSERT_FALSE(Eof)
    // stops the helper when no row has that code.
    void renombra(const QString& tabla, const QString& clave, int32_t codigo, const QString& campo, const QString& nombre)
    {
        auto r = std::make_shared<ado::Recordset>();
        r->Open(QStringLiteral("SELECT * FROM %1 WHERE %2=%3").arg(tabla, clave).arg(codigo), c.con(), ado::adOpenStatic,
                ado::adLockOptimistic);
        ASSERT_FALSE(r->Eof());
        r->Fields().Item(campo).setValue(plataforma::Variant(nombre));
        r->Update();
        r->Close();
    }

    // Every file under the test's folder, relative to it and in order, but
    // the store and the uploaded sources.
    std::string ficherosEscritos() const
    {
        QStringList r;
        // Hidden and System are included so that dot-files and leftover temporary files also count
        // as written.
        QDirIterator it(dir.path(), QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString f = QDir(dir.path()).relativeFilePath(it.next());
            // The "almacen.db" prefix also skips any side files SQLite keeps next to the database.
            if (!f.startsWith(QLatin1String("almacen.db")) && !f.startsWith(QLatin1String("origen-")))
                r << f;
        }
        // The default sort is case-sensitive, so "zona/app/Sub/ok.txt" comes before
        // "zona/app/bueno.txt" ('S' sorts before 'b'). nombreLegible turns control characters into
        // visible text, so a name like "x\n" shows up readably in a failed comparison.
        r.sort();
        return plataforma::nombreLegible(r.join(QStringLiteral(", "))).toStdString();
    }

    // Each name is refused for its own reason: parent steps at one and two levels, a forward
    // slash, a backslash, an absolute path, a drive-style colon and a control character. The tests
    // expect one error per entry, so adding a name here changes the counts they check.
    static inline const QStringList kHostiles{QStringLiteral("../fuera1"), QStringLiteral("../../fuera2"),
                                              QStringLiteral("a/b"),       QStringLiteral("a\\b"),
                                              QStringLiteral("/abs"),      QStringLiteral("C:x"),
                                              QStringLiteral("x\n")};

    // The name is pasted into the statement text, so this helper fits names without an apostrophe,
    // which covers every name it is given in these tests.
    int32_t codigoDe(const QString& nombre)
    {
        return c.valorCampo(QStringLiteral("c"), QStringLiteral("SELECT codFichero AS c FROM tFicheros WHERE nombre='") +
                                                     nombre + QLatin1Char('\''))
            .aEntero32();
    }

    // Members are destroyed in reverse order: the store goes first, then the connection it was
    // handed, then the temporary folder with the SQLite file and everything written.
    QTemporaryDir dir;
    aConexion c;
    cDervanto s;
    QString local;
};

}  // namespace

// Block boundaries: 0 bytes store no blocks, 10240 bytes fill one, 10241 spill into a second, and
// 3*1024*1024+7 = 3145735 bytes is 307 full blocks (3143680) plus 2055 bytes, so 308. Both the
// nBloques column and the count of rows in tDatosFichero must match.
TEST_P(Almacen, SubeYBajaByteAByte)
{
    struct Caso {
        qsizetype tamaño;
        int32_t bloques;
    };
    for (const Caso caso : {Caso{0, 0}, Caso{10240, 1}, Caso{10241, 2}, Caso{3 * 1024 * 1024 + 7, 308}}) {
        SCOPED_TRACE(caso.tamaño);
        const QString nombre = QStringLiteral("f%1.bin").arg(caso.tamaño);
        // Seeding with the size gives each case different bytes, so one file's content cannot pass
        // for another's.
        const QByteArray datos = contenido(caso.tamaño, static_cast<quint32>(caso.tamaño));
        sube(datos, nombre, QStringLiteral("Sistema"));
        EXPECT_EQ(c.valorCampo(QStringLiteral("n"), QStringLiteral("SELECT nBloques AS n FROM tFicheros WHERE nombre='") +
                                                        nombre + QLatin1Char('\''))
                      .aEntero32(),
                  caso.bloques);
        EXPECT_EQ(c.nRegistros(QStringLiteral("tDatosFichero"),
                               QStringLiteral(" WHERE codFichero=%1").arg(codigoDe(nombre))),
                  caso.bloques);

        // The spy is made inside the loop, so it only sees this iteration's fetch. Argument 0 is
        // the written path; argument 1 is false for a file that was not stored compressed.
        QSignalSpy bajado(&s, &cDervanto::ficheroBajado);
        ASSERT_TRUE(s.descarga(nombre, QStringLiteral("Sistema"), local));
        EXPECT_EQ(lee(QDir(local).filePath(nombre)), datos);
        ASSERT_EQ(bajado.size(), 1);
        EXPECT_EQ(bajado[0][0].toString(), QDir(local).filePath(nombre));
        EXPECT_FALSE(bajado[0][1].toBool());
        EXPECT_FALSE(s.descargando());
    }
    // Only the fetched files: no temporary file of a fetch stays behind.
    EXPECT_EQ(QDir(local).entryList(QDir::Files | QDir::Hidden).size(), 4);
}

TEST_P(Almacen, FicheroComprimido)
{
    // 25 bytes repeated 5000 times gives 125000 highly repetitive bytes, so the compressed copy
    // must stay under 12500 bytes.
    const QByteArray datos = QByteArray("datos de una base Access ").repeated(5000);
    // An empty folder argument uploads to the root (code 1). The final true stores the file
    // compressed.
    sube(datos, QStringLiteral("datos.mdb"), QString(), true);
    EXPECT_TRUE(c.bolActivo(c.valorCampo(QStringLiteral("x"), QStringLiteral("SELECT comprimido AS x FROM tFicheros"))));
    QSignalSpy bajado(&s, &cDervanto::ficheroBajado);
    ASSERT_TRUE(s.descarga(QStringLiteral("datos.mdb"), QString(), local));
    ASSERT_EQ(bajado.size(), 1);
    EXPECT_EQ(bajado[0][0].toString(), QDir(local).filePath(QStringLiteral("datos.mdb")));
    // A true second argument tells the listener the file arrived as "<name>.jzp" and still has to
    // be expanded. The lines below do by hand what a listener would do.
    EXPECT_TRUE(bajado[0][1].toBool());
    // Stored compressed, written as .jzp; the listener expands it.
    const QString jzp = QDir(local).filePath(QStringLiteral("datos.mdb.jzp"));
    ASSERT_TRUE(QFile::exists(jzp));
    EXPECT_LT(QFileInfo(jzp).size(), datos.size() / 10);
    plataforma::CompresorFichero e;
    e.origen(jzp);
    e.destino(QDir(local).filePath(QStringLiteral("datos.mdb")));
    e.expande();
    EXPECT_EQ(lee(QDir(local).filePath(QStringLiteral("datos.mdb"))), datos);
}

TEST_P(Almacen, RutasDelAlmacen)
{
    const int32_t ocx = s.creaDirectorio(QStringLiteral("Sistema/Ocx"));
    EXPECT_GT(ocx, 1);
    // Backslash and slash separate folders alike, both when creating and when looking up.
    EXPECT_EQ(s.creaDirectorio(QStringLiteral("Sistema\\Ocx")), ocx);
    EXPECT_EQ(s.obtieneCodCarpeta(QStringLiteral("Sistema\\Ocx")), ocx);
    EXPECT_EQ(s.obtieneCodCarpeta(QStringLiteral("Sistema/Ocx")), ocx);
    for (const char* raiz : {"", "\\", "/"})
        EXPECT_EQ(s.obtieneCodCarpeta(QString::fromLatin1(raiz)), 1);
    EXPECT_EQ(s.obtieneCodCarpeta(QStringLiteral("Sistema/NoExiste")), -1);
    // A bare "/" is the root, but a leading slash before a name yields an empty first element,
    // which matches no folder and gives -1.
    EXPECT_EQ(s.obtieneCodCarpeta(QStringLiteral("/Sistema")), -1);  // an empty element matches no folder
    EXPECT_FALSE(s.existeDirectorio(QStringLiteral("Otra")));
    // A name with an apostrophe is data, not part of the statement.
    const int32_t ana = s.creaDirectorio(QStringLiteral("D'Ana"));
    EXPECT_EQ(s.obtieneCodCarpeta(QStringLiteral("D'Ana")), ana);
    sube("hola", QStringLiteral("l'arxiu.txt"), QStringLiteral("D'Ana"));
    EXPECT_TRUE(s.descarga(QStringLiteral("l'arxiu.txt"), QStringLiteral("D'Ana"), local));
    EXPECT_EQ(lee(QDir(local).filePath(QStringLiteral("l'arxiu.txt"))), QByteArray("hola"));
}

// The three failing fetches are each told once through estado, in order: store folder missing,
// file missing in an existing folder, and local destination folder missing. Each carries true as
// its second argument, marking an error.
TEST_P(Almacen, MensajesDeLoQueFalta)
{
    sube("x", QStringLiteral("vox9.exe"), QStringLiteral("Sistema"));
    QSignalSpy estado(&s, &cDervanto::estado);
    EXPECT_FALSE(s.descarga(QStringLiteral("vox9.exe"), QStringLiteral("Nada"), local));
    EXPECT_FALSE(s.descarga(QStringLiteral("otro.exe"), QStringLiteral("Sistema"), local));
    EXPECT_FALSE(s.descarga(QStringLiteral("vox9.exe"), QStringLiteral("Sistema"), dir.filePath(QStringLiteral("no"))));
    ASSERT_EQ(estado.size(), 3);
    EXPECT_EQ(estado[0][0].toString(), QStringLiteral("No se encontró el directorio:Nada"));
    EXPECT_EQ(estado[1][0].toString(), QStringLiteral("No se encontró el fichero:Sistema/otro.exe"));
    EXPECT_EQ(estado[2][0].toString(), QStringLiteral("No se encontró el directorio:") + dir.filePath(QStringLiteral("no")));
    for (const auto& e : estado)
        EXPECT_TRUE(e[1].toBool());
    // A code with no row only returns false; the count stays at three.
    EXPECT_FALSE(s.bajaFichero(9999, local, QString()));
    EXPECT_EQ(estado.size(), 3);  // a missing code: false, and no event
}

TEST_P(Almacen, CancelarDejaElFicheroAnterior)
{
    // 200000 bytes is 20 blocks of 10240, so there are progress events to cancel on before the
    // fetch ends.
    sube(contenido(200000), QStringLiteral("vox9.exe"));
    const QString destino = QDir(local).filePath(QStringLiteral("vox9.exe"));
    escribe(destino, "version anterior");
    // Cancelling from the first progress event. Using &s as the context object ties the
    // connection's lifetime to the store.
    QObject::connect(&s, &cDervanto::progreso, &s, [this] { s.cancelar(); });
    EXPECT_FALSE(s.descarga(QStringLiteral("vox9.exe"), QString(), local));
    EXPECT_FALSE(s.descargando());
    EXPECT_EQ(lee(destino), QByteArray("version anterior"));
    // The old content survives and no temporary file of the fetch is left: the folder holds only
    // the original name.
    EXPECT_EQ(QDir(local).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("vox9.exe")});
}

TEST_P(Almacen, AlmacenDanadoEsUnErrorYNoToca)
{
    const QString destino = QDir(local).filePath(QStringLiteral("vox9.exe"));
    struct Caso {
        const char* nombre;
        const char* daño;  // %1 = codFichero
        const char* mensaje;
    };
    // The upload below is 2*10240+100 = 20580 bytes, so three blocks with the last one 100 bytes
    // long. Each case damages that layout differently: a middle block gone, the last one gone,
    // block 1 cut to 100 bytes, or the row claiming 2 blocks while 3 are stored.
    const Caso casos[] = {
        {"sin bloque", "DELETE FROM tDatosFichero WHERE codFichero=%1 AND nBloque=2", "Falta el bloque 2 de 3."},
        {"sin el último", "DELETE FROM tDatosFichero WHERE codFichero=%1 AND nBloque=3", "Falta el bloque 3 de 3."},
        {"bloque corto", "UPDATE tDatosFichero SET datos=substr(datos,1,100) WHERE codFichero=%1 AND nBloque=1",
         "El bloque 1 de 3 mide 100 bytes."},
        {"bloque de más", "UPDATE tFicheros SET nBloques=2 WHERE codFichero=%1", "El fichero tiene más bloques de los 2 que indica."},
    };
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.nombre);
        // Both tables are emptied each round, so "vox9.exe" resolves to the single fresh upload
        // and codigoDe finds just one row.
        c.executeNR(QStringLiteral("DELETE FROM tDatosFichero"));
        c.executeNR(QStringLiteral("DELETE FROM tFicheros"));
        sube(contenido(2 * 10240 + 100), QStringLiteral("vox9.exe"));
        c.executeNR(QString::fromUtf8(caso.daño).arg(codigoDe(QStringLiteral("vox9.exe"))));
        escribe(destino, "version anterior");
        QSignalSpy estado(&s, &cDervanto::estado);
        EXPECT_FALSE(s.descarga(QStringLiteral("vox9.exe"), QString(), local));
        ASSERT_EQ(estado.size(), 1);
        // Every failure reads "Error bajando fichero: \r" followed by the specific damage; the
        // existing local file is left as it was and no extra file appears.
        EXPECT_EQ(estado[0][0].toString(), QStringLiteral("Error bajando fichero: \r") + QString::fromUtf8(caso.mensaje));
        EXPECT_TRUE(estado[0][1].toBool());
        EXPECT_EQ(lee(destino), QByteArray("version anterior"));
        EXPECT_EQ(QDir(local).entryList(QDir::Files | QDir::Hidden).size(), 1);
    }
}

TEST_P(Almacen, SustituirUnFichero)
{
    // The scripted interaction answers the "replace it?" question in place of a user and records
    // the text it was shown.
    plataforma::InteraccionGuionadaTemporal guion;
    sube("primera", QStringLiteral("vox9.exe"));
    const int32_t primero = codigoDe(QStringLiteral("vox9.exe"));
    const QString origen = dir.filePath(QStringLiteral("nueva"));
    escribe(origen, contenido(30000));

    // No: nothing changes.
    guion->respondeNo();
    EXPECT_FALSE(s.subeFichero(1, origen, QStringLiteral("vox9.exe"), false, false));
    ASSERT_EQ(guion->registros().size(), 1u);
    EXPECT_EQ(guion->registros()[0].texto, QStringLiteral("Ya existe un fichero con el nombre: vox9.exe\r¿Desea sustituirlo?"));
    EXPECT_EQ(codigoDe(QStringLiteral("vox9.exe")), primero);
    EXPECT_EQ(c.nRegistros(QStringLiteral("tFicheros"), QString()), 1);

    // A leftover of an interrupted upload is removed first.
    c.executeNR(QStringLiteral("INSERT INTO tFicheros (codFichero,codCarpeta,nombre,nBloques,comprimido) VALUES (77,1,'vox9.exe.new',1,0)"));
    c.executeNR(QStringLiteral("INSERT INTO tDatosFichero (codFichero,nBloque,datos) VALUES (77,1,'x')"));

    // Yes: until the last block is in (the last progress event), the old
    // file is still there by its name.
    guion->respondeSi();
    QStringList nombresDurante;
    // The first event at 100% is the moment the last block is in. At that point the rows must
    // still be the old file under its name plus the new copy under "vox9.exe.new", which shows the
    // new copy is renamed into place only afterwards.
    QObject::connect(&s, &cDervanto::progreso, &s, [&](float avance) {
        if (avance >= 1.0f && nombresDurante.isEmpty()) {
            auto r = c.con().Execute(QStringLiteral("SELECT nombre FROM tFicheros ORDER BY codFichero"));
            for (; !r->Eof(); r->MoveNext())
                nombresDurante << r->Fields().Item(0).Value().aTexto();
        }
    });
    EXPECT_TRUE(s.subeFichero(1, origen, QStringLiteral("vox9.exe"), false, false));
    EXPECT_EQ(nombresDurante, (QStringList{QStringLiteral("vox9.exe"), QStringLiteral("vox9.exe.new")}));
    // Afterwards there is one row in tFicheros, the leftover's blocks are gone, and the name
    // carries a new code equal to codFicheroSubido().
    EXPECT_EQ(c.nRegistros(QStringLiteral("tFicheros"), QString()), 1);
    EXPECT_EQ(c.nRegistros(QStringLiteral("tDatosFichero"), QStringLiteral(" WHERE codFichero=77")), 0);
    EXPECT_NE(codigoDe(QStringLiteral("vox9.exe")), primero);
    EXPECT_EQ(codigoDe(QStringLiteral("vox9.exe")), s.codFicheroSubido());
    ASSERT_TRUE(s.descarga(QStringLiteral("vox9.exe"), QString(), local));
    EXPECT_EQ(lee(QDir(local).filePath(QStringLiteral("vox9.exe"))), contenido(30000));
}

// A stored file deleted by the connection (aConexion::eliminafichero): its
// blocks and its row go in one transaction. When the second statement
// fails nothing is deleted and the file still comes down whole; once
// deleted, the launcher's fetch of it fails cleanly and writes nothing.
TEST_P(Almacen, EliminaFicheroDeUnaVez)
{
    const QByteArray datos = contenido(25000, 7);
    sube(datos, QStringLiteral("borrar.bin"), QStringLiteral("Sistema"));
    sube("queda", QStringLiteral("queda.txt"), QStringLiteral("Sistema"));
    const int32_t cod = codigoDe(QStringLiteral("borrar.bin"));
    const QString bloques = QStringLiteral(" WHERE codFichero=%1").arg(cod);
    const QString bajado = QDir(local).filePath(QStringLiteral("borrar.bin"));

    // The engine refuses to delete the row: the blocks stay with it.
    const bool mariadb = QString::fromLatin1(GetParam()) == QLatin1String("mariadb");
    c.executeNR(mariadb ? QStringLiteral("CREATE TRIGGER tNoBorrar BEFORE DELETE ON tFicheros FOR EACH ROW "
                                         "SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT='borrado no permitido'")
                        : QStringLiteral("CREATE TRIGGER tNoBorrar BEFORE DELETE ON tFicheros "
                                         "BEGIN SELECT RAISE(ABORT,'borrado no permitido'); END"));
    EXPECT_THROW(c.eliminafichero(cod), plataforma::Error);
    // 25000 bytes make three blocks, and all three are still there after the refused delete, along
    // with the row under the same code.
    EXPECT_EQ(c.nRegistros(QStringLiteral("tDatosFichero"), bloques), 3);
    EXPECT_EQ(codigoDe(QStringLiteral("borrar.bin")), cod);
    ASSERT_TRUE(s.descarga(QStringLiteral("borrar.bin"), QStringLiteral("Sistema"), local));
    EXPECT_EQ(lee(bajado), datos);
    // The fetched copy is removed so that the later ficherosEscritos() check sees nothing in the
    // test's folder.
    ASSERT_TRUE(QFile::remove(bajado));
    c.executeNR(QStringLiteral("DROP TRIGGER tNoBorrar"));

    c.eliminafichero(cod);
    EXPECT_EQ(c.nRegistros(QStringLiteral("tDatosFichero"), bloques), 0);
    // The same " WHERE codFichero=…" filter serves tFicheros, since both tables key files by
    // codFichero.
    EXPECT_EQ(c.nRegistros(QStringLiteral("tFicheros"), bloques), 0);
    QSignalSpy estado(&s, &cDervanto::estado);
    EXPECT_FALSE(s.descarga(QStringLiteral("borrar.bin"), QStringLiteral("Sistema"), local));
    ASSERT_EQ(estado.size(), 1);
    EXPECT_EQ(estado[0][0].toString(), QStringLiteral("No se encontró el fichero:Sistema/borrar.bin"));
    EXPECT_TRUE(estado[0][1].toBool());
    EXPECT_FALSE(s.descargando());
    EXPECT_EQ(ficherosEscritos(), "");   // nothing written for it
    // The other file is untouched, and no transaction was left open.
    ASSERT_TRUE(s.descarga(QStringLiteral("queda.txt"), QStringLiteral("Sistema"), local));
    EXPECT_EQ(lee(QDir(local).filePath(QStringLiteral("queda.txt"))), QByteArray("queda"));
    // If a transaction were still open on the connection, starting another would throw; the
    // rollback then ends the one just begun.
    EXPECT_NO_THROW(c.con().BeginTrans());
    c.con().RollbackTrans();
}

// Replacing a file and deleting one are each one unit of work: a failure on
// the server half-way (a trigger here) leaves the old file whole.
TEST_P(Almacen, SustituirYBorrarSonTodoONada)
{
    plataforma::InteraccionGuionadaTemporal guion;
    const bool maria = QString::fromLatin1(GetParam()) == QLatin1String("mariadb");
    // Replaces the trigger with one that refuses the given statement kind ("UPDATE" or "DELETE")
    // on tFicheros, so a single test can break the rename step and then the delete step.
    const auto falla = [&](const char* momento) {
        c.executeNR(QStringLiteral("DROP TRIGGER IF EXISTS tFicherosFijos"));
        c.executeNR(QStringLiteral("CREATE TRIGGER tFicherosFijos BEFORE %1 ON tFicheros ").arg(QLatin1String(momento)) +
                    (maria ? QStringLiteral("FOR EACH ROW SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT='no'")
                           : QStringLiteral("BEGIN SELECT RAISE(ABORT,'no'); END")));
    };
    // The guard drops the trigger on every exit from the test, including an ASSERT that returns
    // early.
    const auto quitaFallo = qScopeGuard([&] { c.executeNR(QStringLiteral("DROP TRIGGER IF EXISTS tFicherosFijos")); });
    sube(contenido(25000, 3), QStringLiteral("vox9.exe"));
    const int32_t primero = codigoDe(QStringLiteral("vox9.exe"));
    // Checks that the first upload is intact: same content, same code. The ASSERT inside only
    // leaves this lambda, not the test.
    const auto sigueEntero = [&] {
        ASSERT_TRUE(s.descarga(QStringLiteral("vox9.exe"), QString(), local));
        EXPECT_EQ(lee(QDir(local).filePath(QStringLiteral("vox9.exe"))), contenido(25000, 3));
        EXPECT_EQ(codigoDe(QStringLiteral("vox9.exe")), primero);
    };

    // The new copy's rename fails after the old copy's rows were deleted.
    const QString origen = dir.filePath(QStringLiteral("nueva"));
    escribe(origen, contenido(30000));
    // Refusing UPDATE breaks the step that renames "vox9.exe.new" to its final name, after the old
    // copy's rows were already deleted; the unit of work must bring them back.
    falla("UPDATE");
    guion->respondeSi();
    EXPECT_FALSE(s.subeFichero(1, origen, QStringLiteral("vox9.exe"), false, false));
    sigueEntero();

    // Deleting: the file's row cannot go, so its blocks stay too.
    falla("DELETE");
    EXPECT_THROW(s.eliminafichero(primero), plataforma::Error);
    sigueEntero();
}

// A long upload commits along the way (every half second), so that another
// session sees its blocks before it ends; a quick one is one transaction.
TEST_P(Almacen, SubidaLargaConfirmaPorElCamino)
{
    // A second session on the same store: the same database on the MariaDB server, or the same
    // file for SQLite. It only sees rows that the uploading session has committed.
    aConexion otra;
    if (QString::fromLatin1(GetParam()) == QLatin1String("mariadb")) {
        ajustaMariaDB(otra);
        otra.baseDatos(c.baseDatos());
    } else {
        ajustaSqlite(otra, dir, QStringLiteral("almacen.db"));
    }
    otra.conecta(true);
    ASSERT_TRUE(otra.conexionAbierta()) << otra.mensajeErrorConexion().toStdString();
    const auto bloquesVistos = [&] {
        return otra.nRegistros(QStringLiteral("tDatosFichero"),
                               QStringLiteral(" WHERE codFichero=") + QString::number(s.codFicheroSubido()));
    };
    const QString origen = dir.filePath(QStringLiteral("lento"));
    // Progress is told once time has passed, then for every block: the
    // last block's event comes before the last commit.
    escribe(origen, contenido(200 * cDervanto::kTamañoBloque));
    int32_t vistosAlFinal = -1;
    const auto lenta = QObject::connect(&s, &cDervanto::progreso, &s, [&](float avance) {
        QThread::msleep(5);  // about 1 s in all
        if (avance >= 1.0f && vistosAlFinal < 0)
            vistosAlFinal = bloquesVistos();
    });
    ASSERT_TRUE(s.subeFichero(1, origen, QStringLiteral("lento.bin"), false, false));
    // Dropping the slow handler keeps its pauses out of the quick upload below.
    QObject::disconnect(lenta);
    EXPECT_GE(vistosAlFinal, 1);
    EXPECT_LT(vistosAlFinal, 200);
    EXPECT_EQ(bloquesVistos(), 200);

    // Quick: nothing of it is seen until it ends.
    escribe(origen, contenido(200 * cDervanto::kTamañoBloque, 5));
    vistosAlFinal = -1;
    QObject::connect(&s, &cDervanto::progreso, &s, [&](float avance) {
        if (avance >= 1.0f && vistosAlFinal < 0)
            vistosAlFinal = bloquesVistos();
    });
    const int64_t inicio = plataforma::milisegundosMonotonicos();
    ASSERT_TRUE(s.subeFichero(1, origen, QStringLiteral("rapido.bin"), false, false));
    // The "nothing seen" check only runs when the upload finished at least 100 ms inside one
    // transaction period; on a slow machine a mid-way commit is allowed.
    if (plataforma::milisegundosMonotonicos() - inicio < cDervanto::kMsPorTransaccion - 100) {
        EXPECT_EQ(vistosAlFinal, 0);
    }
}

TEST_P(Almacen, SubidaPasoAPaso)
{
    const QString origen = dir.filePath(QStringLiteral("paso"));
    escribe(origen, contenido(25000, 9));
    QSignalSpy subido(&s, &cDervanto::ficheroSubido);
    QSignalSpy estado(&s, &cDervanto::estado);
    // With the final true, subeFichero only prepares the upload and returns false; each
    // pasoSubirFichero call then does one step and returns true while there was work. Three steps
    // match the three blocks of 25000 bytes, and the success message and ficheroSubido come at the
    // end.
    EXPECT_FALSE(s.subeFichero(1, origen, QStringLiteral("paso.bin"), false, true));
    int pasos = 0;
    while (s.pasoSubirFichero())
        ++pasos;
    EXPECT_EQ(pasos, 3);
    EXPECT_EQ(subido.size(), 1);
    ASSERT_FALSE(estado.isEmpty());
    EXPECT_EQ(estado.last()[0].toString(), QStringLiteral("Fichero paso.bin subido con éxito."));
    ASSERT_TRUE(s.descarga(QStringLiteral("paso.bin"), QString(), local));
    EXPECT_EQ(lee(QDir(local).filePath(QStringLiteral("paso.bin"))), contenido(25000, 9));
    // A file that cannot be read is an error of the upload.
    EXPECT_FALSE(s.subeFichero(1, dir.filePath(QStringLiteral("no-existe")), QStringLiteral("x"), false, false));
    EXPECT_TRUE(estado.last()[0].toString().startsWith(QStringLiteral("Error subiendo fichero: \r")));
    EXPECT_TRUE(estado.last()[1].toBool());
}

TEST_P(Almacen, Sincronizacion)
{
    plataforma::CompresorFichero jzp;
    sube("programa", QStringLiteral("vox9.exe"), QStringLiteral("Sistema"));
    sube(QByteArray("informe ").repeated(300), QStringLiteral("ventas.rpt"), QStringLiteral("Sistema/Informes"), true);
    sube("en la raiz", QStringLiteral("raiz.txt"));
    const QString app = dir.filePath(QStringLiteral("app"));

    // Mirrors the store folder into a local one, sub-folders included. Compressed files are
    // expanded through the CompresorFichero passed in, so only "ventas.rpt" remains and no ".jzp"
    // beside it.
    s.virtualizaDirectorio(QStringLiteral("Sistema"), app, jzp);
    EXPECT_EQ(lee(app + QStringLiteral("/vox9.exe")), QByteArray("programa"));
    EXPECT_EQ(lee(app + QStringLiteral("/Informes/ventas.rpt")), QByteArray("informe ").repeated(300));
    EXPECT_FALSE(QFile::exists(app + QStringLiteral("/Informes/ventas.rpt.jzp")));

    // Up to date by the second: a local file as new as the upload stays.
    const QDateTime subido = c.valorCampo(QStringLiteral("f"),
                                          QStringLiteral("SELECT fechaUm AS f FROM tFicheros WHERE nombre='vox9.exe'"))
                                 .aFecha();
    escribe(app + QStringLiteral("/vox9.exe"), "cambiado aqui");
    {
        QFile f(app + QStringLiteral("/vox9.exe"));
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(f.setFileTime(QDateTime(subido.date(), subido.time()), QFileDevice::FileModificationTime));
    }
    // A file deleted by the user comes back.
    QFile::remove(app + QStringLiteral("/Informes/ventas.rpt"));
    s.virtualizaDirectorio(QStringLiteral("Sistema"), app, jzp);
    EXPECT_EQ(lee(app + QStringLiteral("/vox9.exe")), QByteArray("cambiado aqui"));
    EXPECT_EQ(lee(app + QStringLiteral("/Informes/ventas.rpt")), QByteArray("informe ").repeated(300));
    // One second older than the upload: fetched again.
    {
        QFile f(app + QStringLiteral("/vox9.exe"));
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        // Moving the local time back one second makes the stored copy newer, so the next mirror
        // fetches it again.
        ASSERT_TRUE(f.setFileTime(QDateTime(subido.date(), subido.time()).addSecs(-1), QFileDevice::FileModificationTime));
    }
    s.virtualizaDirectorio(QStringLiteral("Sistema"), app, jzp);
    EXPECT_EQ(lee(app + QStringLiteral("/vox9.exe")), QByteArray("programa"));

    // From the root: the root's files, none of its sub-folders.
    const QString raiz = dir.filePath(QStringLiteral("raiz"));
    // Mirroring the root copies the root's own files only; "Sistema" is not created under it.
    s.virtualizaDirectorio(QString(), raiz, jzp);
    EXPECT_EQ(lee(raiz + QStringLiteral("/raiz.txt")), QByteArray("en la raiz"));
    EXPECT_FALSE(QFileInfo::exists(raiz + QStringLiteral("/Sistema")));

    // A store path that does not resolve does nothing.
    s.virtualizaDirectorio(QStringLiteral("NoHay"), dir.filePath(QStringLiteral("nada")), jzp);
    EXPECT_FALSE(QFileInfo::exists(dir.filePath(QStringLiteral("nada"))));

    // Content marked compressed that is not: the error ends the mirror, the
    // old file stays and no ".jzp" is left beside it.
    sube("no soy zstd", QStringLiteral("roto.bin"), QStringLiteral("Roto"));
    c.executeNR(QStringLiteral("UPDATE tFicheros SET comprimido=1 WHERE nombre='roto.bin'"));
    const QString roto = dir.filePath(QStringLiteral("roto"));
    QDir().mkpath(roto);
    escribe(roto + QStringLiteral("/roto.bin"), "version anterior");
    {
        QFile viejo(roto + QStringLiteral("/roto.bin"));
        ASSERT_TRUE(viejo.open(QIODevice::ReadWrite));
        ASSERT_TRUE(viejo.setFileTime(QDateTime(QDate(2000, 1, 1), QTime(0, 0)), QFileDevice::FileModificationTime));
    }
    EXPECT_THROW(s.virtualizaDirectorio(QStringLiteral("Roto"), roto, jzp), plataforma::Error);
    EXPECT_EQ(lee(roto + QStringLiteral("/roto.bin")), QByteArray("version anterior"));
    EXPECT_EQ(QDir(roto).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("roto.bin")});
}

TEST_P(Almacen, NombresHostilesNoSalenDeLaCarpeta)
{
    preparaHostil();
    // Two levels down, so that "../" and "../../" would still land in the test's folder.
    const QString app = dir.filePath(QStringLiteral("zona/app"));
    QDir().mkpath(app);
    QSignalSpy estado(&s, &cDervanto::estado);
    plataforma::CompresorFichero jzp;
    s.virtualizaDirectorio(QStringLiteral("Sistema"), app, jzp);

    // The good files arrive; nothing else is written, inside or out.
    EXPECT_EQ(ficherosEscritos(), "zona/app/Sub/ok.txt, zona/app/bueno.txt");
    QStringList errores;
    for (const auto& e : estado)
        if (e[1].toBool())
            errores << e[0].toString();
    // Seven refused file names plus the ".." folder give 8 error events; the message join shows
    // them all when the count differs.
    ASSERT_EQ(errores.size(), kHostiles.size() + 1) << errores.join(QLatin1Char('|')).toStdString();
    // Each message names the entry, with its control characters shown.
    for (const QString& nombre : kHostiles)
        EXPECT_EQ(errores.filter(QStringLiteral("No se ha bajado «Sistema/") + plataforma::nombreLegible(nombre) +
                                 QStringLiteral("»: el nombre "))
                      .size(),
                  1)
            << plataforma::nombreLegible(nombre).toStdString();
    EXPECT_TRUE(errores.contains(QStringLiteral("No se ha reflejado la carpeta «Sistema/..»: el nombre es «.» o «..».")));

    // Fetching one is refused the same way, and so is a hostile local name.
    estado.clear();
    // Every row except the three good names, which is exactly the seven renamed ones; each direct
    // fetch by code must be refused with the same wording as in the mirror.
    auto r = c.con().Execute(QStringLiteral("SELECT codFichero,nombre FROM tFicheros WHERE nombre NOT IN "
                                            "('bueno.txt','ok.txt','dentro.txt')"));
    QStringList vistos;
    for (; !r->Eof(); r->MoveNext()) {
        const QString nombre = r->Fields().Item(1).Value().aTexto();
        SCOPED_TRACE(plataforma::nombreLegible(nombre).toStdString());
        vistos << nombre;
        EXPECT_FALSE(s.bajaFichero(r->Fields().Item(0).Value().aEntero32(), app, QString()));
        ASSERT_FALSE(estado.isEmpty());
        EXPECT_TRUE(estado.last()[0].toString().startsWith(QStringLiteral("Error bajando fichero: \rNo se ha bajado «") +
                                                            plataforma::nombreLegible(nombre) + QStringLiteral("»: el nombre ")))
            << estado.last()[0].toString().toStdString();
    }
    QStringList esperados = kHostiles;
    esperados.sort();
    vistos.sort();
    EXPECT_EQ(vistos, esperados);
    // A good stored file is still refused when the local name given as the third argument would
    // leave the destination folder.
    EXPECT_FALSE(s.bajaFichero(codigoDe(QStringLiteral("bueno.txt")), app, QStringLiteral("../fuera3")));
    EXPECT_EQ(ficherosEscritos(), "zona/app/Sub/ok.txt, zona/app/bueno.txt");

    // And such names are not put into a store.
    EXPECT_FALSE(s.subeFichero(1, dir.filePath(QStringLiteral("origen-bueno.txt")), QStringLiteral("../x"), false, false));
    EXPECT_EQ(estado.last()[0].toString(),
              QStringLiteral("Error subiendo fichero: \rNo se ha subido «../x»: el nombre contiene una barra («/» o «\\»)."));
    EXPECT_THROW(s.creaDirectorio(QStringLiteral("Sistema/../Otra")), plataforma::Error);
    EXPECT_EQ(s.obtieneCodCarpeta(QStringLiteral("Otra")), -1);
}

TEST_P(Almacen, HerramientaConNombresHostiles)
{
    preparaHostil();
    // The settings line handed to the tool: connection type, two empty fields, "|", then server,
    // database, login, password and port separated by commas. The test's folder stands in as the
    // server when the connection has none, as with the SQLite store.
    const QString linea = QString::number(c.tipoConexion()) + QStringLiteral(",,|") +
                          (c.servidor().isEmpty() ? dir.path() : c.servidor()) + QLatin1Char(',') + c.baseDatos() +
                          QLatin1Char(',') + c.login() + QLatin1Char(',') + c.Password() + QLatin1Char(',') +
                          QString::number(c.puertoTcp());
    // Runs the separate store tool built at ALMACEN_EXE with the settings line first, waits up to
    // 60 s, and merges standard output and error so messages from either stream can be searched.
    const auto herramienta = [&](const QStringList& argumentos, QString* salida = nullptr) {
        QProcess p;
        p.start(QStringLiteral(ALMACEN_EXE), QStringList{linea} + argumentos);
        EXPECT_TRUE(p.waitForFinished(60000));
        if (salida)
            *salida = QString::fromLocal8Bit(p.readAllStandardOutput() + p.readAllStandardError());
        return p.exitCode();
    };

    QString salida;
    const QString app = dir.filePath(QStringLiteral("zona/app"));
    // "refleja" mirrors like virtualizaDirectorio: it writes only the good files, names every
    // refused entry, and exits with 1 because some were refused.
    EXPECT_EQ(herramienta({QStringLiteral("refleja"), QStringLiteral("Sistema"), app}, &salida), 1);
    EXPECT_EQ(ficherosEscritos(), "zona/app/Sub/ok.txt, zona/app/bueno.txt");
    for (const QString& nombre : kHostiles)
        EXPECT_TRUE(salida.contains(QStringLiteral("«Sistema/") + plataforma::nombreLegible(nombre) + QStringLiteral("»")))
            << salida.toStdString();
    EXPECT_TRUE(salida.contains(QStringLiteral("«Sistema/..»"))) << salida.toStdString();

    const QString otra = dir.filePath(QStringLiteral("zona/otra"));
    // "baja" fetches one store path; the colon in "C:x" makes it fail with 1, while a good name
    // exits with 0 and writes the file.
    EXPECT_EQ(herramienta({QStringLiteral("baja"), QStringLiteral("Sistema/C:x"), otra}, &salida), 1);
    EXPECT_TRUE(salida.contains(QStringLiteral("No se ha bajado «C:x»: el nombre contiene «:»"))) << salida.toStdString();
    EXPECT_EQ(herramienta({QStringLiteral("baja"), QStringLiteral("Sistema/bueno.txt"), otra}), 0);
    EXPECT_EQ(lee(otra + QStringLiteral("/bueno.txt")), QByteArray("bueno"));

    // The listing shows a control character, it does not send it to the terminal.
    EXPECT_EQ(herramienta({QStringLiteral("lista"), QStringLiteral("Sistema")}, &salida), 0);
    EXPECT_TRUE(salida.contains(QStringLiteral("x\\n "))) << salida.toStdString();
    EXPECT_FALSE(salida.contains(QStringLiteral("x\n"))) << salida.toStdString();
}

// The lambda names each instantiation after its engine, so results read
// Motores/Almacen.Test/sqlite and …/mariadb.
INSTANTIATE_TEST_SUITE_P(Motores, Almacen, ::testing::Values("sqlite", "mariadb"),
                         [](const auto& info) { return std::string(info.param); });

// The store's own connection: the settings as one value, the string as the
// engine writes it, and the connection told which engine it is.
TEST(AlmacenConecta, AbreConLaCadenaDelMotor)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    cDervanto s;
    // Type 4 with a folder as server and a file name as database opens a store in the temporary
    // folder; conecta reports the opened connection through its out-pointer.
    AjustesConexion a;
    a.tipoConexion = 4;
    a.servidor = dir.path();
    a.baseDatos = QStringLiteral("almacen.db");
    aConexion* abierta = nullptr;
    ASSERT_TRUE(s.conecta(a, &abierta));
    ASSERT_NE(abierta, nullptr);
    EXPECT_TRUE(abierta->conexionAbierta());
    EXPECT_EQ(abierta->tipoConexion(), 4);
    // The connection string in use must be exactly what construyeCadenaConexion builds from the
    // settings.
    EXPECT_EQ(abierta->con().ConnectionString(), abierta->construyeCadenaConexion());
    s.creaTablas();
    EXPECT_TRUE(abierta->existeTabla(QStringLiteral("tFicheros")));
    // Open already: the same connection again, whatever the settings say.
    aConexion* otra = nullptr;
    // Once a connection is open, conecta ignores the settings, even empty ones, and returns the
    // same connection.
    EXPECT_TRUE(s.conecta(AjustesConexion{}, &otra));
    EXPECT_EQ(otra, abierta);

    // SQL Server (nothing listens on port 1): the engine's string with the
    // TCP library named, and a failure told through `estado`.
    cDervanto t;
    QSignalSpy estado(&t, &cDervanto::estado);
    AjustesConexion ss;
    ss.tipoConexion = 1;
    ss.servidor = QStringLiteral("127.0.0.1");
    ss.puerto = 1;
    ss.baseDatos = QStringLiteral("gestion");
    ss.login = QStringLiteral("u");
    ss.password = QStringLiteral("p");
    ss.conexionEncriptada = true;
    aConexion* fallida = nullptr;
    EXPECT_FALSE(t.conecta(ss, &fallida));
    EXPECT_EQ(fallida, nullptr);
    ASSERT_NE(t.conexion_ac(), nullptr);
    EXPECT_EQ(t.conexion_ac()->tipoConexion(), 1);
    EXPECT_EQ(t.conexion_ac()->con().ConnectionString(),
              QStringLiteral("Provider=sqloledb.1;Network Library=DBMSSOCN;Data Source=127.0.0.1,1;"
                             "Current Language=spanish;Initial Catalog=gestion;User ID=u;Password=p;Encrypt=yes"));
    ASSERT_FALSE(estado.isEmpty());
    EXPECT_TRUE(estado.last()[1].toBool());
}
