// Self-registration with the real regsvr32, the registry file it writes and
// creating objects through the registered factories.
#include "comun.h"

#include <QFileInfo>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QWidget>

using namespace rolvex;

namespace {

// Runs the external regsvr32 on `args` with VOX9_COMPONENTES pointing at `registro`, so the child
// reads and writes that file. QT_QPA_PLATFORM=offscreen lets it start without a display. It
// returns the child's exit code, or -1 when the process does not finish within 30 s; a process
// that fails to start also gives -1, since waitForFinished then returns false.
int regsvr32(const QStringList& args, const QString& registro)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("VOX9_COMPONENTES"), registro);
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(REGSVR32_EXE), args);
    if (!p.waitForFinished(30000))
        return -1;
    return p.exitCode();
}

// Whole file as UTF-8 text. A file that cannot be opened reads as an empty string, so after
// unregistering a missing file and an empty one look the same.
QString lee(const QString& fichero)
{
    QFile f(fichero);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// The lines of one section, "" when it is not there.
QString seccion(const QString& texto, const QString& cabecera)
{
    // The result starts at the '[' of the header and stops before the newline that precedes the
    // next line beginning with '['. With no later header it runs to the end of the text. The
    // search starts at i + 1 so that it skips the section's own header.
    const qsizetype i = texto.indexOf(QLatin1Char('[') + cabecera + QLatin1Char(']'));
    if (i < 0)
        return QString();
    const qsizetype fin = texto.indexOf(QLatin1String("\n["), i + 1);
    return texto.mid(i, fin < 0 ? -1 : fin - i);
}

// Points VOX9_COMPONENTES at a file for this process for the lifetime of the object, so that code
// run in this process reads the same file that regsvr32 writes. The destructor restores the
// earlier value; an empty earlier value is restored as unset.
class EntornoRegistro {
public:
    explicit EntornoRegistro(const QString& fichero) : antes_(qgetenv("VOX9_COMPONENTES"))
    {
        qputenv("VOX9_COMPONENTES", fichero.toLocal8Bit());
    }
    ~EntornoRegistro()
    {
        if (antes_.isEmpty())
            qunsetenv("VOX9_COMPONENTES");
        else
            qputenv("VOX9_COMPONENTES", antes_);
    }

private:
    // Value of VOX9_COMPONENTES before the constructor replaced it.
    QByteArray antes_;
};

}  // namespace

TEST(Registro, Regsvr32RegistraYDesregistraEnElFichero)
{
    QTemporaryDir dir;
    const QString registro = dir.filePath(QStringLiteral("sub/componentes.ini"));
    const QString lib = QStringLiteral(ROLVEX_LIB);
    // The registry file lives in a subdirectory, and QFile's WriteOnly open below needs that
    // directory to exist already.
    QDir().mkpath(dir.filePath(QStringLiteral("sub")));
    // Another library's entry, which neither registering nor unregistering touches.
    const QString ajena = QStringLiteral("[CLSID {11111111-2222-3333-4444-555555555555}]\n"
                                         "Clase=otra\nBiblioteca=/opt/otra.so\n");
    {
        // Seeds the file with another library's entry so that later checks can show it survives,
        // byte for byte.
        QFile f(registro);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(ajena.toUtf8());
    }

    // Twice: registering again rewrites the entries, never duplicates them.
    ASSERT_EQ(regsvr32({QStringLiteral("/s"), lib}, registro), 0);
    // The second registration must leave exactly one copy of each entry, which the count checks
    // below rely on.
    ASSERT_EQ(regsvr32({QStringLiteral("/s"), lib}, registro), 0);
    const QString texto = lee(registro);
    const QString ruta = QFileInfo(lib).absoluteFilePath();
    EXPECT_TRUE(texto.contains(ajena)) << texto.toStdString();
    EXPECT_EQ(texto.count(QStringLiteral("[TypeLib ")), 1);
    const QString libreria = seccion(texto, QStringLiteral("TypeLib ") + QLatin1String(libidRolvex));
    EXPECT_TRUE(libreria.contains(QStringLiteral("Descripcion=Librería de Impresión DIdoriv\n")))
        << texto.toStdString();
    EXPECT_TRUE(libreria.contains(QStringLiteral("Biblioteca=") + ruta + QLatin1Char('\n')));
    struct Clase {
        const char* clsid;
        const char* nombre;
    };
    // The four classes the library must register, each under its own CLSID section with its class
    // name and absolute library path.
    const Clase clases[] = {{clsidDIdoriv, "dIdoriv"},
                            {clsidCObjetos, "cObjetos"},
                            {clsidCObjeto, "cObjeto"},
                            {clsidRolvexPreview, "RolvexPreview"}};
    for (const Clase& c : clases) {
        const QString s = seccion(texto, QStringLiteral("CLSID ") + QLatin1String(c.clsid));
        EXPECT_TRUE(s.contains(QStringLiteral("Clase=") + QLatin1String(c.nombre) + QLatin1Char('\n')))
            << c.nombre << "\n" << texto.toStdString();
        EXPECT_TRUE(s.contains(QStringLiteral("Biblioteca=") + ruta + QLatin1Char('\n'))) << c.nombre;
        // The CLSID appears once in the whole text, so the second registration did not append a
        // second section for it.
        EXPECT_EQ(texto.count(QLatin1String(c.clsid)), 1) << c.nombre;
    }

    // Unregistering strips every entry of this library and leaves the foreign entry exactly as it
    // was written.
    ASSERT_EQ(regsvr32({QStringLiteral("/u"), QStringLiteral("/s"), lib}, registro), 0);
    const QString despues = lee(registro);
    EXPECT_EQ(despues, ajena);
    // Unregistering what is not registered is no failure.
    EXPECT_EQ(regsvr32({QStringLiteral("/u"), QStringLiteral("/s"), lib}, registro), 0);
    EXPECT_EQ(lee(registro), ajena);
}

TEST(Registro, UnProgramaCreaObjetosPorSuNombre)
{
    QTemporaryDir dir;
    const QString registro = dir.filePath(QStringLiteral("componentes.ini"));
    // Creation in this process must read the same file regsvr32 writes. Before registration the
    // file does not exist yet, so the first creation fails with a "not registered" message.
    EntornoRegistro entorno(registro);
    QString error;
    EXPECT_EQ(creaObjeto<dIdoriv>(QStringLiteral("dIdoriv"), nullptr, &error), nullptr);
    EXPECT_TRUE(error.contains(QStringLiteral("no está registrada"))) << error.toStdString();

    ASSERT_EQ(regsvr32({QStringLiteral("/s"), QStringLiteral(ROLVEX_LIB)}, registro), 0);
    // No objects are alive yet, so the library reports that it may be unloaded.
    ASSERT_EQ(DllCanUnloadNow(), plataforma::S_CORRECTO);
    {
        // Message boxes are recorded by the scripted interaction instead of being shown.
        plataforma::InteraccionGuionadaTemporal guion;  // a machine without printers says so
        std::unique_ptr<dIdoriv> r = creaObjeto<dIdoriv>(QStringLiteral("dIdoriv"), nullptr, &error);
        ASSERT_NE(r, nullptr) << error.toStdString();
        // A live object keeps the library loaded until the object is destroyed at the end of the
        // block.
        EXPECT_EQ(DllCanUnloadNow(), S_NO);
        // A working report: it lays out like one made directly.
        if (r->anchoPagina() > 0) {
            r->addTextoLn(QStringLiteral("hola"));
            EXPECT_EQ(r->objetos(aSecReport)->Count(), 1);
        }
        // The class name is accepted with the "Rolvex." prefix as well as bare.
        auto objetos = creaObjeto<cObjetos>(QStringLiteral("Rolvex.cObjetos"), nullptr, &error);
        ASSERT_NE(objetos, nullptr) << error.toStdString();
        objetos->Add(QStringLiteral("a"), QStringLiteral("a")).texto(QStringLiteral("x"));
        EXPECT_EQ(objetos->Item(QStringLiteral("a")).texto(), QStringLiteral("x"));
        auto objeto = creaObjeto<cObjeto>(QStringLiteral("cObjeto"));
        EXPECT_NE(objeto, nullptr);
        QWidget ventana;
        // After release, ownership is left to the Qt parent `ventana`, which destroys the view
        // when the block ends.
        RolvexPreview* vista = creaObjeto<RolvexPreview>(QStringLiteral("RolvexPreview"), &ventana).release();
        ASSERT_NE(vista, nullptr);
        EXPECT_EQ(vista->parentWidget(), &ventana);
        // A class name asked for as another class gives nothing.
        EXPECT_EQ(creaObjeto<cObjeto>(QStringLiteral("dIdoriv"), nullptr, &error), nullptr);
        EXPECT_TRUE(error.contains(QStringLiteral("no cObjeto"))) << error.toStdString();
    }
    // Every object created in the block is gone by now, so unloading is allowed again.
    EXPECT_EQ(DllCanUnloadNow(), plataforma::S_CORRECTO);

    void* f = nullptr;
    // A CLSID the library does not serve gives E_CLASE_NO_DISPONIBLE and leaves the output pointer
    // null.
    EXPECT_EQ(DllGetClassObject("{00000000-0000-0000-0000-000000000000}", &f), E_CLASE_NO_DISPONIBLE);
    EXPECT_EQ(f, nullptr);
    ASSERT_EQ(DllGetClassObject(clsidDIdoriv, &f), plataforma::S_CORRECTO);
    auto* fabrica = static_cast<FabricaClase*>(f);
    // A locked factory blocks unloading just as a live object does, and unlocking allows it again.
    fabrica->bloquea(true);
    EXPECT_EQ(DllCanUnloadNow(), S_NO);
    fabrica->bloquea(false);
    EXPECT_EQ(DllCanUnloadNow(), plataforma::S_CORRECTO);

    // Once unregistered, creation by name fails again.
    ASSERT_EQ(regsvr32({QStringLiteral("/u"), QStringLiteral("/s"), QStringLiteral(ROLVEX_LIB)}, registro), 0);
    EXPECT_EQ(creaObjeto<dIdoriv>(QStringLiteral("dIdoriv"), nullptr, &error), nullptr);
}

// The registry file is looked up in this order. VOX9_COMPONENTES wins when it is set. Otherwise
// the path is $XDG_CONFIG_HOME/vox9/componentes.ini, and without that
// ~/.config/vox9/componentes.ini.
TEST(Registro, DondeEstaElFichero)
{
    // Both variables are saved so they can be restored at the end; an empty saved value is
    // restored as unset.
    const QByteArray propio = qgetenv("VOX9_COMPONENTES"), xdg = qgetenv("XDG_CONFIG_HOME");
    qunsetenv("VOX9_COMPONENTES");
    qputenv("XDG_CONFIG_HOME", "/tmp/xdg-prueba");
    EXPECT_EQ(ficheroRegistroComponentes(), QStringLiteral("/tmp/xdg-prueba/vox9/componentes.ini"));
    qunsetenv("XDG_CONFIG_HOME");
    EXPECT_EQ(ficheroRegistroComponentes(), QDir::home().filePath(QStringLiteral(".config/vox9/componentes.ini")));
    qputenv("VOX9_COMPONENTES", "/tmp/otro.ini");
    EXPECT_EQ(ficheroRegistroComponentes(), QStringLiteral("/tmp/otro.ini"));
    propio.isEmpty() ? qunsetenv("VOX9_COMPONENTES") : qputenv("VOX9_COMPONENTES", propio);
    xdg.isEmpty() ? qunsetenv("XDG_CONFIG_HOME") : qputenv("XDG_CONFIG_HOME", xdg);
}
