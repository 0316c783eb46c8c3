#pragma once
// What the report tests share: a report on the system's printer (a missing
// printer fails the test when the test services are up, skips it otherwise)
// and reading PDF files back with poppler's tools.

#include <rolvex/rolvex.h>

#include <plataforma/interaccion.h>

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QPrinterInfo>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>

namespace prueba {

inline bool serviciosActivos()
{
    return qEnvironmentVariable("VOX9_SERVICIOS") == QLatin1String("1");
}

// A report on the default printer, or null after failing or skipping the test.
#define INFORME_O_SALE(r)                                                                     \
    if (QPrinterInfo::defaultPrinterName().isEmpty()) {                                        \
        if (prueba::serviciosActivos())                                                        \
            FAIL() << "no hay impresora predeterminada con VOX9_SERVICIOS=1";                   \
        GTEST_SKIP() << "sin impresora predeterminada (arranque scripts/servicios.sh)";        \
    }                                                                                          \
    auto r = std::make_unique<rolvex::dIdoriv>()

inline QString ejecuta(const QString& programa, const QStringList& args)
{
    QProcess p;
    p.start(programa, args);
    p.waitForFinished(30000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

inline int paginasPdf(const QString& fichero)
{
    for (const QString& l : ejecuta(QStringLiteral("pdfinfo"), {fichero}).split(QLatin1Char('\n')))
        if (l.startsWith(QLatin1String("Pages:")))
            return l.mid(6).trimmed().toInt();
    return -1;
}

inline QString tamanoPdf(const QString& fichero)
{
    for (const QString& l : ejecuta(QStringLiteral("pdfinfo"), {fichero}).split(QLatin1Char('\n')))
        if (l.startsWith(QLatin1String("Page size:")))
            return l.mid(10).trimmed();
    return QString();
}

// Text of each page, in order.
inline QStringList textosPdf(const QString& fichero)
{
    QStringList paginas = ejecuta(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), fichero,
                                                                 QStringLiteral("-")})
                              .split(QLatin1Char('\f'));
    if (!paginas.isEmpty() && paginas.last().trimmed().isEmpty())
        paginas.removeLast();
    return paginas;
}

}  // namespace prueba
