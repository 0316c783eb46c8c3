#pragma once
// What the report tests share: a report on the system's printer (a missing
// printer fails the test when the test services are up, skips it otherwise)
// and reading PDF files back with poppler's tools.

#include <rolvex/rolvex.h>

#include <plataforma/interaccion.h>

#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QThread>
#include <QUuid>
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

// The CUPS PDF queue writes each job as a PDF file named after the job's title.
inline QString carpetaPdf()
{
    const QString c = qEnvironmentVariable("VOX9_CARPETA_PDF");
    return c.isEmpty() ? QDir::home().filePath(QStringLiteral("PDF")) : c;
}

// Waits up to 60 s for the queue's file of a job and for it to be complete.
inline QString esperaTrabajo(const QString& titulo)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < 60000) {
        const QStringList f = QDir(carpetaPdf()).entryList({titulo + QStringLiteral("*.pdf")}, QDir::Files);
        if (!f.isEmpty()) {
            const QString ruta = QDir(carpetaPdf()).filePath(f.first());
            if (paginasPdf(ruta) > 0)
                return ruta;
        }
        QThread::msleep(200);
    }
    return QString();
}

inline QString tituloUnico(const char* que)
{
    return QStringLiteral("rolvex_%1_%2")
        .arg(QLatin1String(que), QUuid::createUuid().toString(QUuid::Id128).left(12));
}

}  // namespace prueba
