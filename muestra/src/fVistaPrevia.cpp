/*
 * Builds a window around a report it takes over: the preview control fills it through a
 * margin-free layout and gets the owned report last; closing the window deletes it, report
 * included.
 */
#include "fVistaPrevia.h"

#include <QVBoxLayout>

fVistaPrevia::fVistaPrevia(std::unique_ptr<rolvex::dIdoriv> informe, const QString& titulo, QWidget* padre)
    : QWidget(padre, Qt::Window), informe_(std::move(informe))
{
    setObjectName(QStringLiteral("fVistaPrevia"));
    setWindowTitle(titulo);
    setAttribute(Qt::WA_DeleteOnClose);
    vista_ = new rolvex::RolvexPreview(this);
    vista_->setObjectName(QStringLiteral("vista"));
    auto* capa = new QVBoxLayout(this);
    capa->setContentsMargins(0, 0, 0, 0);
    capa->addWidget(vista_);
    resize(900, 700);
    vista_->setReport(*informe_);
}

// The control goes before the report it draws.
fVistaPrevia::~fVistaPrevia()
{
    delete vista_;
}
