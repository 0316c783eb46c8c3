// Connection-string translation. The provider map and the key tables live
// here and nowhere else, so a new provider is one row in each.

#include "registro.h"

#include <ado/cadena.h>
#include <ado/error.h>
#include <plataforma/sistema.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTextStream>

namespace ado {
namespace {

// Source name on every Error thrown here.
const QString origen = QStringLiteral("ADO");

// The driver family decides how the keys of the provider string are rewritten.
enum class Familia { SqlServer, Oracle, Access, Odbc, Sqlite };

// One row of the provider table.
struct Proveedor {
    const char* nombre;   // compared without case
    Familia familia;
    const char* controlador;  // default ODBC driver on this platform
};

#ifdef _WIN32
// Driver names chosen at build time for each platform; the override file can replace them.
constexpr const char* controladorSqlServer = "SQL Server";
constexpr const char* controladorAccess = "Microsoft Access Driver (*.mdb, *.accdb)";
#else
constexpr const char* controladorSqlServer = "FreeTDS";
constexpr const char* controladorAccess = "MDBTools";
#endif
constexpr const char* controladorOracle = "Oracle ODBC Driver";

// Matched by name without case; a row with an empty driver writes no Driver key.
const Proveedor proveedores[] = {
    {"SQLite", Familia::Sqlite, ""},
    {"MSDASQL", Familia::Odbc, ""},
    {"MSDASQL.1", Familia::Odbc, ""},
    {"sqloledb", Familia::SqlServer, controladorSqlServer},
    {"sqloledb.1", Familia::SqlServer, controladorSqlServer},
    {"SQLNCLI", Familia::SqlServer, controladorSqlServer},
    {"SQLNCLI10", Familia::SqlServer, controladorSqlServer},
    {"SQLNCLI11", Familia::SqlServer, controladorSqlServer},
    {"MSOLEDBSQL", Familia::SqlServer, controladorSqlServer},
    {"MSOLEDBSQL19", Familia::SqlServer, controladorSqlServer},
    {"OraOLEDB.Oracle", Familia::Oracle, controladorOracle},
    {"OraOLEDB.Oracle.1", Familia::Oracle, controladorOracle},
    {"MSDAORA", Familia::Oracle, controladorOracle},
    {"MSDAORA.1", Familia::Oracle, controladorOracle},
    {"Microsoft.Jet.OLEDB.4.0", Familia::Access, controladorAccess},
    {"Microsoft.ACE.OLEDB.12.0", Familia::Access, controladorAccess},
    {"Microsoft.ACE.OLEDB.16.0", Familia::Access, controladorAccess},
};

// Equality without case, used for every key and provider name.
bool igual(const QString& a, const char* b) { return a.compare(QLatin1String(b), Qt::CaseInsensitive) == 0; }
bool igual(const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) == 0; }

// The override file: one "provider = ODBC driver" per line; '#' or ';' start
// a comment; a "[section]" line is ignored. Looked for, first found wins:
// $VOX9_ADO_PROVEEDORES, ado-proveedores.conf beside the program, then the
// system-wide file.
QString buscaFichero()
{
    // When the variable is set, only that path is tried: if the file is missing there, there are
    // no overrides and the other places are not searched.
    const QByteArray env = qgetenv("VOX9_ADO_PROVEEDORES");
    if (!env.isEmpty()) {
        const QString f = QString::fromLocal8Bit(env);
        return QFileInfo::exists(f) ? f : QString();
    }
    // The program's folder is known only once a QCoreApplication exists.
    if (QCoreApplication::instance()) {
        const QString f = QDir(QCoreApplication::applicationDirPath())
                              .filePath(QStringLiteral("ado-proveedores.conf"));
        if (QFileInfo::exists(f)) return f;
    }
    const QString f = plataforma::rutaEn(plataforma::carpetaAjustesSistema(), QStringLiteral("ado-proveedores.conf"));
    return QFileInfo::exists(f) ? f : QString();
}

// Reads the override pairs in file order; a missing or unreadable file gives none, and duplicates
// are kept, so when callers walk the list the last line for a name takes effect.
std::vector<std::pair<QString, QString>> leeSustituciones()
{
    std::vector<std::pair<QString, QString>> r;
    const QString ruta = buscaFichero();
    if (ruta.isEmpty()) return r;
    QFile f(ruta);
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text)) {
        qCDebug(lcAdo).noquote() << "No se puede leer el fichero de proveedores" << ruta << f.errorString();
        return r;
    }
    qCDebug(lcAdo).noquote() << "Fichero de proveedores:" << ruta;
    QTextStream in(&f);
    while (!in.atEnd()) {
        const QString linea = in.readLine().trimmed();
        if (linea.isEmpty() || linea.startsWith('#') || linea.startsWith(';') || linea.startsWith('['))
            continue;
        const qsizetype igualA = linea.indexOf('=');
        // A value of igualA <= 0 rejects both a line with no '=' and a line that starts with '=',
        // which would have no provider name.
        if (igualA <= 0) {
            qCDebug(lcAdo).noquote() << "Línea sin \"proveedor = driver\" ignorada en" << ruta << ":" << linea;
            continue;
        }
        QString driver = linea.mid(igualA + 1).trimmed();
        // A braced driver is unwrapped, with "}}" turned back into "}", so "{A }}B}" gives "A }B".
        if (driver.startsWith('{') && driver.endsWith('}'))
            driver = driver.mid(1, driver.size() - 2).replace(QStringLiteral("}}"), QStringLiteral("}"));
        r.emplace_back(linea.left(igualA).trimmed(), driver);
    }
    return r;
}

// A value placed in an ODBC string: braced when it could be misread.
QString valorOdbc(const QString& v)
{
    // "a;b" becomes "{a;b}", and a value with blanks at either end is braced so the blanks
    // survive.
    if (v.contains(';') || v.startsWith('{') || v.contains('=') || v != v.trimmed())
        return entreLlaves(v);
    return v;
}

// The driver names the MySQL engine writes ("mySQL" by default, or the one
// the settings name: "MariaDB", "MySQL ODBC 8.0 Unicode Driver", ...).
bool esControladorMySql(const QString& driver)
{
    // Substring tests without case, so any driver name that contains either word counts.
    return driver.contains(QLatin1String("mysql"), Qt::CaseInsensitive)
        || driver.contains(QLatin1String("maria"), Qt::CaseInsensitive);
}

// Spellings read as true in a boolean value; anything else, including an empty value, is false.
bool verdadero(const QString& v)
{
    return igual(v, "yes") || igual(v, "true") || v == QLatin1String("1") || igual(v, "sspi")
        || igual(v, "mandatory") || igual(v, "strict");
}

// Collects the "key=value" pieces of the ODBC string, braced as valorOdbc decides.
struct Salida {
    QStringList partes;
    void pon(const QString& clave, const QString& valor) { partes << clave + '=' + valorOdbc(valor); }
};

}  // namespace

// Splits "k=v;k=v" into pairs in order, keeping duplicates; a value may be enclosed in braces or
// in double or single quotes, where a doubled closing character stands for one.
std::vector<std::pair<QString, QString>> partesCadena(const QString& cadena)
{
    std::vector<std::pair<QString, QString>> r;
    qsizetype i = 0;
    const qsizetype n = cadena.size();
    while (i < n) {
        qsizetype j = i;
        while (j < n && cadena[j] != '=' && cadena[j] != ';') ++j;
        QString clave = cadena.mid(i, j - i).trimmed();
        // Only an empty piece is skipped, such as the gap in "a=1;;b=2"; a piece that has text but
        // no '=' throws.
        if (j >= n || cadena[j] == ';') {  // a piece without '=' is ignored
            if (!clave.isEmpty())
                throw Error(errores::argumentoNoValido, origen,
                            QStringLiteral("Cadena de conexión no válida: falta '=' tras \"%1\".").arg(clave));
            i = j + 1;
            continue;
        }
        ++j;  // past '='
        while (j < n && cadena[j] == ' ') ++j;
        QString valor;
        // A quoted value keeps separators and blanks: Pwd={a}}b;c} yields a}b;c.
        if (j < n && (cadena[j] == '{' || cadena[j] == '"' || cadena[j] == '\'')) {
            // Braces close with '}', and a quote closes with the same quote character.
            const QChar cierre = cadena[j] == '{' ? QChar('}') : cadena[j];
            ++j;
            bool cerrado = false;
            while (j < n) {
                if (cadena[j] == cierre) {
                    if (j + 1 < n && cadena[j + 1] == cierre) { valor += cierre; j += 2; continue; }
                    cerrado = true;
                    ++j;
                    break;
                }
                valor += cadena[j++];
            }
            // An unterminated value throws instead of taking the rest of the string, and any text
            // after a closing quote, up to the next ';', is discarded.
            if (!cerrado)
                throw Error(errores::argumentoNoValido, origen,
                            QStringLiteral("Cadena de conexión no válida: falta cerrar el valor de \"%1\".").arg(clave));
            while (j < n && cadena[j] != ';') ++j;
        } else {
            const qsizetype k = j;
            while (j < n && cadena[j] != ';') ++j;
            // A bare value is trimmed, so only the quoted forms keep blanks at the ends.
            valor = cadena.mid(k, j - k).trimmed();
        }
        // A pair with an empty key, such as "=x", is dropped.
        if (!clave.isEmpty()) r.emplace_back(clave, valor);
        i = j + 1;
    }
    return r;
}

// Path of the override file that would be used now, or empty.
QString ficheroProveedores() { return buscaFichero(); }

// Rebuilds the string with every Password or Pwd value masked, for logs; a string that cannot be
// parsed is replaced by a fixed notice instead of being shown.
QString cadenaSinClaves(const QString& cadena)
{
    QStringList r;
    try {
        for (const auto& [k, v] : partesCadena(cadena))
            r << k + QLatin1Char('=') +
                     (igual(k, "password") || igual(k, "pwd") ? QStringLiteral("***") : valorOdbc(v));
    } catch (const Error&) {
        return QStringLiteral("<cadena de conexión no legible>");
    }
    return r.join(QLatin1Char(';'));
}

// Braces a value and doubles each closing brace, so partesCadena reads it back unchanged: a}b
// becomes {a}}b}.
QString entreLlaves(const QString& v)
{
    return '{' + QString(v).replace(QStringLiteral("}"), QStringLiteral("}}")) + '}';
}

// Braces a value only where partesCadena would misread it bare, which includes a leading quote
// that would be taken as an opening quote.
QString valorCadena(const QString& v)
{
    if (v.contains(QLatin1Char(';')) || v.contains(QLatin1Char('=')) || v.startsWith(QLatin1Char('{')) ||
        v.startsWith(QLatin1Char('"')) || v.startsWith(QLatin1Char('\'')) || v != v.trimmed())
        return entreLlaves(v);
    return v;
}

// Turns a connection string into what the link layer opens: a SQLite file, the native provider for
// the MySQL family, or an ODBC string and its driver.
CadenaTraducida traduceCadena(const QString& cadena)
{
    CadenaTraducida t;
    const auto partes = partesCadena(cadena);
    // Returns the value of the first pair whose key matches any of the given names, or an empty
    // string; with "Connection Timeout=5", the time-out lookup gives "5".
    auto valor = [&](std::initializer_list<const char*> claves) -> QString {
        for (const auto& [k, v] : partes)
            for (const char* c : claves)
                if (igual(k, c)) return v;
        return {};
    };
    const QString proveedor = valor({"Provider"});
    t.fuenteDatos = valor({"Data Source"});
    const QString espera = valor({"Connect Timeout", "Connection Timeout"});
    if (!espera.isEmpty()) {
        bool ok = false;
        const int s = espera.toInt(&ok);
        // A non-numeric or negative time-out is ignored and the default stays.
        if (ok && s >= 0) t.tiempoConexion = s;
    }

    // With no Provider key the string is already ODBC; a string with no pairs at all is rejected.
    if (proveedor.isEmpty()) {
        if (partes.empty())
            throw Error(errores::argumentoNoValido, origen, QStringLiteral("La cadena de conexión está vacía."));
        // Already an ODBC string: the driver manager reads it as it stands.
        t.cadenaOdbc = cadena;
        t.controlador = valor({"Driver"});
        // Without Data Source, the first of these keys that is present supplies it.
        if (t.fuenteDatos.isEmpty()) t.fuenteDatos = valor({"DBQ", "Server", "Servername", "DSN"});
        if (!esControladorMySql(t.controlador)) return t;
        // The MySQL engine's strings open the native provider, unless the
        // override file names their driver: then ODBC, with the driver it gives
        // ("nativo" keeps the native provider).
        t.clase = CadenaTraducida::Clase::MariaDb;
        QString destino = t.controlador;
        // Every matching override line is applied in turn, so the last matching line decides the
        // class and the target driver.
        for (const auto& [nombre, driver] : leeSustituciones()) {
            if (!igual(t.controlador, nombre)) continue;
            if (igual(driver, "nativo")) {
                t.clase = CadenaTraducida::Clase::MariaDb;
                continue;
            }
            t.clase = CadenaTraducida::Clase::Odbc;
            destino = driver;
            // When the override names the same driver the string already has, the original string
            // is passed through unchanged.
            if (igual(driver, t.controlador)) {
                t.cadenaOdbc = cadena;
                continue;
            }
            // Otherwise the string is rebuilt with the new Driver first and every other key copied
            // after it.
            Salida s;
            s.partes << QStringLiteral("Driver=") + entreLlaves(driver);
            for (const auto& [k, v] : partes)
                if (!igual(k, "Driver")) s.pon(k, v);
            t.cadenaOdbc = s.partes.join(';');
        }
        t.controlador = destino;
        return t;
    }
    t.proveedor = proveedor;

    const Proveedor* p = nullptr;
    for (const auto& c : proveedores)
        if (igual(proveedor, c.nombre)) p = &c;
    // The table's default driver, replaced below by the last matching override line.
    QString controlador = p ? QString::fromLatin1(p->controlador) : QString();
    bool sustituido = false;
    for (const auto& [nombre, driver] : leeSustituciones())
        if (igual(proveedor, nombre)) { controlador = driver; sustituido = true; }
    // An unknown provider is accepted only when the override file maps it, and it is then treated
    // as ODBC.
    if (!p && !sustituido)
        throw Error(errores::proveedorNoEncontrado, origen,
                    QStringLiteral("No se encuentra el proveedor '%1'. Es posible que no esté instalado correctamente.")
                        .arg(proveedor));
    const Familia familia = p ? p->familia : Familia::Odbc;

    // SQLite bypasses ODBC: Data Source names the file, Mode=Read opens it read-only, and any
    // other mode opens it read-write.
    if (familia == Familia::Sqlite) {
        t.clase = CadenaTraducida::Clase::Sqlite;
        t.fichero = t.fuenteDatos;
        const QString modo = valor({"Mode"});
        t.soloLectura = igual(modo, "Read");
        if (t.fichero.isEmpty())
            throw Error(errores::argumentoNoValido, origen,
                        QStringLiteral("La cadena de conexión de SQLite no indica el fichero (Data Source)."));
        return t;
    }

    Salida s;
    // Braced so that a driver name containing spaces or '=' is read whole.
    if (!controlador.isEmpty()) s.partes << QStringLiteral("Driver=") + entreLlaves(controlador);
    t.controlador = controlador;

    switch (familia) {
    case Familia::Odbc:  // an ODBC string inside a provider string, or a mapped unknown provider
        // Provider is dropped, and so is the string's own Driver key when an override supplied the
        // driver, so only one Driver key is written.
        for (const auto& [k, v] : partes)
            if (!igual(k, "Provider") && !(sustituido && igual(k, "Driver"))) s.pon(k, v);
        break;
    case Familia::SqlServer: {
        // Microsoft's own drivers take "host,port" in one key; every other
        // driver (FreeTDS, or one an administrator maps the provider to) takes
        // the host and the port as keys of their own, the ODBC custom.
        const bool freetds = !controlador.contains(QLatin1String("SQL Server"), Qt::CaseInsensitive) &&
                             !controlador.contains(QLatin1String("SQL Native Client"), Qt::CaseInsensitive);
        // Data Source = host[\instance][,port]; "Server" and its other
        // synonyms say the same in a provider string.
        if (t.fuenteDatos.isEmpty()) t.fuenteDatos = valor({"Server", "Address", "Addr", "Network Address"});
        // The three steps below split "tcp:srv\SQL1,1433" into anfitrion srv, instancia SQL1 and
        // puerto 1433.
        QString anfitrion = t.fuenteDatos, instancia, puerto;
        if (const qsizetype coma = anfitrion.indexOf(','); coma >= 0) {
            puerto = anfitrion.mid(coma + 1).trimmed();
            anfitrion = anfitrion.left(coma).trimmed();
        }
        if (anfitrion.startsWith(QLatin1String("tcp:"), Qt::CaseInsensitive)) anfitrion = anfitrion.mid(4);
        if (const qsizetype barra = anfitrion.indexOf('\\'); barra >= 0) {
            instancia = anfitrion.mid(barra + 1);
            anfitrion = anfitrion.left(barra);
        }
        // A dot or "(local)" means this machine.
        if (anfitrion == QLatin1String(".") || igual(anfitrion, "(local)")) anfitrion = QStringLiteral("localhost");
        if (freetds) {
            // A port names the listener exactly; without one FreeTDS asks the
            // browser service for the instance's port.
            if (!puerto.isEmpty()) {
                s.pon(QStringLiteral("Server"), anfitrion);
                s.pon(QStringLiteral("Port"), puerto);
            } else {
                // With no port, the instance stays in the server name as host\instance for the
                // driver to resolve.
                s.pon(QStringLiteral("Server"), instancia.isEmpty() ? anfitrion : anfitrion + '\\' + instancia);
            }
        } else {
            // The other drivers get the single "host\instance,port" form rebuilt from its parts.
            QString servidor = instancia.isEmpty() ? anfitrion : anfitrion + '\\' + instancia;
            if (!puerto.isEmpty()) servidor += ',' + puerto;
            s.pon(QStringLiteral("Server"), servidor);
        }
        // Known keys are renamed to their ODBC names and every other key is dropped; Encrypt
        // passes only when true, and integrated security only to drivers outside the FreeTDS
        // branch.
        for (const auto& [k, v] : partes) {
            if (igual(k, "Initial Catalog") || igual(k, "Database")) s.pon(QStringLiteral("Database"), v);
            else if (igual(k, "User ID") || igual(k, "UID") || igual(k, "User")) s.pon(QStringLiteral("UID"), v);
            else if (igual(k, "Password") || igual(k, "PWD")) s.pon(QStringLiteral("PWD"), v);
            else if (igual(k, "Current Language") || igual(k, "Language")) s.pon(QStringLiteral("Language"), v);
            else if (igual(k, "Workstation ID")) s.pon(QStringLiteral("WSID"), v);
            else if (igual(k, "Application Name")) s.pon(QStringLiteral("APP"), v);
            else if (igual(k, "Encrypt") && verdadero(v))
                s.pon(freetds ? QStringLiteral("Encryption") : QStringLiteral("Encrypt"),
                      freetds ? QStringLiteral("require") : QStringLiteral("yes"));
            else if ((igual(k, "Integrated Security") || igual(k, "Trusted_Connection")) && verdadero(v) && !freetds)
                s.pon(QStringLiteral("Trusted_Connection"), QStringLiteral("yes"));
            // Network Library, Packet Size, Persist Security Info, Auto Translate...: dropped.
        }
        break;
    }
    // This family takes the data source as DBQ and keeps only the user and password keys.
    case Familia::Oracle:
        s.pon(QStringLiteral("DBQ"), t.fuenteDatos);
        for (const auto& [k, v] : partes) {
            if (igual(k, "User ID") || igual(k, "User Id") || igual(k, "UID")) s.pon(QStringLiteral("UID"), v);
            else if (igual(k, "Password") || igual(k, "PWD")) s.pon(QStringLiteral("PWD"), v);
        }
        break;
    // This family takes the file as DBQ, and the database password becomes PWD when it is not
    // empty; every other key is dropped.
    case Familia::Access:
        s.pon(QStringLiteral("DBQ"), t.fuenteDatos);
        for (const auto& [k, v] : partes)
            if (igual(k, "Jet OLEDB:Database Password") && !v.isEmpty()) s.pon(QStringLiteral("PWD"), v);
        break;
    // SQLite already returned above, so this case adds nothing.
    case Familia::Sqlite:
        break;
    }
    // Pieces are joined with ';' and no trailing separator.
    t.cadenaOdbc = s.partes.join(';');
    return t;
}

}  // namespace ado
