/*
 * Gathers operating-system helpers behind one portable interface: environment lookups, path
 * normalisation and joining, file-name validation, launching detached programs, file flushing and
 * permissions, and volume identification. Each function branches at compile time between the
 * Windows API and POSIX calls, and on failure returns the input, an empty string or false rather
 * than throwing. The host name, the user name and the settings folder are built on the environment
 * lookup and the path join.
 */
#include "plataforma/sistema.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QSysInfo>

#include <algorithm>
#include <csignal>

#ifdef Q_OS_WIN
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statfs.h>

#include <cstring>
#endif

namespace plataforma {

QString variableEntorno(const QString& nombre)
{
    const QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // An exact match is tried first; otherwise the first key that matches ignoring case, in the
    // order keys() returns them, wins, so "path" finds PATH.
    if (env.contains(nombre))
        return env.value(nombre);
    const QStringList claves = env.keys();
    for (const QString& k : claves)
        if (k.compare(nombre, Qt::CaseInsensitive) == 0)
            return env.value(k);
    return QString();
}

bool existeVariableEntorno(const QString& nombre)
{
    const QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    if (env.contains(nombre))
        return true;
    const QStringList claves = env.keys();
    for (const QString& k : claves)
        if (k.compare(nombre, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

QString rutaLarga(const QString& ruta)
{
    if (ruta.isEmpty())
        return ruta;
#ifdef Q_OS_WIN
    // A failed lookup, or a result that would not fit these 32768 wide characters, returns the
    // input unchanged.
    wchar_t buffer[32768];
    const std::wstring w = QDir::toNativeSeparators(ruta).toStdWString();
    const DWORD n = GetLongPathNameW(w.c_str(), buffer, 32768);
    if (n == 0 || n >= 32768)
        return ruta;
    return QString::fromWCharArray(buffer, static_cast<int>(n));
#else
    // Resolves symbolic links, "." and ".."; the result is empty when the path does not exist, and
    // then the input comes back unchanged.
    const QString canonica = QFileInfo(ruta).canonicalFilePath();
    if (canonica.isEmpty())
        return ruta;
    // Keep a trailing separator the caller wrote.
    if ((ruta.endsWith(QLatin1Char('/')) || ruta.endsWith(QLatin1Char('\\'))) && canonica != QLatin1String("/"))
        return canonica + QLatin1Char('/');
    return canonica;
#endif
}

QString nombreEquipo()
{
    const QString n = variableEntorno(QStringLiteral("COMPUTERNAME"));
    // COMPUTERNAME is looked up ignoring case like any variable here; when it is unset or empty
    // the host name from QSysInfo is used.
    return n.isEmpty() ? QSysInfo::machineHostName() : n;
}

QString nombreUsuario()
{
    // The first non-empty variable in this order wins; with none set the result is empty.
    for (const char* v : {"USERNAME", "USER", "LOGNAME"}) {
        const QString n = variableEntorno(QString::fromLatin1(v));
        if (!n.isEmpty())
            return n;
    }
    return QString();
}

QString carpetaPrograma()
{
    // applicationDirPath needs a QCoreApplication; before one exists the current working folder is
    // returned.
    if (QCoreApplication::instance())
        return QDir::toNativeSeparators(QCoreApplication::applicationDirPath());
    return QDir::toNativeSeparators(QDir::currentPath());
}

QString carpetaAjustesSistema()
{
#ifdef _WIN32
    return rutaEn(variableEntorno(QStringLiteral("ProgramData")), QStringLiteral("vox9"));
#else
    return QStringLiteral("/etc/vox9");
#endif
}

QString conSeparador(const QString& carpeta)
{
    // An empty folder stays empty rather than becoming a bare separator; either slash counts as a
    // separator already present.
    if (carpeta.isEmpty() || carpeta.endsWith(QLatin1Char('/')) || carpeta.endsWith(QLatin1Char('\\')))
        return carpeta;
    return carpeta + QDir::separator();
}

QString rutaEn(const QString& carpeta, const QString& nombre)
{
    // A slash of either kind already at the end is kept and no second separator is added: "C:/x/"
    // and "f" give "C:/x/f".
    if (carpeta.endsWith(QLatin1Char('/')) || carpeta.endsWith(QLatin1Char('\\')))
        return carpeta + nombre;
    return carpeta + QDir::separator() + nombre;
}

namespace {

bool esControl(QChar c)
{
    return c.category() == QChar::Other_Control;
}

// CON, PRN, AUX, NUL, COM0-9, LPT0-9, CONIN$, CONOUT$: Windows opens the
// device, whatever the folder and the extension.
bool esDispositivoWindows(const QString& nombre)
{
    // Only the part before the first dot counts, trailing blanks dropped and case ignored: "com1
    // .txt" reads as COM1, while "COM10" has five characters and is not a device.
    QString base = nombre.section(QLatin1Char('.'), 0, 0);
    while (base.endsWith(QLatin1Char(' ')))
        base.chop(1);
    base = base.toUpper();
    static const QStringList fijos{QStringLiteral("CON"), QStringLiteral("PRN"), QStringLiteral("AUX"),
                                   QStringLiteral("NUL"), QStringLiteral("CONIN$"), QStringLiteral("CONOUT$")};
    if (fijos.contains(base))
        return true;
    return base.size() == 4 && (base.startsWith(QLatin1String("COM")) || base.startsWith(QLatin1String("LPT"))) &&
           base.at(3).isDigit();
}

}  // namespace

QString motivoNombreNoValido(const QString& nombre)
{
    // Returns an empty string for a valid name, else a Spanish reason; the checks run in this
    // order, so "a/b." reports the slash, not the final dot.
    if (nombre.isEmpty())
        return QStringLiteral("está vacío");
    if (nombre == QLatin1String(".") || nombre == QLatin1String(".."))
        return QStringLiteral("es «.» o «..»");
    if (nombre.contains(QLatin1Char('/')) || nombre.contains(QLatin1Char('\\')))
        return QStringLiteral("contiene una barra («/» o «\\»)");
    if (nombre.contains(QLatin1Char(':')))
        return QStringLiteral("contiene «:» (una unidad o un flujo de Windows)");
    if (std::any_of(nombre.begin(), nombre.end(), esControl))
        return QStringLiteral("contiene caracteres de control");
    for (const char c : {'<', '>', '"', '|', '?', '*'})
        if (nombre.contains(QLatin1Char(c)))
            return QStringLiteral("contiene «%1», que Windows no admite en un nombre").arg(QLatin1Char(c));
    if (nombre.endsWith(QLatin1Char('.')) || nombre.endsWith(QLatin1Char(' ')))
        return QStringLiteral("termina en punto o en blanco");
    if (esDispositivoWindows(nombre))
        return QStringLiteral("es el de un dispositivo de Windows");
    return QString();
}

QString nombreLegible(const QString& nombre)
{
    QString r;
    r.reserve(nombre.size());
    // Control characters become visible escapes; those without a named escape get two lowercase
    // hex digits, enough because every control character is below U+00A0: U+0007 shows as \x07.
    for (const QChar c : nombre) {
        if (!esControl(c))
            r += c;
        else if (c == QLatin1Char('\n'))
            r += QStringLiteral("\\n");
        else if (c == QLatin1Char('\r'))
            r += QStringLiteral("\\r");
        else if (c == QLatin1Char('\t'))
            r += QStringLiteral("\\t");
        else
            r += QStringLiteral("\\x%1").arg(c.unicode(), 2, 16, QLatin1Char('0'));
    }
    return r;
}

bool arrancaPrograma(const QString& programa, const QStringList& argumentos, bool oculto,
                     const QString& carpetaTrabajo)
{
    // The QProcess only configures the launch; startDetached starts an independent process, so the
    // object may go out of scope on return.
    QProcess p;
    p.setProgram(programa);
    p.setArguments(argumentos);
    if (!carpetaTrabajo.isEmpty())
        p.setWorkingDirectory(carpetaTrabajo);
#ifdef Q_OS_WIN
    p.setCreateProcessArgumentsModifier([oculto](QProcess::CreateProcessArguments* a) {
        if (oculto) {
            a->flags |= CREATE_NO_WINDOW;
            a->startupInfo->dwFlags |= STARTF_USESHOWWINDOW;
            a->startupInfo->wShowWindow = SW_HIDE;
        }
    });
#else
    Q_UNUSED(oculto);
    // A detached program should not inherit our terminal's input.
    p.setStandardInputFile(QProcess::nullDevice());
#endif
    return p.startDetached();
}

bool empiezaAEscribir(QFileDevice& fichero)
{
    // Pushes Qt's buffer to the OS; on Linux the kernel is then asked to start writing the whole
    // file back without waiting, and that call's result is ignored, so success means only that the
    // flush worked.
    if (!fichero.flush())
        return false;
#ifdef Q_OS_LINUX
    ::sync_file_range(fichero.handle(), 0, 0, SYNC_FILE_RANGE_WRITE);
#endif
    return true;
}

void sobreviveASalidaCerrada()
{
#ifndef Q_OS_WIN
    // Ignoring SIGPIPE turns a write to a closed pipe or socket into an EPIPE error instead of
    // ending the process.
    std::signal(SIGPIPE, SIG_IGN);
#endif
}

bool hazEjecutable(const QString& ruta)
{
#ifdef Q_OS_WIN
    Q_UNUSED(ruta);
    return true;
#else
    QFile f(ruta);
    // Adds execute for owner, group and others plus read for the owner, keeping the existing bits;
    // on Windows nothing is changed and success is always reported.
    return f.setPermissions(f.permissions() | QFileDevice::ExeOwner | QFileDevice::ExeGroup |
                            QFileDevice::ExeOther | QFileDevice::ReadOwner);
#endif
}

QString identificadorVolumen(const QString& carpeta)
{
#ifdef Q_OS_WIN
    wchar_t raiz[MAX_PATH];
    const std::wstring w = QDir::toNativeSeparators(carpeta).toStdWString();
    if (!GetVolumePathNameW(w.c_str(), raiz, MAX_PATH))
        return QString();
    DWORD serie = 0;
    if (!GetVolumeInformationW(raiz, nullptr, 0, &serie, nullptr, nullptr, nullptr, 0))
        return QString();
    return QString::number(serie, 16).toUpper();
#else
    struct statfs sf {};
    if (statfs(QFile::encodeName(carpeta).constData(), &sf) != 0)
        return QString();
    int partes[2];
    static_assert(sizeof(partes) == sizeof(sf.f_fsid));
    // f_fsid is copied as two ints and joined with the second as the high word: {0x1234, 0x5}
    // gives 0x500001234, shown as "500001234".
    std::memcpy(partes, &sf.f_fsid, sizeof(partes));
    quint64 id = (static_cast<quint64>(static_cast<quint32>(partes[1])) << 32) |
                 static_cast<quint32>(partes[0]);
    if (id == 0) {
        // Some file systems give no id: the device number is stable while mounted.
        struct stat st {};
        if (stat(QFile::encodeName(carpeta).constData(), &st) != 0)
            return QString();
        id = static_cast<quint64>(st.st_dev);
    }
    return QString::number(id, 16).toUpper();
#endif
}

}  // namespace plataforma
