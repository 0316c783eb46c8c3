#pragma once
// What the window tests share: acting on a modal dialog once it is open.

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QPointer>
#include <QTimer>

#include <functional>
#include <memory>

// Runs `accion` on the modal dialog as soon as it is open. Should the action
// leave it open, it is closed after a while and the test fails instead of
// hanging.
inline void alAbrirse(std::function<void(QDialog*)> accion)
{
    auto* sondeo = new QTimer;
    sondeo->setInterval(10);
    QObject::connect(sondeo, &QTimer::timeout, [sondeo, accion] {
        auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!d || !d->isVisible())
            return;
        sondeo->stop();
        sondeo->deleteLater();
        auto cerrado = std::make_shared<bool>(false);
        QObject::connect(d, &QDialog::finished, [cerrado] { *cerrado = true; });
        QPointer<QDialog> guarda(d);
        accion(d);
        QTimer::singleShot(3000, [guarda, cerrado] {
            if (guarda && !*cerrado) {
                ADD_FAILURE() << "the dialog was still open";
                guarda->reject();
            }
        });
    });
    sondeo->start();
}
