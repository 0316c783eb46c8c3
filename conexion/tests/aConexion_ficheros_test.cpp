// Pictures in binary fields, fixed-width and clipboard tables, documents
// opened by the desktop: on a real SQLite file and on the MariaDB test
// server, with real widgets (offscreen).
#include "pruebaConexion.h"

#include <comun/fProgreso.h>
#include <plataforma/error.h>
#include <plataforma/escritorio.h>
#include <plataforma/interaccion.h>

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QUrl>

namespace {

using plataforma::Variant;

void abre(aConexion& c, const QTemporaryDir& dir)
{
    ajustaSqlite(c, dir);
    c.conecta(true);
}

// The rows of a table as "a|b" texts, "-" for null, in insertion order.
QStringList filas(aConexion& c, const QString& sql)
{
    QStringList r;
    auto rs = c.con().Execute(sql);
    while (!rs->Eof()) {
        QStringList campos;
        for (int i = 0; i < rs->Fields().Count(); ++i) {
            const Variant v = rs->Fields().Item(i).Value();
            campos << (v.esNull() ? QStringLiteral("-") : v.aTexto());
        }
        r << campos.join(QLatin1Char('|'));
        rs->MoveNext();
    }
    return r;
}

// ---------------------------------------------------------------------------
// Fixed-width text
// ---------------------------------------------------------------------------

// Calls `alCerrar` with each progress window that hides.
class Observador : public QObject {
public:
    explicit Observador(std::function<void(fProgreso*)> alCerrar) : alCerrar_(std::move(alCerrar))
    {
        qApp->installEventFilter(this);
    }
    ~Observador() override { qApp->removeEventFilter(this); }
    bool eventFilter(QObject* o, QEvent* e) override
    {
        if (e->type() == QEvent::Hide)
            if (auto* p = qobject_cast<fProgreso*>(o))
                alCerrar_(p);
        return false;
    }

private:
    std::function<void(fProgreso*)> alCerrar_;
};

void pruebaTextoFijo(aConexion& c)
{
    plataforma::InteraccionGuionadaTemporal guion;
    c.executeNR(QStringLiteral("CREATE TABLE tCarga (a varchar(5), b int)"));

    // The progress window, inside the parent, as it closes: its caption and
    // how far it counted.
    QWidget padre;
    padre.resize(600, 400);
    padre.show();
    QStringList vistos;
    Observador observador([&](fProgreso* p) {
        vistos << QStringLiteral("%1%2/%3%4")
                      .arg(p->eCaption->text())
                      .arg(p->cuenta())
                      .arg(p->maximo())
                      .arg(p->parentWidget() == &padre ? QString() : QStringLiteral(" fuera del padre"));
    });

    struct Caso {
        const char* datos;
        QStringList filas;
    };
    const Caso casos[] = {
        {"ABCDE123", {"ABCDE|123"}},
        {"ABCDE123\n", {"ABCDE|123"}},                  // a final line feed ends the line: no record after it
        {"ABCDE123\r\n\r\n", {"ABCDE|123"}},            // nor after blank lines at the end
        {"ABCDE123\r\n\r\n   \r\nXY   7", {"ABCDE|123", "-|-", "-|-", "XY|7"}},  // empty lines between: all null
        {"AB", {"AB|-"}},                               // a short line: the missing fields null
        {"  Z   9  ", {"Z|9"}},                         // trimmed
        {"", {}},
    };
    for (const auto& k : casos) {
        SCOPED_TRACE(k.datos);
        c.executeNR(QStringLiteral("DELETE FROM tCarga"));
        vistos.clear();
        EXPECT_TRUE(c.cargaTablaTextoFijo(QStringLiteral("tCarga"), QStringLiteral("1-5:6-8"),
                                          QString::fromLatin1(k.datos), &padre));
        EXPECT_EQ(filas(c, QStringLiteral("SELECT a, b FROM tCarga")), k.filas);
        EXPECT_EQ(vistos.join(QLatin1Char(',')).toStdString(),
                  QStringLiteral("Cargando Elementos %1/%1").arg(k.filas.size()).toStdString());
        EXPECT_TRUE(padre.findChildren<fProgreso*>().isEmpty());  // closed and gone
    }
    EXPECT_TRUE(guion->mensajes().empty());

    // A failure part-way, past the first groups of rows committed together:
    // every row before it stays, the message counts them, and no
    // transaction is left open.
    c.executeNR(QStringLiteral("CREATE TABLE tClave (cod int PRIMARY KEY, nombre varchar(10))"));
    QString muchas;
    for (int i = 1; i <= 1200; ++i)
        muchas += QStringLiteral("%1nom %2\n").arg(i == 1100 ? 7 : i, -5).arg(i);
    EXPECT_FALSE(c.cargaTablaTextoFijo(QStringLiteral("tClave"), QStringLiteral("1-5:6-15"), muchas, nullptr));
    EXPECT_EQ(c.nRegistros(QStringLiteral("tClave"), QString()), 1099);
    EXPECT_EQ(filas(c, QStringLiteral("SELECT cod, nombre FROM tClave WHERE cod=1099")),
              QStringList{QStringLiteral("1099|nom 1099")});
    ASSERT_EQ(guion->mensajes().size(), 1u);
    EXPECT_TRUE(guion->mensajes()[0].endsWith(QStringLiteral("\rSe han cargado 1099 de 1200 registros.")))
        << guion->mensajes()[0].toStdString();
    EXPECT_NO_THROW(c.con().BeginTrans());
    c.con().RollbackTrans();

    // Inside the caller's transaction the rows are the caller's: undone with it.
    c.con().BeginTrans();
    EXPECT_TRUE(c.cargaTablaTextoFijo(QStringLiteral("tCarga"), QStringLiteral("1-5:6-8"),
                                      QStringLiteral("A    1\nB    2"), nullptr));
    EXPECT_EQ(c.nRegistros(QStringLiteral("tCarga"), QString()), 2);
    c.con().RollbackTrans();
    EXPECT_EQ(c.nRegistros(QStringLiteral("tCarga"), QString()), 0);

    // A definition that is no list of from-to items: nothing is loaded.
    guion->olvida();
    EXPECT_FALSE(c.cargaTablaTextoFijo(QStringLiteral("tClave"), QStringLiteral("1-2:3"), QStringLiteral("9 nueve"),
                                       nullptr));
    ASSERT_EQ(guion->mensajes().size(), 1u);
    EXPECT_TRUE(guion->mensajes()[0].startsWith(QStringLiteral("La definición de campos no es válida: \"3\"")))
        << guion->mensajes()[0].toStdString();
    EXPECT_EQ(c.nRegistros(QStringLiteral("tClave"), QString()), 1099);
}

TEST(Ficheros, TextoFijo)
{
    QTemporaryDir dir;
    aConexion c;
    abre(c, dir);
    ASSERT_TRUE(c.conexionAbierta()) << c.mensajeErrorConexion().toStdString();
    pruebaTextoFijo(c);
}

TEST(FicherosMariaDB, TextoFijo)
{
    aConexion c;
    EXIGE_MARIADB_PROPIA(c);
    c.conecta(true);
    ASSERT_TRUE(c.conexionAbierta()) << c.mensajeErrorConexion().toStdString();
    pruebaTextoFijo(c);
}

// ---------------------------------------------------------------------------
// Clipboard tables
// ---------------------------------------------------------------------------

QString tablaExt(aConexion& c)
{
    const int32_t n = c.nTablas();
    for (int16_t i = 1; i <= n; ++i)
        if (c.tabla(i).startsWith(QLatin1String("tExt_"), Qt::CaseInsensitive))
            return c.tabla(i);
    return {};
}

void pruebaExcelTemporal(aConexion& c)
{
    QGuiApplication::clipboard()->setText(QStringLiteral("Ana\tSoria\r\nLuis\tLeón\r\nEva\t\r\n"));
    const QString nombre = c.excelTemporal();
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^tExt_[0-9]{14}$")).match(nombre).hasMatch())
        << nombre.toStdString();
    ASSERT_TRUE(c.existeTabla(nombre));
    ASSERT_EQ(c.nCampos(nombre).aEntero32(), 3);
    EXPECT_EQ(c.parametroCampo(1, 0).toLower(), QStringLiteral("cod"));
    EXPECT_EQ(c.parametroCampo(2, 0).toLower(), QStringLiteral("c0"));
    EXPECT_EQ(c.parametroCampo(3, 0).toLower(), QStringLiteral("c1"));
    EXPECT_EQ(filas(c, QStringLiteral("SELECT cod, c0, c1 FROM ") + nombre + QStringLiteral(" ORDER BY cod")),
              (QStringList{QStringLiteral("1|Ana|Soria"), QStringLiteral("2|Luis|León"), QStringLiteral("3|Eva|")}));
    c.eliminaTabla(nombre);

    // A later row wider than the first: raised, the rows before it stay.
    QGuiApplication::clipboard()->setText(QStringLiteral("a\tb\nc\td\te\n"));
    EXPECT_THROW(c.excelTemporal(), plataforma::Error);
    const QString fallida = tablaExt(c);
    ASSERT_FALSE(fallida.isEmpty());
    EXPECT_EQ(filas(c, QStringLiteral("SELECT cod, c0, c1 FROM ") + fallida), QStringList{QStringLiteral("1|a|b")});
    c.eliminaTabla(fallida);

    // An empty clipboard: a name, and no table.
    QGuiApplication::clipboard()->clear();
    EXPECT_TRUE(c.excelTemporal().startsWith(QLatin1String("tExt_")));
    EXPECT_TRUE(tablaExt(c).isEmpty());
}

TEST(Ficheros, ExcelTemporal)
{
    QTemporaryDir dir;
    aConexion c;
    abre(c, dir);
    ASSERT_TRUE(c.conexionAbierta()) << c.mensajeErrorConexion().toStdString();
    pruebaExcelTemporal(c);
}

TEST(FicherosMariaDB, ExcelTemporal)
{
    aConexion c;
    EXIGE_MARIADB_PROPIA(c);
    c.conecta(true);
    ASSERT_TRUE(c.conexionAbierta()) << c.mensajeErrorConexion().toStdString();
    pruebaExcelTemporal(c);
}

TEST(Ficheros, ExcelTemporalEnSqlServerEsDeLaConexion)
{
    // The name only (an empty clipboard creates nothing): SQL Server's
    // temporary tables are marked "#", Azure SQL has none.
    QGuiApplication::clipboard()->clear();
    aConexion c;
    c.tipoConexion(1);
    EXPECT_TRUE(c.excelTemporal().startsWith(QLatin1String("#tExt_")));
    c.azure(true);
    EXPECT_TRUE(c.excelTemporal().startsWith(QLatin1String("tExt_")));
}

// ---------------------------------------------------------------------------
// Pictures
// ---------------------------------------------------------------------------

// TEMP pointed at a folder of the test's own for its life.
class TempPropio {
public:
    TempPropio() : antes_(qgetenv("TEMP")), habia_(qEnvironmentVariableIsSet("TEMP"))
    {
        qputenv("TEMP", dir.path().toLocal8Bit());
    }
    ~TempPropio()
    {
        if (habia_)
            qputenv("TEMP", antes_);
        else
            qunsetenv("TEMP");
    }
    QStringList contenido() const { return QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::System); }
    QTemporaryDir dir;

private:
    QByteArray antes_;
    bool habia_;
};

void pruebaImagenes(aConexion& c, const QString& tipoBinario)
{
    plataforma::InteraccionGuionadaTemporal guion;
    TempPropio temp;
    // Another program's picture in TEMP under the old fixed name: untouched.
    {
        QFile ajeno(temp.dir.filePath(QStringLiteral("resImagen")));
        ASSERT_TRUE(ajeno.open(QIODevice::WriteOnly));
        ajeno.write("ajeno");
    }
    c.executeNR(QStringLiteral("CREATE TABLE tFotos (cod int, foto ") + tipoBinario + QLatin1Char(')'));

    QImage original(5, 3, QImage::Format_RGB32);
    original.fill(QColor(10, 200, 30));
    original.setPixelColor(4, 2, QColor(250, 5, 120));
    QTemporaryDir origen;
    const char* formatos[] = {"PNG", "JPEG", "BMP"};
    for (int i = 0; i < 3; ++i) {
        const QString fichero = origen.filePath(QStringLiteral("foto.") + QString::fromLatin1(formatos[i]));
        ASSERT_TRUE(original.save(fichero, formatos[i]));
        ado::Recordset r;
        r.setCursorLocation(ado::adUseClient);
        r.Open(QStringLiteral("SELECT * FROM tFotos"), c.con(), ado::adOpenStatic, ado::adLockOptimistic);
        r.AddNew();
        r[QStringLiteral("cod")] = int32_t(i);
        c.cargaImagen(r[QStringLiteral("foto")], fichero);
        r.Update();
    }
    {
        ado::Recordset r;
        r.setCursorLocation(ado::adUseClient);
        r.Open(QStringLiteral("SELECT * FROM tFotos"), c.con(), ado::adOpenStatic, ado::adLockOptimistic);
        r.AddNew();
        r[QStringLiteral("cod")] = int32_t(3);
        r[QStringLiteral("foto")] = Variant(QByteArray("esto no es una imagen\x00\x01\x02", 24));
        r.AddNew();
        r[QStringLiteral("cod")] = int32_t(4);   // no picture: null
        r.Update();
    }

    auto rs = c.con().Execute(QStringLiteral("SELECT cod, foto FROM tFotos ORDER BY cod"));
    for (int i = 0; i < 3; ++i, rs->MoveNext()) {
        SCOPED_TRACE(formatos[i]);
        ASSERT_FALSE(rs->Eof());
        const QImage porFichero = c.obtieneImagen((*rs)[QStringLiteral("foto")]);
        const QImage enMemoria = c.obtieneImagenMemoria((*rs)[QStringLiteral("foto")]);
        ASSERT_EQ(porFichero.size(), original.size());
        ASSERT_EQ(enMemoria.size(), original.size());
        if (i != 1) {   // JPEG is lossy
            EXPECT_EQ(porFichero.pixelColor(4, 2), QColor(250, 5, 120));
            EXPECT_EQ(enMemoria.pixelColor(0, 0), QColor(10, 200, 30));
        }
    }
    EXPECT_TRUE(guion->mensajes().empty());

    // Bytes that are no picture: a null image and the message each form shows.
    EXPECT_TRUE(c.obtieneImagen((*rs)[QStringLiteral("foto")]).isNull());
    EXPECT_TRUE(c.obtieneImagenMemoria((*rs)[QStringLiteral("foto")]).isNull());
    const auto& r = guion->registros();
    ASSERT_EQ(r.size(), 2u);
    EXPECT_EQ(r[0].texto, QStringLiteral("La imagen no es válida: su formato no se reconoce."));
    EXPECT_EQ(r[1].titulo, QStringLiteral("Error"));
    EXPECT_EQ(r[1].icono, plataforma::Icono::Exclamacion);
    EXPECT_EQ(r[1].texto, r[0].texto);

    // A null field: no picture and nothing to say.
    rs->MoveNext();
    EXPECT_TRUE(c.obtieneImagen((*rs)[QStringLiteral("foto")]).isNull());
    EXPECT_TRUE(c.obtieneImagenMemoria((*rs)[QStringLiteral("foto")]).isNull());
    EXPECT_EQ(guion->registros().size(), 2u);

    // Every temporary picture is gone, loaded or not; the other file is as it was.
    EXPECT_EQ(temp.contenido(), QStringList{QStringLiteral("resImagen")});
    QFile ajeno(temp.dir.filePath(QStringLiteral("resImagen")));
    ASSERT_TRUE(ajeno.open(QIODevice::ReadOnly));
    EXPECT_EQ(ajeno.readAll(), QByteArray("ajeno"));

    // A file that cannot be read is raised by cargaImagen.
    ado::Recordset w;
    w.setCursorLocation(ado::adUseClient);
    w.Open(QStringLiteral("SELECT * FROM tFotos"), c.con(), ado::adOpenStatic, ado::adLockOptimistic);
    w.AddNew();
    EXPECT_THROW(c.cargaImagen(w[QStringLiteral("foto")], origen.filePath(QStringLiteral("no.png"))),
                 plataforma::Error);
    w.CancelUpdate();
}

TEST(Ficheros, Imagenes)
{
    QTemporaryDir dir;
    aConexion c;
    abre(c, dir);
    ASSERT_TRUE(c.conexionAbierta()) << c.mensajeErrorConexion().toStdString();
    pruebaImagenes(c, QStringLiteral("blob"));
}

TEST(FicherosMariaDB, Imagenes)
{
    aConexion c;
    EXIGE_MARIADB_PROPIA(c);
    c.conecta(true);
    ASSERT_TRUE(c.conexionAbierta()) << c.mensajeErrorConexion().toStdString();
    pruebaImagenes(c, QStringLiteral("longblob"));
}

// ---------------------------------------------------------------------------
// Documents
// ---------------------------------------------------------------------------

TEST(Ficheros, AbrirDocumentoPideAlEscritorio)
{
    QList<QUrl> pedidas;
    bool acepta = true;
    auto anterior = plataforma::estableceAbridorEscritorio([&](const QUrl& u) {
        pedidas << u;
        return acepta;
    });
    struct Restaura {
        plataforma::AbridorEscritorio a;
        ~Restaura() { plataforma::estableceAbridorEscritorio(std::move(a)); }
    } restaura{std::move(anterior)};

    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("factura #12 de 50%.pdf"));
    QFile f(pdf);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("%PDF-1.4\n");
    f.close();

    aConexion::abrirPdf(pdf);
    {
        // A name relative to the current folder reaches the desktop whole.
        const QString antes = QDir::currentPath();
        ASSERT_TRUE(QDir::setCurrent(dir.path()));
        aConexion::abrirFichero(QStringLiteral("factura #12 de 50%.pdf"));
        QDir::setCurrent(antes);
    }
    ASSERT_EQ(pedidas.size(), 2);
    for (const QUrl& u : pedidas) {
        EXPECT_TRUE(u.isLocalFile());
        EXPECT_EQ(u.toLocalFile(), pdf);
    }

    // A file that is not there, or no file at all: a clear error, no request.
    struct Caso { QString ruta; const char* texto; };
    const Caso casos[] = {
        {dir.filePath(QStringLiteral("no.pdf")), "No se encuentra el fichero "},
        {dir.path(), "No se encuentra el fichero "},   // a folder is no document
        {QString(), "No se ha indicado el fichero"},
    };
    for (const auto& k : casos) {
        try {
            aConexion::abrirFichero(k.ruta);
            ADD_FAILURE() << k.ruta.toStdString();
        } catch (const plataforma::Error& e) {
            EXPECT_EQ(e.numero(), 53);
            EXPECT_TRUE(e.descripcion().startsWith(QString::fromUtf8(k.texto))) << e.descripcion().toStdString();
        }
    }
    EXPECT_EQ(pedidas.size(), 2);

    // The desktop refuses (no program for the kind): said, not swallowed.
    acepta = false;
    try {
        aConexion::abrirPdf(pdf);
        ADD_FAILURE();
    } catch (const plataforma::Error& e) {
        EXPECT_TRUE(e.descripcion().contains(QStringLiteral("programa asociado"))) << e.descripcion().toStdString();
    }
}

}  // namespace
