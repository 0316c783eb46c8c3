#include "plataforma/eventos.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

#include <chrono>

namespace plataforma {

void dejaCorrerMensajes()
{
    if (QCoreApplication::instance())
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    // Deferred deletes (deleteLater) only run from an event loop; a long
    // operation that pumps by hand must let them run too.
    if (QCoreApplication::instance())
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void duerme(int ms)
{
    if (ms > 0)
        QThread::msleep(static_cast<unsigned long>(ms));
}

void esperaConMensajes(int ms)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms) {
        dejaCorrerMensajes();
        const qint64 resta = ms - t.elapsed();
        if (resta > 0)
            QThread::msleep(static_cast<unsigned long>(qMin<qint64>(resta, 10)));
    }
    dejaCorrerMensajes();
}

int64_t milisegundosMonotonicos()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

}  // namespace plataforma
