/*
 * Shows the report's messages, questions and choices as Qt message boxes, each modal over the
 * active window and closed before the call returns. mensaje can close its box by itself after a
 * number of seconds, eligeOpcion turns the pressed button back into its label, and reloj stacks
 * wait cursors, counting them in relojes_ so that a single call can remove them all.
 */
#include "plataforma/interaccionQt.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

namespace plataforma {

namespace {

// Ninguno, and any value not listed, falls through to the box without an icon.
QMessageBox::Icon iconoQt(Icono i)
{
    switch (i) {
    case Icono::Informacion:
        return QMessageBox::Information;
    case Icono::Exclamacion:
        return QMessageBox::Warning;
    case Icono::Interrogacion:
        return QMessageBox::Question;
    case Icono::Critico:
        return QMessageBox::Critical;
    case Icono::Ninguno:
        break;
    }
    return QMessageBox::NoIcon;
}

}  // namespace

// --- Qt windows ---

void InteraccionQt::mensaje(const QString& titulo, const QString& texto, Icono icono, int segundos)
{
    QMessageBox caja(iconoQt(icono), titulo, texto, QMessageBox::Ok, QApplication::activeWindow());
    // The timer is tied to the box, so if the user closes the box first, the pending accept is
    // dropped along with it.
    if (segundos > 0)
        QTimer::singleShot(segundos * 1000, &caja, &QMessageBox::accept);
    caja.exec();
}

bool InteraccionQt::pregunta(const QString& titulo, const QString& texto)
{
    QMessageBox caja(QMessageBox::Question, titulo, texto, QMessageBox::Yes | QMessageBox::No,
                     QApplication::activeWindow());
    return caja.exec() == QMessageBox::Yes;
}

QString InteraccionQt::eligeOpcion(const QString& titulo, const QString& texto,
                                   const QStringList& opciones)
{
    QMessageBox caja(QMessageBox::Question, titulo, texto, QMessageBox::NoButton,
                     QApplication::activeWindow());
    for (const QString& o : opciones)
        caja.addButton(o, QMessageBox::AcceptRole);
    caja.exec();
    // clickedButton is null when the box is closed without pressing an option, so the result is
    // then an empty string. Two options with the same label cannot be told apart.
    auto* elegido = qobject_cast<QPushButton*>(caja.clickedButton());
    return elegido ? elegido->text() : QString();
}

void InteraccionQt::reloj(bool activo)
{
    if (activo) {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        ++relojes_;
    } else {
        // One call with false undoes every stacked cursor, however many true calls came before.
        while (relojes_ > 0) {
            QApplication::restoreOverrideCursor();
            --relojes_;
        }
    }
}

}  // namespace plataforma
