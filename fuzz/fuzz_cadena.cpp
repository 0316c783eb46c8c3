// Connection strings and the provider map. Two inputs in one:
//  - byte 0 even: free text. Up to the first NUL byte, the provider override
//    file; after it, a connection string for traduceCadena.
//  - byte 0 odd: values separated by byte 1 (data source, user, password,
//    database), placed braced in a string of one of the providers.
// What the driver manager is given is read back by the ODBC rules, written
// here on their own: the driver must be the one the map chose, and every
// value the caller gave must come back whole, with no key added.

#include "comun.h"

#include <ado/cadena.h>
#include <ado/error.h>

#include <QFile>

#include <cstdlib>
#include <map>

namespace {

QString ficheroMapa()
{
    return fuzz::carpeta() + QStringLiteral("/ado-proveedores.conf");
}

// keyword=value pairs separated by ";"; a value starting with "{" runs to the
// matching "}" ("}}" being a "}"), any other to the next ";". Empty when the
// string does not read.
bool leeOdbc(const QString& s, std::vector<std::pair<QString, QString>>& r)
{
    qsizetype i = 0;
    const qsizetype n = s.size();
    while (i < n) {
        const qsizetype igual = s.indexOf(QLatin1Char('='), i);
        const qsizetype puntoComa = s.indexOf(QLatin1Char(';'), i);
        if (igual < 0 || (puntoComa >= 0 && puntoComa < igual))
            return false;
        const QString clave = s.mid(i, igual - i);
        i = igual + 1;
        QString valor;
        if (i < n && s[i] == QLatin1Char('{')) {
            ++i;
            for (;;) {
                if (i >= n)
                    return false;
                if (s[i] == QLatin1Char('}')) {
                    if (i + 1 < n && s[i + 1] == QLatin1Char('}')) {
                        valor += QLatin1Char('}');
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                valor += s[i++];
            }
            if (i < n && s[i] != QLatin1Char(';'))
                return false;
        } else {
            const qsizetype fin = puntoComa < 0 ? n : puntoComa;
            valor = s.mid(i, fin - i);
            i = fin;
        }
        r.emplace_back(clave, valor);
        ++i;  // past ";"
    }
    return true;
}

void libre(const QByteArray& entrada)
{
    const qsizetype nul = entrada.indexOf('\0');
    const QByteArray mapa = nul < 0 ? QByteArray() : entrada.left(nul);
    const QString cadena = QString::fromUtf8(nul < 0 ? entrada : entrada.mid(nul + 1));
    QFile f(ficheroMapa());
    fuzz::exige(f.open(QIODevice::WriteOnly | QIODevice::Truncate), "no se puede escribir el mapa");
    f.write(mapa);
    f.close();

    try {
        (void)ado::partesCadena(cadena);
    } catch (const ado::Error& e) {
        fuzz::exige(e.numero() == ado::errores::argumentoNoValido, "partesCadena con otro error", e.descripcion());
    }
    ado::CadenaTraducida t;
    try {
        t = ado::traduceCadena(cadena);
    } catch (const ado::Error& e) {
        fuzz::exige(e.numero() == ado::errores::argumentoNoValido || e.numero() == ado::errores::proveedorNoEncontrado,
                    "traduceCadena con otro error", e.descripcion());
        return;
    }
    if (t.clase != ado::CadenaTraducida::Clase::Odbc || t.proveedor.isEmpty() || t.controlador.isEmpty())
        return;
    // A string the layer built: the driver is its first key, exactly.
    std::vector<std::pair<QString, QString>> r;
    fuzz::exige(leeOdbc(t.cadenaOdbc, r), "la cadena ODBC construida no se lee", t.cadenaOdbc);
    fuzz::exige(!r.empty() && r[0].first == QLatin1String("Driver") && r[0].second == t.controlador,
                "el controlador elegido no es el que se pasa", t.controlador + QStringLiteral("\n") + t.cadenaOdbc);
}

void estructurada(const QByteArray& entrada)
{
    static const char* const proveedores[] = {"sqloledb", "SQLNCLI11", "MSOLEDBSQL", "OraOLEDB.Oracle",
                                              "Microsoft.Jet.OLEDB.4.0", "MSDASQL", "Mapeado"};
    if (entrada.isEmpty())
        return;
    const QString proveedor = QString::fromLatin1(proveedores[uint8_t(entrada[0]) % std::size(proveedores)]);
    // The driver manager reads up to the first NUL: values never hold one.
    const QList<QByteArray> partes = entrada.mid(1).replace('\0', "").split('\1');
    auto parte = [&](int i) { return i < partes.size() ? QString::fromUtf8(partes[i]) : QString(); };
    const QString fuente = parte(0), usuario = parte(1), password = parte(2), base = parte(3);

    // The override file may hold any driver name, braces included.
    QFile f(ficheroMapa());
    fuzz::exige(f.open(QIODevice::WriteOnly | QIODevice::Truncate), "no se puede escribir el mapa");
    // (one line: a line break would start another entry)
    const QString mapeado = parte(4).remove(QLatin1Char('\r')).remove(QLatin1Char('\n'));
    f.write("Mapeado = " + ado::entreLlaves(mapeado).toUtf8() + "\n");
    f.close();

    const QString cadena = QStringLiteral("Provider=") + proveedor + QStringLiteral(";Data Source=") +
                           ado::entreLlaves(fuente) + QStringLiteral(";User ID=") + ado::entreLlaves(usuario) +
                           QStringLiteral(";Password=") + ado::entreLlaves(password) +
                           QStringLiteral(";Initial Catalog=") + ado::entreLlaves(base);
    const auto leidas = ado::partesCadena(cadena);
    fuzz::exige(leidas.size() == 5 && leidas[1].second == fuente && leidas[2].second == usuario &&
                    leidas[3].second == password && leidas[4].second == base,
                "partesCadena no devuelve los valores entre llaves", cadena);

    ado::CadenaTraducida t;
    try {
        t = ado::traduceCadena(cadena);
    } catch (const ado::Error& e) {
        fuzz::falla("traduceCadena rechaza una cadena bien formada", cadena + QStringLiteral("\n") + e.descripcion());
    }
    std::vector<std::pair<QString, QString>> r;
    fuzz::exige(leeOdbc(t.cadenaOdbc, r), "la cadena ODBC construida no se lee", t.cadenaOdbc);
    std::map<QString, QString> claves;
    for (const auto& [k, v] : r)
        fuzz::exige(claves.emplace(k.toUpper(), v).second, "clave repetida en la cadena ODBC", t.cadenaOdbc);
    auto exigeValor = [&](const char* clave, const QString& valor) {
        const auto it = claves.find(QString::fromLatin1(clave).toUpper());
        fuzz::exige(it != claves.end() && it->second == valor, "un valor no llega entero al controlador",
                    QString::fromLatin1(clave) + QStringLiteral("\n") + cadena + QStringLiteral("\n") + t.cadenaOdbc);
    };
    if (!t.controlador.isEmpty())
        exigeValor("Driver", t.controlador);
    if (proveedor == QLatin1String("Mapeado"))
        fuzz::exige(t.controlador == mapeado, "el mapa no da el controlador escrito", fuzz::volcado(mapeado));
    if (proveedor == QLatin1String("Mapeado") || proveedor == QLatin1String("MSDASQL")) {
        // Passed through as the caller wrote them.
        exigeValor("Data Source", fuente);
        exigeValor("User ID", usuario);
        exigeValor("Password", password);
        exigeValor("Initial Catalog", base);
    } else if (proveedor.startsWith(QLatin1String("Microsoft"))) {
        exigeValor("DBQ", fuente);
    } else {
        exigeValor("UID", usuario);
        exigeValor("PWD", password);
        if (proveedor.startsWith(QLatin1String("Ora")))
            exigeValor("DBQ", fuente);
        else
            exigeValor("Database", base);
    }
    // Only the keys each family writes: a value cannot have added one.
    static const QStringList permitidas = {"DRIVER", "SERVER", "PORT", "DATABASE", "UID", "PWD", "DBQ",
                                           "DATA SOURCE", "USER ID", "PASSWORD", "INITIAL CATALOG"};
    for (const auto& [k, v] : claves)
        fuzz::exige(permitidas.contains(k), "clave inesperada en la cadena ODBC", k + QStringLiteral("\n") + t.cadenaOdbc);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    setenv("VOX9_ADO_PROVEEDORES", ficheroMapa().toLocal8Bit().constData(), 1);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* d, size_t n)
{
    if (n == 0)
        return 0;
    if (d[0] % 2 == 0)
        libre(fuzz::bytes(d + 1, n - 1));
    else
        estructurada(fuzz::bytes(d, n).mid(1).prepend(char(d[0] / 2)));
    return 0;
}
