/*
 * Fills a rolvex report with one province's customer list. It sets the page up and the fixed
 * sections first, then adds one row per customer read from tClientes, then the total. Each seccion
 * call chooses where the texts after it go. The colour, bold and border calls change the texts
 * added after them, so each block puts back what it changed.
 */
#include "informeClientes.h"

#include <QDate>
#include <QLocale>

using namespace rolvex;

namespace {

constexpr Color kGris = rgb(150, 150, 150);

// Null and empty values give an empty string without calling aTexto.
QString texto(const plataforma::Variant& v)
{
    return v.esNull() || v.esEmpty() ? QString() : v.aTexto();
}

}  // namespace

int construyeInformeClientes(dIdoriv& r, aConexion& c, int32_t codProvincia, const QString& provincia)
{
    // One Spanish locale serves both the long date in the header and the credit amounts, so months
    // are in Spanish and decimals use a comma.
    const QLocale es(QLocale::Spanish, QLocale::Spain);
    r.nombreDocumento(QStringLiteral("Listado de clientes"));
    r.margenIzq(r.convierte("15mm"));
    r.margenDrch(r.convierte("15mm"));
    r.margenSup(r.convierte("12mm"));
    r.margenInf(r.convierte("12mm"));
    r.estableceSeparacionTexto("0.5mm", "0.5mm", "1mm", "1mm");

    r.seccion(asecCabezaInforme);
    r.addTextoLn(QStringLiteral("Listado de clientes"), aJusHIzq, "", QStringLiteral("Arial"), 16, true);
    // The fixed 120mm width lets the right-justified date that follows share this line.
    r.addTexto(QStringLiteral("Provincia: ") + provincia, aJusHIzq, "120mm", QString(), 10);
    r.addTextoLn(es.toString(QDate::currentDate(), QStringLiteral("d 'de' MMMM 'de' yyyy")), aJusHDrch, "",
                 QString(), 9);
    r.saltaLinea();

    r.seccion(aSecCabezaPagina);
    r.fuenteBold(true);
    r.colorFondo(rgb(210, 210, 210));
    r.borde(true);
    // The data rows use the same widths (18, 70, 40 and 28mm) so titles and values line up;
    // "Crédito" closes the line without a width, as the credit value does.
    r.addTexto(QStringLiteral("Código"), aJusHIzq, "18mm", QString(), 9);
    r.addTexto(QStringLiteral("Nombre"), aJusHIzq, "70mm", QString(), 9);
    r.addTexto(QStringLiteral("Ciudad"), aJusHIzq, "40mm", QString(), 9);
    r.addTexto(QStringLiteral("Teléfono"), aJusHIzq, "28mm", QString(), 9);
    r.addTextoLn(QStringLiteral("Crédito"), aJusHDrch, "", QString(), 9);
    // Reset after the titles so the data rows start plain.
    r.fuenteBold(false);
    r.colorFondo(colorBlanco);
    r.borde(false);

    r.seccion(aSecPiePagina);
    r.altura("10mm");
    r.addCajaTexto(0, "3mm", QStringLiteral("Página %p de %P"), aJusHCentro, "180mm", "5mm", true, QString(), 8);

    // The province's code is a number the caller checked: it goes into the
    // statement as a number.
    aConexion::Recordset rs = c.con().Execute(
        QStringLiteral("SELECT codCliente, Nombre, Ciudad, Telefono, Credito, Activo FROM tClientes"
                       " WHERE codProvincia=") +
        QString::number(codProvincia) + QStringLiteral(" ORDER BY Nombre, codCliente"));
    // Rows go into the body; a null or empty recordset leaves it empty and n at 0.
    r.seccion(aSecReport);
    int n = 0;
    for (; rs && !rs->Eof(); rs->MoveNext()) {
        ado::Fields& f = rs->Fields();
        const plataforma::Variant activo = f.Item(QStringLiteral("Activo")).Value();
        // A null Activo counts as active; only a non-null value that bolActivo rejects marks the
        // customer grey with " (baja)".
        const bool baja = !activo.esNull() && !c.bolActivo(activo);
        r.colorLetra(baja ? kGris : 0);
        // Shading alternates by row count: n 0 white, 1 light grey, 2 white.
        r.colorFondo(n % 2 ? rgb(245, 245, 245) : colorBlanco);
        r.addTexto(texto(f.Item(QStringLiteral("codCliente")).Value()), aJusHIzq, "18mm", QString(), 9);
        r.addTexto(texto(f.Item(QStringLiteral("Nombre")).Value()) + (baja ? QStringLiteral(" (baja)") : QString()),
                   aJusHIzq, "70mm", QString(), 9);
        r.addTexto(texto(f.Item(QStringLiteral("Ciudad")).Value()), aJusHIzq, "40mm", QString(), 9);
        r.addTexto(texto(f.Item(QStringLiteral("Telefono")).Value()), aJusHIzq, "28mm", QString(), 9);
        const plataforma::Variant credito = f.Item(QStringLiteral("Credito")).Value();
        // A null credit gives an empty cell; otherwise two decimals in the Spanish locale, so 12.5
        // becomes "12,50 €".
        r.addTextoLn(credito.esNull() ? QString() : es.toString(credito.aDoble(), 'f', 2) + QStringLiteral(" €"),
                     aJusHDrch, "", QString(), 9);
        ++n;
    }
    // Back to the colours set before the loop, so the total does not take the last row's grey or
    // shading.
    r.colorLetra(0);
    r.colorFondo(colorBlanco);

    r.seccion(asecPieInforme);
    r.addTextoLn(QStringLiteral("Total de clientes: %1").arg(n), aJusHDrch, "", QString(), 10, true);
    r.seccion(aSecReport);
    // n is the number of rows listed, the same figure printed as the total.
    return n;
}
