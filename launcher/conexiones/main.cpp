// vox9-conexiones: the administrator's view of the connection registry
// (tConexiones) of a customer's database. Lists the workstations connected,
// sends them a message, makes one leave, asks them to read the key sequences
// again, and shows what went wrong on one of them (tErrores, tSucesos).
//
//   vox9-conexiones CONEXION ORDEN [ARGUMENTOS]
//
// CONEXION is the launcher's settings line (password in clear) or
// --ini=RUTA to use a dervanto.ini (password stored scrambled).

#include "lineaAjustes.h"

#include <comun/modTorvask1.h>
#include <conexion/aConexion.h>
#include <plataforma/aplicacion.h>
#include <plataforma/error.h>
#include <plataforma/interaccion.h>
#include <plataforma/terminal.h>

#include <QCoreApplication>
#include <QDateTime>

#include <cstdio>

namespace {

using plataforma::kSalidaBien;
using plataforma::kSalidaFallo;
using plataforma::kSalidaUso;

// Printed to stdout for --ayuda or -h, and to stderr when CONEXION or ORDEN is missing.
const char* const kUso_ =
    "Uso: vox9-conexiones CONEXION ORDEN [ARGUMENTOS]\n"
    "\n"
    "CONEXION: la línea de parámetros de dervanto, \"tipo,proveedor,sid|servidor,baseDatos,login,password,puerto\"\n"
    "          (password sin cifrar), o --ini=RUTA para usar un dervanto.ini.\n"
    "          Tipos: 0 MS Access, 1 SQL Server, 2 MySQL, 3 ORACLE, 4 SQLite.\n"
    "\n"
    "Órdenes:\n"
    "  lista [--todas] [--minutos=N]   conexiones abiertas (con --todas también las cerradas); una conexión\n"
    "                                  parece viva si ha dado señales en los últimos N minutos (10)\n"
    "  mensaje COD|todas TEXTO          muestra TEXTO en el puesto (o en todos los conectados)\n"
    "  echa COD [TEXTO]                 hace salir de la aplicación al puesto, con TEXTO si se da\n"
    "  secuencias COD|todas             hace que el puesto vuelva a leer las secuencias (SYS:SECUENCIAS)\n"
    "  errores COD [N]                  las N últimas filas de tErrores de la conexión (20)\n"
    "  sucesos COD [N]                  las N últimas filas de tSucesos de la conexión (20)\n"
    "\n"
    "Salida: 0 bien, 1 fallo (sin conexión, conexión inexistente, error de la base de datos), 2 uso incorrecto.\n";

// Carriage returns become spaces before the text goes to stderr in the local 8-bit encoding; line
// feeds are left as they are.
void escribeError(const QString& texto)
{
    QString t = texto;
    t.replace(QLatin1Char('\r'), QLatin1Char(' '));
    std::fprintf(stderr, "vox9-conexiones: %s\n", t.toLocal8Bit().constData());
}

void escribe(const QString& texto)
{
    std::printf("%s\n", texto.toLocal8Bit().constData());
}

// One line of text for a table cell: no line breaks or control characters.
QString celda(const plataforma::Variant& v)
{
    // Null and Empty both print as "-", and so does a value that is blank after cleaning (see
    // below).
    if (v.esNull() || v.esEmpty())
        return QStringLiteral("-");
    QString t;
    // Dates get a fixed day-first format with seconds; everything else goes through aTexto, whose
    // errors reach the catch in main.
    if (v.tipo() == plataforma::Variant::Tipo::Fecha)
        t = v.aFecha().toString(QStringLiteral("dd/MM/yyyy HH:mm:ss"));
    else
        t = v.aTexto();
    // Control characters and DEL become spaces, so a value with line breaks still fits in one
    // table row.
    for (QChar& ch : t)
        if (ch.unicode() < 32 || ch.unicode() == 127)
            ch = QLatin1Char(' ');
    return t.trimmed().isEmpty() ? QStringLiteral("-") : t.trimmed();
}

// Each column is as wide as its widest cell, the header included. Cells past the header count do
// not widen anything.
void escribeTabla(const QStringList& cabecera, const std::vector<QStringList>& filas)
{
    std::vector<qsizetype> anchos(static_cast<size_t>(cabecera.size()));
    for (qsizetype i = 0; i < cabecera.size(); ++i)
        anchos[static_cast<size_t>(i)] = cabecera.at(i).size();
    for (const QStringList& f : filas)
        for (qsizetype i = 0; i < f.size() && i < cabecera.size(); ++i)
            anchos[static_cast<size_t>(i)] = std::max(anchos[static_cast<size_t>(i)], f.at(i).size());
    // Every cell but the last is padded to its column width plus two, and the last is not padded,
    // so lines carry no trailing spaces. With width 3, "COD" becomes "COD  ".
    const auto linea = [&](const QStringList& f) {
        QString s;
        for (qsizetype i = 0; i < f.size(); ++i)
            s += (i + 1 < f.size() ? f.at(i).leftJustified(anchos[static_cast<size_t>(i)] + 2) : f.at(i));
        escribe(s);
    };
    linea(cabecera);
    for (const QStringList& f : filas)
        linea(f);
}

// A connection code: a whole positive number.
bool leeCodigo(const QString& texto, int32_t& cod)
{
    bool ok = false;
    // toInt fails on non-numbers and on values outside int. Zero and negatives are refused too.
    // The error is written here, so callers only return.
    cod = texto.toInt(&ok);
    if (!ok || cod < 1) {
        escribeError(QStringLiteral("El código de conexión no es válido: ") + texto);
        return false;
    }
    return true;
}

// Runs the orders on a connection opened by main; c_ is a reference, so the connection must
// outlive this object. Each method returns the process exit code.
class Herramienta {
public:
    explicit Herramienta(aConexion& c) : c_(c) {}

    int lista(bool todas, int minutos)
    {
        // Liveness is measured against the database's clock, not this machine's.
        const QDateTime ahora = c_.ahoraSistema();
        // Without --todas only rows with no desconexion are read. The SELECT column order fixes
        // the cell order below.
        aConexion::Recordset r = c_.con().Execute(
            QStringLiteral("SELECT codConexion,appName,version,pc,usuario,delegacion,conexion,hit,desconexion "
                           "FROM tConexiones") +
                (todas ? QString() : QStringLiteral(" WHERE desconexion IS NULL")) +
                QStringLiteral(" ORDER BY codConexion"),
            nullptr, ado::adOptionUnspecified);
        std::vector<QStringList> filas;
        // A null recordset skips the loop and ends in the "no connections" message.
        for (; r && !r->Eof(); r->MoveNext()) {
            ado::Fields& f = r->Fields();
            QStringList fila;
            // The first eight columns, through hit, are shown; desconexion is read only to decide
            // the status column.
            for (int i = 0; i < 8; ++i)
                fila << celda(f.Item(i).Value());
            const plataforma::Variant hit = f.Item(QStringLiteral("hit")).Value();
            const bool cerrada = !f.Item(QStringLiteral("desconexion")).Value().esNull();
            // With minutos 10, a hit at 09:52:00 and a database time of 10:01:30 give 570 s ≤ 600,
            // so "sí". A hit later than the database time gives a negative span and also counts as
            // alive.
            const bool viva = !cerrada && !hit.esNull() && hit.aFecha().secsTo(ahora) <= minutos * 60;
            fila << (cerrada ? QStringLiteral("cerrada") : viva ? QStringLiteral("sí") : QStringLiteral("no"));
            filas.push_back(fila);
        }
        if (filas.empty()) {
            escribe(todas ? QStringLiteral("No hay conexiones registradas.") : QStringLiteral("No hay conexiones abiertas."));
            return kSalidaBien;
        }
        escribeTabla({QStringLiteral("COD"), QStringLiteral("APLICACIÓN"), QStringLiteral("VERSIÓN"),
                      QStringLiteral("PUESTO"), QStringLiteral("USUARIO"), QStringLiteral("DELEGACIÓN"),
                      QStringLiteral("DESDE"), QStringLiteral("ÚLTIMA SEÑAL"), QStringLiteral("VIVA")},
                     filas);
        return kSalidaBien;
    }

    // Writes mensaje (and echar) on one connection or on every open one.
    int avisa(const QString& destino, const QString& set, const QString& descripcion)
    {
        QString donde;
        // "todas" targets every open connection and is never checked for existence, so it may
        // match zero rows.
        if (destino == QLatin1String("todas")) {
            donde = QStringLiteral(" WHERE desconexion IS NULL");
        } else {
            int32_t cod = 0;
            if (!leeCodigo(destino, cod))
                return kSalidaUso;
            donde = QStringLiteral(" WHERE codConexion=") + QString::number(cod);
            // A single code must exist in tConexiones, open or closed; a closed one is still
            // updated.
            if (c_.nRegistros(QStringLiteral("tConexiones"), donde) == 0) {
                escribeError(QStringLiteral("No existe la conexión ") + QString::number(cod) + QLatin1Char('.'));
                return kSalidaFallo;
            }
        }
        // The count is taken with the same WHERE before the update and fills %1 of descripcion. It
        // is the number of rows matched, not a figure returned by the update.
        const int32_t n = c_.nRegistros(QStringLiteral("tConexiones"), donde);
        // set is spliced in as SQL as it stands; callers quote any user text with c.literal.
        c_.executeNR(QStringLiteral("UPDATE tConexiones SET ") + set + donde);
        escribe(descripcion.arg(n));
        return kSalidaBien;
    }

    int ultimas(const QString& tabla, const QString& orden, const QStringList& columnas, int32_t cod, int n)
    {
        // Columns are named in the SELECT and read back by position, so columnas order decides the
        // table order. DESC puts the newest first.
        aConexion::Recordset r = c_.con().Execute(QStringLiteral("SELECT ") + columnas.join(QLatin1Char(',')) +
                                                      QStringLiteral(" FROM ") + tabla +
                                                      QStringLiteral(" WHERE codConexion=") + QString::number(cod) +
                                                      QStringLiteral(" ORDER BY ") + orden + QStringLiteral(" DESC"),
                                                  nullptr, ado::adOptionUnspecified);
        std::vector<QStringList> filas;
        // The limit of n rows is applied here by stopping early, not in the SQL.
        for (; r && !r->Eof() && static_cast<int>(filas.size()) < n; r->MoveNext()) {
            QStringList fila;
            for (int i = 0; i < columnas.size(); ++i)
                fila << celda(r->Fields().Item(i).Value());
            filas.push_back(fila);
        }
        if (filas.empty()) {
            escribe(QStringLiteral("La conexión %1 no tiene filas en %2.").arg(cod).arg(tabla));
            return kSalidaBien;
        }
        QStringList cabecera;
        // The headers are the column names in upper case.
        for (const QString& col : columnas)
            cabecera << col.toUpper();
        escribeTabla(cabecera, filas);
        return kSalidaBien;
    }

    aConexion& c_;
};

}  // namespace

int main(int argc, char** argv)
{
    // The application object is created first, because QCoreApplication::arguments needs it.
    auto app = plataforma::creaAplicacion(argc, argv, QStringLiteral("vox9-conexiones"), QStringLiteral(VOX9_VERSION));
    QStringList args = QCoreApplication::arguments().mid(1);
    // A help flag anywhere wins over every other argument.
    if (args.contains(QStringLiteral("--ayuda")) || args.contains(QStringLiteral("-h"))) {
        std::fputs(kUso_, stdout);
        return kSalidaBien;
    }
    // --todas is removed wherever it stands and accepted with any order, though only lista reads
    // it.
    const bool todas = args.removeAll(QStringLiteral("--todas")) > 0;
    int minutos = 10;
    // Walking backwards lets removeAt drop an item without skipping the next. When the option
    // repeats, the earliest occurrence is processed last and wins: "--minutos=5 --minutos=7" gives
    // 5.
    for (qsizetype i = args.size() - 1; i >= 0; --i) {
        if (args.at(i).startsWith(QLatin1String("--minutos="))) {
            bool ok = false;
            // mid(10) skips the ten characters of "--minutos=".
            minutos = args.at(i).mid(10).toInt(&ok);
            if (!ok || minutos < 1) {
                escribeError(QStringLiteral("--minutos necesita un número entero mayor que 0."));
                return kSalidaUso;
            }
            args.removeAt(i);
        }
    }
    // After the options are removed, CONEXION and ORDEN must remain.
    if (args.size() < 2) {
        std::fputs(kUso_, stderr);
        return kSalidaUso;
    }
    plataforma::estableceInteraccion(std::make_unique<plataforma::InteraccionConsola>());

    QString linea = args.takeFirst();
    bool desdeIni = false;
    // linea is replaced by the line read from the file, minus the six characters of "--ini=".
    if (linea.startsWith(QLatin1String("--ini="))) {
        const QString fichero = linea.mid(6);
        if (!leeLineaIni(fichero, linea)) {
            escribeError(QStringLiteral("No se puede leer ") + fichero);
            return kSalidaFallo;
        }
        // This flag decides below whether the password is unscrambled.
        desdeIni = true;
    }
    // A line that does not parse is a usage error, reported with its reason.
    const LineaAjustes l = analizaLineaAjustes(linea);
    if (!l.valida()) {
        escribeError(motivoLineaNoValida(l));
        return kSalidaUso;
    }
    const QString orden = args.takeFirst();
    // Counts the arguments left after CONEXION and ORDEN are taken, and writes its own error when
    // the count is out of range.
    const auto entre = [&](int minimo, int maximo) {
        if (args.size() >= minimo && args.size() <= maximo)
            return true;
        escribeError(QStringLiteral("Número de argumentos incorrecto para la orden %1 (véase --ayuda).").arg(orden));
        return false;
    };
    static const QStringList ordenes = {QStringLiteral("lista"),      QStringLiteral("mensaje"),
                                        QStringLiteral("echa"),       QStringLiteral("secuencias"),
                                        QStringLiteral("errores"),    QStringLiteral("sucesos")};
    // An unknown order is refused before any connection is attempted.
    if (!ordenes.contains(orden)) {
        escribeError(QStringLiteral("Orden desconocida: ") + orden + QStringLiteral(" (véase --ayuda)."));
        return kSalidaUso;
    }

    aConexion c;
    c.tipoConexion(l.tipoConexion);
    c.provider(l.provider);
    c.sid(l.sid);
    c.servidor(l.parametro(0));
    c.baseDatos(l.parametro(1));
    c.login(l.parametro(2));
    // dervanto.ini stores the password scrambled, while the command line gives it in clear.
    c.Password(desdeIni ? modTorvask1::desencriptaPassword(l.parametro(3)) : l.parametro(3));
    c.puerto(l.puerto);
    // What this tool does must not be noted as a failure of a workstation.
    c.desactivaDepurador(true);
    c.conecta(true);
    if (!c.conexionAbierta()) {
        escribeError(QStringLiteral("No pudo establecerse conexión con la base de datos: ") + c.mensajeErrorConexion());
        return kSalidaFallo;
    }
    // Every order reads or writes tConexiones, so a database without it ends here with exit 1.
    if (!c.existeTabla(QStringLiteral("tConexiones"))) {
        escribeError(QStringLiteral("La base de datos no tiene registro de conexiones (tabla tConexiones)."));
        return kSalidaFallo;
    }

    Herramienta h(c);
    // A plataforma::Error from a query or a value conversion ends with exit 1.
    try {
        if (orden == QLatin1String("lista"))
            return entre(0, 0) ? h.lista(todas, minutos) : kSalidaUso;
        if (orden == QLatin1String("mensaje")) {
            if (!entre(2, 2))
                return kSalidaUso;
            const QString texto = args.at(1).trimmed();
            // Text starting "SYS:" is refused because the same column carries the SYS:SECUENCIAS
            // instruction that the secuencias order writes.
            if (texto.isEmpty() || texto.startsWith(QLatin1String("SYS:"))) {
                escribeError(texto.isEmpty() ? QStringLiteral("El mensaje está vacío.")
                                             : QStringLiteral("Un mensaje no puede empezar por \"SYS:\" (véase la orden secuencias)."));
                return kSalidaUso;
            }
            return h.avisa(args.at(0), QStringLiteral("mensaje=") + c.literal(texto),
                           QStringLiteral("Mensaje enviado a %1 conexión(es)."));
        }
        if (orden == QLatin1String("echa")) {
            if (!entre(1, 2))
                return kSalidaUso;
            // avisa would accept "todas", so echa refuses it here.
            if (args.at(0) == QLatin1String("todas")) {
                escribeError(QStringLiteral("La orden echa se da a una conexión cada vez."));
                return kSalidaUso;
            }
            // With no text, mensaje is set to SQL null.
            const QString texto = args.size() > 1 ? args.at(1).trimmed() : QString();
            return h.avisa(args.at(0),
                           QStringLiteral("echar=") + c.bol(true) + QStringLiteral(",mensaje=") +
                               (texto.isEmpty() ? QStringLiteral("null") : c.literal(texto)),
                           QStringLiteral("Orden de salida enviada a %1 conexión(es)."));
        }
        if (orden == QLatin1String("secuencias"))
            return entre(1, 1) ? h.avisa(args.at(0), QStringLiteral("mensaje='SYS:SECUENCIAS'"),
                                         QStringLiteral("Orden SYS:SECUENCIAS enviada a %1 conexión(es)."))
                               : kSalidaUso;
        // errores / sucesos
        if (!entre(1, 2))
            return kSalidaUso;
        int32_t cod = 0;
        if (!leeCodigo(args.at(0), cod))
            return kSalidaUso;
        // The row count defaults to 20 and must be a whole number of at least 1.
        int n = 20;
        if (args.size() > 1) {
            bool ok = false;
            n = args.at(1).toInt(&ok);
            if (!ok || n < 1) {
                escribeError(QStringLiteral("El número de filas no es válido: ") + args.at(1));
                return kSalidaUso;
            }
        }
        // tErrores is ordered by date, tSucesos by its own code.
        if (orden == QLatin1String("errores"))
            return h.ultimas(QStringLiteral("tErrores"), QStringLiteral("fecha"),
                             {QStringLiteral("fecha"), QStringLiteral("error"), QStringLiteral("query")}, cod, n);
        return h.ultimas(QStringLiteral("tSucesos"), QStringLiteral("codSuceso"),
                         {QStringLiteral("codSuceso"), QStringLiteral("fecha"), QStringLiteral("suceso")}, cod, n);
    } catch (const plataforma::Error& e) {
        escribeError(QStringLiteral("Error de la base de datos: ") + e.descripcion());
        return kSalidaFallo;
    }
}
