#pragma once
// What the harnesses share: the input as text, a place for files, and the
// abort that turns a broken promise into a finding.

#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QString>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>

namespace fuzz {

inline QByteArray bytes(const uint8_t* d, size_t n)
{
    return QByteArray(reinterpret_cast<const char*>(d), qsizetype(n));
}

inline QString utf8(const uint8_t* d, size_t n)
{
    return QString::fromUtf8(reinterpret_cast<const char*>(d), qsizetype(n));
}

// A folder of this process for the harnesses that go through files.
inline QString carpeta()
{
    static const QString c = [] {
        const QString r = QDir::tempPath() + QStringLiteral("/vox9-fuzz-%1").arg(getpid());
        QDir().mkpath(r);
        return r;
    }();
    return c;
}

[[noreturn]] inline void falla(const char* que, const QString& detalle = QString())
{
    std::fprintf(stderr, "FALLO: %s\n%s\n", que, detalle.toUtf8().constData());
    std::abort();
}

inline void exige(bool condicion, const char* que, const QString& detalle = QString())
{
    if (!condicion)
        falla(que, detalle);
}

// Readable form of a text for the failure message: every code in hex.
inline QString volcado(const QString& s)
{
    QString r;
    for (QChar c : s)
        r += QStringLiteral("%1 ").arg(c.unicode(), 4, 16, QLatin1Char('0'));
    return r;
}

}  // namespace fuzz
