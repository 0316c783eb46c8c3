/*
 * Creates the sample's three tables where they are missing and fills tProvincias and tClientes
 * with generated rows where they are empty. preparaDatos creates each table through creaSiFalta
 * and counts rows with filas. It then inserts inside one transaction, on recordsets that
 * paraAñadir opens forward-only with no rows. fotoCliente draws the PNG stored in each customer's
 * Foto column. Names, cities, telephones, credits, flags and dates all derive from the running
 * customer code and the province table, so two runs on empty tables give the same rows.
 */
#include "datosMuestra.h"

#include <ado/recordset.h>

#include <QBuffer>
#include <QDate>
#include <QFont>
#include <QImage>
#include <QPainter>

#include <array>

namespace {

// One province: its code, its name, and three cities its customers take in turn (customer i gets
// city i % 3).
struct Provincia {
    int32_t cod;
    const char* nombre;
    std::array<const char*, 3> ciudades;
};

// Eight provinces; at kClientesPorProvincia customers each, an empty tClientes receives 48 rows
// with codes 1 to 48, in this order.
const Provincia provincias[] = {
    {28, "Madrid", {"Madrid", "Alcalá de Henares", "Getafe"}},
    {8, "Barcelona", {"Barcelona", "Sabadell", "Terrassa"}},
    {46, "Valencia", {"Valencia", "Gandia", "Torrent"}},
    {41, "Sevilla", {"Sevilla", "Dos Hermanas", "Écija"}},
    {50, "Zaragoza", {"Zaragoza", "Calatayud", "Utebo"}},
    {29, "Málaga", {"Málaga", "Marbella", "Ronda"}},
    {33, "Asturias", {"Oviedo", "Gijón", "Avilés"}},
    {48, "Vizcaya", {"Bilbao", "Getxo", "Barakaldo"}},
};

// Eight trade names and twelve surnames: the name formula takes its indexes modulo 8 and 12, so a
// shorter list would need smaller moduli to stay in range.
const char* const nombres[] = {"Ferretería", "Suministros", "Almacenes", "Talleres", "Distribuciones",
                               "Construcciones", "Electricidad", "Fontanería"};
const char* const apellidos[] = {"García", "Fernández", "López", "Martínez", "Sánchez", "Pérez", "Gómez",
                                 "Muñoz", "Álvarez", "Romero", "Navarro", "Iglesias"};
constexpr int kClientesPorProvincia = 6;

// Returns true only when it created the table. The callback runs between nuevaTabla and creaTabla,
// so its nuevoCampo calls describe the pending table; an existing table is left alone and not
// listed in r.creadas.
bool creaSiFalta(aConexion& c, const QString& tabla, ResultadoPreparacion& r,
                 const std::function<void()>& campos)
{
    if (c.existeTabla(tabla))
        return false;
    c.nuevaTabla(tabla, false);
    campos();
    c.creaTabla();
    r.creadas << tabla;
    return true;
}

// An empty recordset of the table, open for adding rows.
std::unique_ptr<ado::Recordset> paraAñadir(aConexion& c, const QString& tabla)
{
    // WHERE 1=0 matches no row, so the recordset has the table's columns without reading its
    // contents, ready for AddNew and Update.
    auto rs = std::make_unique<ado::Recordset>();
    rs->Open(QStringLiteral("SELECT * FROM ") + tabla + QStringLiteral(" WHERE 1=0"), c.con(),
             ado::adOpenForwardOnly, ado::adLockOptimistic);
    return rs;
}

int32_t filas(aConexion& c, const QString& tabla)
{
    return c.nRegistros(tabla, QString());
}

}  // namespace

// Draws a 96-pixel square: a disc whose hue is the name's hash modulo 360, with up to two initials
// taken from the first two words; then encodes it as PNG into the returned bytes.
QByteArray fotoCliente(const QString& nombre)
{
    QImage foto(96, 96, QImage::Format_ARGB32);
    foto.fill(Qt::transparent);
    const uint h = qHash(nombre);
    QPainter p(&foto);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor::fromHsv(int(h % 360), 120, 200));
    p.drawEllipse(QRectF(2, 2, 92, 92));
    QString iniciales;
    // "Construcciones Muñoz Sánchez" gives "CM"; an empty name gives no text.
    for (const QString& palabra : nombre.split(QLatin1Char(' '), Qt::SkipEmptyParts))
        if (iniciales.size() < 2)
            iniciales += palabra.at(0).toUpper();
    QFont f(QStringLiteral("Sans"));
    f.setPixelSize(36);
    f.setBold(true);
    p.setFont(f);
    p.setPen(Qt::white);
    p.drawText(QRectF(0, 0, 96, 96), Qt::AlignCenter, iniciales);
    p.end();
    QByteArray png;
    QBuffer b(&png);
    b.open(QIODevice::WriteOnly);
    foto.save(&b, "PNG");
    return png;
}

ResultadoPreparacion preparaDatos(aConexion& c)
{
    ResultadoPreparacion r;
    creaSiFalta(c, QStringLiteral("tProvincias"), r, [&] {
        c.nuevoCampo(QStringLiteral("codProvincia"), 0, 0, false, true);
        c.nuevoCampo(QStringLiteral("Provincia"), 7, 40, false, false);
    });
    creaSiFalta(c, QStringLiteral("tClientes"), r, [&] {
        c.nuevoCampo(QStringLiteral("codCliente"), 0, 0, false, true);
        c.nuevoCampo(QStringLiteral("Nombre"), 7, 40, false, false);
        c.nuevoCampo(QStringLiteral("Ciudad"), 7, 30, true, false);
        c.nuevoCampo(QStringLiteral("Telefono"), 7, 15, true, false);
        c.nuevoCampo(QStringLiteral("codProvincia"), 0, 0, true, false);
        c.nuevoCampo(QStringLiteral("Credito"), 0, 0, true, false);
        c.nuevoCampo(QStringLiteral("Activo"), 3, 0, true, false);
        c.nuevoCampo(QStringLiteral("Alta"), 2, 0, true, false);
        c.nuevoCampo(QStringLiteral("Foto"), 11, 0, true, false);
    });
    // The registry's columns, as aConexion::añadeNuevaConexion and the
    // administrator's vox9-conexiones read them.
    creaSiFalta(c, QStringLiteral("tConexiones"), r, [&] {
        c.nuevoCampo(QStringLiteral("codConexion"), 0, 0, false, true);
        c.nuevoCampo(QStringLiteral("appName"), 7, 50, true, false);
        c.nuevoCampo(QStringLiteral("conexion"), 2, 0, true, false);
        c.nuevoCampo(QStringLiteral("delegacion"), 7, 50, true, false);
        c.nuevoCampo(QStringLiteral("perfil"), 7, 50, true, false);
        c.nuevoCampo(QStringLiteral("codAgente"), 0, 0, true, false);
        c.nuevoCampo(QStringLiteral("pc"), 7, 50, true, false);
        c.nuevoCampo(QStringLiteral("ip"), 7, 20, true, false);
        c.nuevoCampo(QStringLiteral("usuario"), 7, 50, true, false);
        c.nuevoCampo(QStringLiteral("nSerie"), 7, 50, true, false);
        c.nuevoCampo(QStringLiteral("hit"), 2, 0, true, false);
        c.nuevoCampo(QStringLiteral("version"), 7, 20, true, false);
        c.nuevoCampo(QStringLiteral("appPath"), 7, 255, true, false);
        c.nuevoCampo(QStringLiteral("desconexion"), 2, 0, true, false);
        c.nuevoCampo(QStringLiteral("mensaje"), 7, 255, true, false);
        c.nuevoCampo(QStringLiteral("echar"), 3, 0, true, false);
    });

    // Rows only into empty tables: a customer's own data is never touched.
    const bool sinProvincias = filas(c, QStringLiteral("tProvincias")) == 0;
    const bool sinClientes = filas(c, QStringLiteral("tClientes")) == 0;
    if (!sinProvincias && !sinClientes)
        return r;
    // Both fills run in the one enUnaTransaccion call, and r counts each row once its Update
    // returns.
    c.enUnaTransaccion([&] {
        if (sinProvincias) {
            auto rs = paraAñadir(c, QStringLiteral("tProvincias"));
            for (const Provincia& p : provincias) {
                rs->AddNew();
                rs->Fields().Item(QStringLiteral("codProvincia")).setValue(p.cod);
                rs->Fields().Item(QStringLiteral("Provincia")).setValue(QString::fromUtf8(p.nombre));
                rs->Update();
                ++r.provincias;
            }
            rs->Close();
        }
        if (sinClientes) {
            auto rs = paraAñadir(c, QStringLiteral("tClientes"));
            int32_t cod = 0;
            for (const Provincia& p : provincias) {
                for (int i = 0; i < kClientesPorProvincia; ++i) {
                    ++cod;
                    // For cod 1: nombres[5], apellidos[7] and apellidos[4], that is
                    // "Construcciones Muñoz Sánchez".
                    const QString nombre = QString::fromUtf8(nombres[(cod * 5) % 8]) + QLatin1Char(' ') +
                                           QString::fromUtf8(apellidos[(cod * 7) % 12]) + QLatin1Char(' ') +
                                           QString::fromUtf8(apellidos[(cod * 3 + 1) % 12]);
                    ado::Fields& f = rs->Fields();
                    rs->AddNew();
                    f.Item(QStringLiteral("codCliente")).setValue(cod);
                    f.Item(QStringLiteral("Nombre")).setValue(nombre);
                    f.Item(QStringLiteral("Ciudad")).setValue(QString::fromUtf8(p.ciudades[size_t(i % 3)]));
                    // For cod 1 this gives "911 137 191"; its credit below is 1000, and codes 7,
                    // 14, 21 and so on are stored as inactive.
                    f.Item(QStringLiteral("Telefono"))
                        .setValue(QStringLiteral("9%1 %2 %3")
                                      .arg(10 + cod % 80)
                                      .arg(100 + (cod * 37) % 900)
                                      .arg(100 + (cod * 91) % 900));
                    f.Item(QStringLiteral("codProvincia")).setValue(p.cod);
                    f.Item(QStringLiteral("Credito")).setValue(int32_t(500 * (1 + cod % 9)));
                    f.Item(QStringLiteral("Activo")).setValue(c.bolv(cod % 7 != 0));
                    // Year 2019 to 2024, month 1 to 12, day 1 to 28, so every date built here
                    // exists.
                    f.Item(QStringLiteral("Alta")).setValue(QDate(2019 + cod % 6, 1 + cod % 12, 1 + cod % 28));
                    // Every customer but the third of each province has a photo.
                    f.Item(QStringLiteral("Foto"))
                        .setValue(i != 2 ? plataforma::Variant(fotoCliente(nombre)) : plataforma::Variant::nulo());
                    rs->Update();
                    ++r.clientes;
                }
            }
            rs->Close();
        }
    });
    return r;
}
