// Self-registration entry points, the class factories and creation of
// objects through the component registry file.
#include <rolvex/registro.h>

#include <rolvex/RolvexPreview.h>
#include <rolvex/dIdoriv.h>

#include "interno.h"

#include <plataforma/biblioteca.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLibrary>
#include <QSaveFile>
#include <QStringList>

#include <array>

namespace rolvex {

// The static count behind ContadorVivos, defined once for the library; DllCanUnloadNow allows
// unloading only while ContadorVivos::vivos() reports zero.
long ContadorVivos::cuenta_ = 0;

namespace {

// Lock count shared by every factory below: bloquea(true) adds one and bloquea(false) removes one,
// and DllCanUnloadNow refuses to unload while it is above zero.
int bloqueos = 0;

// One factory per exported class. clase() gives NombreClase<T>::valor, which DllRegisterServer
// writes as Clase= and as ProgID=Rolvex.<name>, and which creaObjetoRegistrado compares with the
// class its caller expects.
template <class T> class FabricaDe final : public FabricaClase {
public:
    // Only the pointer is kept, so the clsid text must outlive the factory; here each one is a
    // global constant.
    explicit FabricaDe(const char* clsid) : clsid_(clsid) {}
    const char* clase() const override { return NombreClase<T>::valor; }
    const char* clsid() const override { return clsid_; }
    void* creaInstancia(QWidget* padre) const override
    {
        // Widgets need a QApplication; without one the factory answers nullptr, which
        // creaObjetoRegistrado reports as a factory that made no object. Other classes ignore
        // padre.
        if constexpr (std::is_base_of_v<QWidget, T>) {
            // A window needs the application's window system.
            if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
                return nullptr;
            return new T(padre);
        } else {
            return new T();
        }
    }
    // An unlock with the count already at zero leaves it at zero, so stray unlocks cannot produce
    // a negative count that would block unloading forever.
    void bloquea(bool b) override { bloqueos += b ? 1 : (bloqueos > 0 ? -1 : 0); }

private:
    const char* clsid_;
};

// Static factories: DllGetClassObject hands out their addresses, so callers never own or delete
// them.
FabricaDe<dIdoriv> fabricaDIdoriv(clsidDIdoriv);
FabricaDe<cObjetos> fabricaCObjetos(clsidCObjetos);
FabricaDe<cObjeto> fabricaCObjeto(clsidCObjeto);
FabricaDe<RolvexPreview> fabricaPreview(clsidRolvexPreview);

// This list decides which sections DllRegisterServer writes, and in what order, and which sections
// quitaSecciones treats as this library's own.
const std::array<FabricaClase*, 4> fabricas{&fabricaDIdoriv, &fabricaCObjetos, &fabricaCObjeto,
                                            &fabricaPreview};

const QString descripcionLibreria = QStringLiteral("Librería de Impresión DIdoriv");

// Section names as they appear between brackets, for example "[TypeLib <libid>]" and "[CLSID
// <clsid>]"; quitaSecciones matches them without regard to case.
QString cabeceraLibreria()
{
    return QStringLiteral("TypeLib ") + QLatin1String(libidRolvex);
}

QString cabeceraClase(const char* clsid)
{
    return QStringLiteral("CLSID ") + QLatin1String(clsid);
}

// The registry file as lines; an absent file is an empty registry.
bool leeLineas(QStringList& lineas)
{
    // A missing file is not an error and leaves lineas untouched; only a file that exists but
    // cannot be opened fails.
    QFile f(ficheroRegistroComponentes());
    if (!f.exists())
        return true;
    if (!f.open(QIODevice::ReadOnly))
        return false;
    QString texto = QString::fromUtf8(f.readAll());
    texto.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    lineas = texto.split(QLatin1Char('\n'));
    // Trailing empty lines are dropped so that a read followed by a write does not add blank lines
    // at the end on each pass.
    while (!lineas.isEmpty() && lineas.last().isEmpty())
        lineas.removeLast();
    return true;
}

bool escribeLineas(const QStringList& lineas)
{
    const QString ruta = ficheroRegistroComponentes();
    // QSaveFile writes to a temporary file and replaces the registry only on commit, so a failed
    // write leaves the old file as it was.
    if (!QDir().mkpath(QFileInfo(ruta).absolutePath()))
        return false;
    QSaveFile f(ruta);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    QString texto = lineas.join(QLatin1Char('\n'));
    if (!texto.isEmpty())
        texto += QLatin1Char('\n');
    f.write(texto.toUtf8());
    return f.commit();
}

// "[ CLSID x ]" gives "CLSID x"; a line that is not bracketed gives an empty text, which callers
// take to mean "not a header".
QString cabeceraDe(const QString& linea)
{
    const QString t = linea.trimmed();
    if (t.startsWith(QLatin1Char('[')) && t.endsWith(QLatin1Char(']')))
        return t.mid(1, t.size() - 2).trimmed();
    return QString();
}

// The registry file cannot be read or written: regsvr32 shows only the
// failure code, the log says which file.
plataforma::HResultado falloRegistro(const char* accion)
{
    qCWarning(lcInforme).noquote() << QStringLiteral("No se puede %1 el registro de componentes %2")
                                          .arg(QLatin1String(accion), ficheroRegistroComponentes());
    return plataforma::E_FALLO;
}

// Removes the sections of this library (type library and classes).
void quitaSecciones(QStringList& lineas)
{
    // A section runs from its header to the next header. Lines before the first header and
    // sections of other libraries are kept. Trailing blank lines are trimmed so the separator
    // DllRegisterServer adds does not pile up.
    QStringList propias{cabeceraLibreria()};
    for (const FabricaClase* f : fabricas)
        propias << cabeceraClase(f->clsid());
    QStringList resto;
    bool dentro = false;
    for (const QString& l : lineas) {
        const QString c = cabeceraDe(l);
        if (!c.isEmpty())
            dentro = propias.contains(c, Qt::CaseInsensitive);
        if (!dentro)
            resto << l;
    }
    while (!resto.isEmpty() && resto.last().trimmed().isEmpty())
        resto.removeLast();
    lineas = resto;
}

}  // namespace

QString interno::rutaLibreria()
{
    // The path of the module that contains DllRegisterServer, found from that function's address
    // inside this library.
    return plataforma::rutaBibliotecaDe(reinterpret_cast<const void*>(&DllRegisterServer));
}

QString ficheroRegistroComponentes()
{
    // VOX9_COMPONENTES, when set, replaces the default path, which is
    // $XDG_CONFIG_HOME/vox9/componentes.ini or ~/.config/vox9/componentes.ini.
    const QString propio = qEnvironmentVariable("VOX9_COMPONENTES");
    if (!propio.isEmpty())
        return propio;
    QString base = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (base.isEmpty())
        base = QDir::home().filePath(QStringLiteral(".config"));
    return QDir(base).filePath(QStringLiteral("vox9/componentes.ini"));
}

// Each CLSID section is collected as a candidate and tested when the next header starts or the
// file ends. The first match wins. A match needs a non-empty Biblioteca and a Clase or ProgID
// equal to nombre, ignoring case. A key repeated within a section keeps its last value.
std::optional<ClaseRegistrada> buscaClaseRegistrada(const QString& nombre)
{
    QStringList lineas;
    if (!leeLineas(lineas))
        return std::nullopt;
    std::optional<ClaseRegistrada> actual;
    auto coincide = [&nombre](const std::optional<ClaseRegistrada>& c) {
        return c && !c->biblioteca.isEmpty() &&
               (c->clase.compare(nombre, Qt::CaseInsensitive) == 0 ||
                c->progId.compare(nombre, Qt::CaseInsensitive) == 0);
    };
    for (const QString& l : lineas) {
        const QString c = cabeceraDe(l);
        if (!c.isEmpty()) {
            if (coincide(actual))
                return actual;
            actual.reset();
            // mid(6) skips the six characters of "CLSID ", so the header "CLSID abc" gives the
            // clsid "abc".
            if (c.startsWith(QLatin1String("CLSID "), Qt::CaseInsensitive))
                actual = ClaseRegistrada{c.mid(6).trimmed(), {}, {}, {}};
            continue;
        }
        const qsizetype igual = l.indexOf(QLatin1Char('='));
        if (!actual || igual < 0)
            continue;
        const QString clave = l.left(igual).trimmed();
        const QString valor = l.mid(igual + 1).trimmed();
        if (clave.compare(QLatin1String("Clase"), Qt::CaseInsensitive) == 0)
            actual->clase = valor;
        else if (clave.compare(QLatin1String("ProgID"), Qt::CaseInsensitive) == 0)
            actual->progId = valor;
        else if (clave.compare(QLatin1String("Biblioteca"), Qt::CaseInsensitive) == 0)
            actual->biblioteca = valor;
    }
    if (coincide(actual))
        return actual;
    return std::nullopt;
}

// Each failing step is logged as info and, when error is not null, also copied into *error. The
// library loaded here stays loaded, because QLibrary's destructor does not unload it.
void* creaObjetoRegistrado(const QString& nombre, const char* claseEsperada, QWidget* padre,
                           QString* error)
{
    auto falla = [error](const QString& e) -> void* {
        qCInfo(lcInforme).noquote() << e;
        if (error)
            *error = e;
        return nullptr;
    };
    const std::optional<ClaseRegistrada> c = buscaClaseRegistrada(nombre);
    if (!c)
        return falla(QStringLiteral("La clase %1 no está registrada en %2")
                         .arg(nombre, ficheroRegistroComponentes()));
    QLibrary lib(c->biblioteca);
    if (!lib.load())
        return falla(QStringLiteral("No se pudo cargar %1: %2").arg(c->biblioteca, lib.errorString()));
    using Fn = plataforma::HResultado (*)(const char*, void**);
    auto obtiene = reinterpret_cast<Fn>(lib.resolve("DllGetClassObject"));
    if (!obtiene)
        return falla(QStringLiteral("%1 no tiene DllGetClassObject").arg(c->biblioteca));
    void* p = nullptr;
    const QByteArray clsid = c->clsid.toLatin1();
    if (obtiene(clsid.constData(), &p) != plataforma::S_CORRECTO || !p)
        return falla(QStringLiteral("%1 no crea la clase %2").arg(c->biblioteca, c->clsid));
    // The pointer is read as a FabricaClase, which is what DllGetClassObject in this library
    // returns. A null claseEsperada skips the class check.
    auto* fabrica = static_cast<FabricaClase*>(p);
    if (claseEsperada && qstrcmp(fabrica->clase(), claseEsperada) != 0)
        return falla(QStringLiteral("La clase registrada como %1 es %2, no %3")
                         .arg(nombre, QLatin1String(fabrica->clase()), QLatin1String(claseEsperada)));
    void* objeto = fabrica->creaInstancia(padre);
    if (!objeto)
        return falla(QStringLiteral("La fábrica de %1 no creó el objeto").arg(nombre));
    return objeto;
}

}  // namespace rolvex

using namespace rolvex;

extern "C" VOX9_EXPORTA plataforma::HResultado DllRegisterServer()
{
    // Without the library's own path no Biblioteca= line can be written, so the file is not
    // touched at all.
    const QString ruta = interno::rutaLibreria();
    if (ruta.isEmpty()) {
        qCWarning(lcInforme, "No se sabe en qué fichero está la librería que se registra");
        return plataforma::E_FALLO;
    }
    QStringList lineas;
    if (!leeLineas(lineas))
        return falloRegistro("leer");
    // This library's old sections are removed before fresh ones are appended, so registering twice
    // leaves a single copy that holds the current path.
    quitaSecciones(lineas);
    if (!lineas.isEmpty())
        lineas << QString();
    // Version= keeps only the first two dot-separated parts, so a version "3.2.7" is written as
    // "3.2".
    lineas << QLatin1Char('[') + cabeceraLibreria() + QLatin1Char(']')
           << QStringLiteral("Descripcion=") + descripcionLibreria
           << QStringLiteral("Biblioteca=") + ruta
           << QStringLiteral("Version=") + versionRolvex().section(QLatin1Char('.'), 0, 1);
    for (const FabricaClase* f : fabricas) {
        lineas << QString() << QLatin1Char('[') + cabeceraClase(f->clsid()) + QLatin1Char(']')
               << QStringLiteral("Clase=") + QLatin1String(f->clase())
               << QStringLiteral("ProgID=Rolvex.") + QLatin1String(f->clase())
               << QStringLiteral("Biblioteca=") + ruta
               << QStringLiteral("TypeLib=") + QLatin1String(libidRolvex);
    }
    if (!escribeLineas(lineas))
        return falloRegistro("escribir");
    qCDebug(lcInforme).noquote()
        << QStringLiteral("Registrada %1 en %2").arg(ruta, ficheroRegistroComponentes());
    return plataforma::S_CORRECTO;
}

extern "C" VOX9_EXPORTA plataforma::HResultado DllUnregisterServer()
{
    QStringList lineas;
    if (!leeLineas(lineas))
        return falloRegistro("leer");
    // Nothing registered: nothing to write (no empty file is created).
    if (lineas.isEmpty())
        return plataforma::S_CORRECTO;
    // When only this library's sections were present, an empty file is written.
    quitaSecciones(lineas);
    if (!escribeLineas(lineas))
        return falloRegistro("escribir");
    return plataforma::S_CORRECTO;
}

extern "C" VOX9_EXPORTA plataforma::HResultado DllGetClassObject(const char* clsid, void** fabrica)
{
    // *fabrica is cleared before the clsid is checked, so callers see a null factory on every
    // failure. The clsid is compared without regard to case.
    if (!fabrica)
        return E_PUNTERO;
    *fabrica = nullptr;
    if (!clsid)
        return E_CLASE_NO_DISPONIBLE;
    for (FabricaClase* f : fabricas) {
        if (qstricmp(f->clsid(), clsid) == 0) {
            *fabrica = f;
            return plataforma::S_CORRECTO;
        }
    }
    return E_CLASE_NO_DISPONIBLE;
}

extern "C" VOX9_EXPORTA plataforma::HResultado DllCanUnloadNow()
{
    // The library may be unloaded only when no objects are alive and no factory lock is held.
    return ContadorVivos::vivos() == 0 && bloqueos == 0 ? plataforma::S_CORRECTO : S_NO;
}
