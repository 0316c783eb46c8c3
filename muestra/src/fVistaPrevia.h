#pragma once
// The preview of a report in a window of its own: the report library's
// preview control (paging, zoom, print dialog) over a report the window
// owns, so that it lives as long as it is shown.

#include <rolvex/RolvexPreview.h>
#include <rolvex/dIdoriv.h>

#include <QWidget>

#include <memory>

class fVistaPrevia : public QWidget {
    Q_OBJECT
public:
    fVistaPrevia(std::unique_ptr<rolvex::dIdoriv> informe, const QString& titulo, QWidget* padre = nullptr);
    ~fVistaPrevia() override;

    rolvex::dIdoriv& informe() { return *informe_; }
    rolvex::RolvexPreview* vista() const { return vista_; }

private:
    std::unique_ptr<rolvex::dIdoriv> informe_;
    rolvex::RolvexPreview* vista_;
};
