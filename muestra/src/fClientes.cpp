/*
 * Customer window: the province combo at the top picks which customers the grid lists, choosing a
 * grid row loads that customer into the form in marcoFicha_, and the buttons start a new form,
 * save it, import customers from a fixed-width text file or open a printed list in a preview.
 * codCliente_ is the customer in the form, 0 for a new one. cargando_ is raised while the code
 * itself refills the combo or grid, so the signals this causes do not reload mid-fill. Nothing is
 * read until carga() runs.
 */
#include "fClientes.h"

#include "arranqueMuestra.h"
#include "datosMuestra.h"
#include "fVistaPrevia.h"
#include "informeClientes.h"

#include <comun/modTorvask1.h>
#include <conexion/aConexion.h>
#include <controles/datos.h>
#include <controles/rejilla.h>
#include <plataforma/error.h>
#include <plataforma/programa.h>
#include <plataforma/texto1252.h>

#include <QCheckBox>
#include <QDateEdit>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QImage>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QStringDecoder>
#include <QTimer>
#include <QVBoxLayout>

namespace {

using plataforma::Variant;

// Side in pixels the photo is scaled to; the label is 8 larger to leave room for its frame.
constexpr int kLadoFoto = 96;
// A file to import is read whole: beyond this it is refused.
constexpr qint64 kMaximoImportacion = 16 * 1024 * 1024;

// Null and empty values both give an empty string without calling aTexto on them.
QString texto(const Variant& v)
{
    return v.esNull() || v.esEmpty() ? QString() : v.aTexto();
}

// Names the widget, and gives it a tag property when one is passed, returning the same pointer so
// creation and naming fit in one expression.
template <class W>
W* con(W* w, const char* nombre, const char* tag = nullptr)
{
    w->setObjectName(QString::fromLatin1(nombre));
    if (tag)
        w->setProperty("tag", QString::fromLatin1(tag));
    return w;
}

// The form's number boxes take what the classic conversion reads ("1500",
// "1.500,50"); anything else is refused before the record is touched.
bool esNumero(const QString& t)
{
    // A blank box counts as a number, so the credit may be left empty.
    if (t.trimmed().isEmpty())
        return true;
    try {
        // Only whether aDoble throws matters; the converted value is dropped.
        Variant(t.trimmed()).aDoble();
        return true;
    } catch (const plataforma::Error&) {
        return false;
    }
}

}  // namespace

fClientes::fClientes(aConexion& c, QWidget* padre) : QWidget(padre), c_(c)
{
    setObjectName(QStringLiteral("fClientes"));
    setWindowTitle(QStringLiteral("Clientes - ") + plataforma::nombreProducto() + plataforma::textoVersion());

    cProvincias_ = con(new controles::DataCombo, "cProvincias");
    grClientes_ = con(new controles::Rejilla, "grClientes");
    grClientes_->setSelectionMode(QAbstractItemView::SingleSelection);
    // The grid is read-only; changes go through the form and Guardar.
    grClientes_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grClientes_->horizontalHeader()->setStretchLastSection(true);

    marcoFicha_ = con(new QGroupBox(QStringLiteral("Ficha del cliente")), "marcoFicha");
    tNombre_ = con(new QLineEdit, "tNombre", "T");
    tCiudad_ = con(new QLineEdit, "tCiudad", "T");
    tTelefono_ = con(new QLineEdit, "tTelefono", "T");
    cCodProvincia_ = con(new controles::DataCombo, "cCodProvincia", "C");
    nCredito_ = con(new QLineEdit, "nCredito", "N");
    hActivo_ = con(new QCheckBox(QStringLiteral("Activo")), "hActivo", "H");
    fAlta_ = con(new QDateEdit, "fAlta", "F");
    fAlta_->setCalendarPopup(true);
    fAlta_->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
    imgFoto_ = con(new QLabel, "imgFoto");
    imgFoto_->setFixedSize(kLadoFoto + 8, kLadoFoto + 8);
    imgFoto_->setAlignment(Qt::AlignCenter);
    imgFoto_->setFrameShape(QFrame::StyledPanel);

    auto* ficha = new QFormLayout;
    ficha->addRow(QStringLiteral("Nombre:"), tNombre_);
    ficha->addRow(QStringLiteral("Ciudad:"), tCiudad_);
    ficha->addRow(QStringLiteral("Teléfono:"), tTelefono_);
    ficha->addRow(QStringLiteral("Provincia:"), cCodProvincia_);
    ficha->addRow(QStringLiteral("Crédito (€):"), nCredito_);
    ficha->addRow(QStringLiteral("Fecha de alta:"), fAlta_);
    ficha->addRow(QString(), hActivo_);
    auto* capaFicha = new QHBoxLayout(marcoFicha_);
    capaFicha->addLayout(ficha, 1);
    capaFicha->addWidget(imgFoto_, 0, Qt::AlignTop);

    bNuevo_ = con(new QPushButton(QStringLiteral("Nuevo")), "bNuevo");
    bGuardar_ = con(new QPushButton(QStringLiteral("Guardar")), "bGuardar");
    bImportar_ = con(new QPushButton(QStringLiteral("Importar")), "bImportar");
    bImprimir_ = con(new QPushButton(QStringLiteral("Imprimir")), "bImprimir");
    eEstado_ = con(new QLabel, "eEstado");

    auto* arriba = new QHBoxLayout;
    arriba->addWidget(new QLabel(QStringLiteral("Provincia:")));
    arriba->addWidget(cProvincias_, 1);
    auto* botones = new QHBoxLayout;
    botones->addWidget(bNuevo_);
    botones->addWidget(bGuardar_);
    botones->addStretch(1);
    botones->addWidget(bImportar_);
    botones->addWidget(bImprimir_);
    auto* capa = new QVBoxLayout(this);
    capa->addLayout(arriba);
    capa->addWidget(grClientes_, 1);
    capa->addWidget(marcoFicha_);
    capa->addLayout(botones);
    capa->addWidget(eEstado_);
    resize(720, 640);

    connect(cProvincias_, &QComboBox::currentIndexChanged, this, [this] { alCambiarProvincia(); });
    connect(grClientes_->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this](const QItemSelection& elegidas) {
                // The model row plus FixedRows is the row number alCambiarFila passes to RowData;
                // an emptied selection is ignored, so clearing it leaves the form as it is.
                if (!elegidas.isEmpty())
                    alCambiarFila(elegidas.indexes().first().row() + grClientes_->FixedRows());
            });
    connect(bNuevo_, &QPushButton::clicked, this, [this] { nuevo(); });
    connect(bGuardar_, &QPushButton::clicked, this, [this] { guardar(); });
    connect(bImportar_, &QPushButton::clicked, this, [this] {
        const QString fichero = QFileDialog::getOpenFileName(
            this, QStringLiteral("Importar clientes"), QString(),
            QStringLiteral("Ficheros de texto (*.txt *.dat);;Todos los ficheros (*)"));
        // A cancelled dialog returns an empty name and nothing is imported.
        if (!fichero.isEmpty())
            importa(fichero);
    });
    connect(bImprimir_, &QPushButton::clicked, this, [this] { imprimir(); });

    // The registry's keep-alive: every fifth call stamps the row and reads
    // what the administrator left for this workstation.
    timHit_ = new QTimer(this);
    // 6000 ms between calls; the timer is started by carga, and only when the connection has a
    // registry row.
    timHit_->setInterval(6000);
    connect(timHit_, &QTimer::timeout, this, [this] { c_.hit(this); });
}

fClientes::~fClientes() = default;

bool fClientes::carga()
{
    // Raised so that the index changes cargaCombo causes in cProvincias_ do not reload the grid
    // before the provinces are all in; it is lowered on both paths.
    cargando_ = true;
    try {
        provincias_ = c_.cargaCombo(QStringLiteral("SELECT codProvincia, Provincia FROM tProvincias ORDER BY Provincia"),
                                    QStringLiteral("codProvincia"), QStringLiteral("Provincia"), *cProvincias_,
                                    cCodProvincia_, true, false);
    } catch (const plataforma::Error& e) {
        cargando_ = false;
        modTorvask1::mensajeAplicacion(QStringLiteral("No se pudieron leer las provincias:\r") + e.descripcion());
        return false;
    }
    cargando_ = false;
    // codConexion above 0 is the connection's registry row; without one the keep-alive is not
    // started.
    if (c_.codConexion() > 0)
        timHit_->start();
    cargaRejilla(0);
    return true;
}

// The chosen province's code from the combo's bound text; 0 when none is chosen or the text is not
// a number, and the grid then asks for codProvincia=0.
int32_t fClientes::codProvincia() const
{
    bool ok = false;
    const int32_t cod = cProvincias_->BoundText().toInt(&ok);
    return ok ? cod : 0;
}

QString fClientes::nombreProvincia() const
{
    return cProvincias_->currentIndex() >= 0 ? cProvincias_->currentText() : QString();
}

void fClientes::estado(const QString& texto)
{
    eEstado_->setText(texto);
}

void fClientes::alCambiarProvincia()
{
    if (!cargando_)
        cargaRejilla(0);
}

// Reloads the grid for the province in the combo, greys inactive customers, writes headings and
// widths, then selects codSeleccionar, else the first row, else calls nuevo().
void fClientes::cargaRejilla(int32_t codSeleccionar)
{
    const int32_t provincia = codProvincia();
    // Raised while cargaGrid refills the grid, so the selection changes this causes do not read
    // customers through alCambiarFila.
    cargando_ = true;
    try {
        clientes_ = c_.cargaGrid(*grClientes_,
                                 QStringLiteral("SELECT codCliente, Nombre, Ciudad, Telefono FROM tClientes"
                                                " WHERE codProvincia=") +
                                     QString::number(provincia) + QStringLiteral(" ORDER BY Nombre, codCliente"),
                                 QStringLiteral("codCliente"), QStringLiteral("Nombre,Ciudad,Telefono"), false, false);
    } catch (const plataforma::Error& e) {
        cargando_ = false;
        // On failure the count is 0, so resumen does not show the previous province's number.
        clientes_ = 0;
        modTorvask1::mensajeAplicacion(QStringLiteral("No se pudieron leer los clientes:\r") + e.descripcion());
        return;
    }
    cargando_ = false;
    // Customers no longer active in grey, as the list prints them.
    try {
        // Activo is read in a second query over the same province, and each code is found in the
        // grid to colour its whole row from column 0 to the last.
        aConexion::Recordset bajas = c_.con().Execute(
            QStringLiteral("SELECT codCliente, Activo FROM tClientes WHERE codProvincia=") + QString::number(provincia));
        for (; bajas && !bajas->Eof(); bajas->MoveNext()) {
            const Variant activo = bajas->Fields().Item(1).Value();
            const int fila = grClientes_->FindRow(bajas->Fields().Item(0).Value().aEntero32());
            // fila > 0 keeps the heading row out; a null Activo is left in the normal colour.
            if (fila > 0 && !activo.esNull() && !c_.bolActivo(activo))
                grClientes_->setCell(controles::celdaColorTexto, fila, 0, controles::RGB(150, 150, 150), fila,
                                     grClientes_->Cols() - 1);
        }
    } catch (const plataforma::Error&) {
        // Only the colour is lost: the rows are there.
    }
    // Row 0 gets the headings, and column 0, whose heading is blank, is narrowed to 16 pixels.
    grClientes_->setTextMatrix(0, 0, QString());
    grClientes_->setTextMatrix(0, 1, QStringLiteral("Nombre"));
    grClientes_->setTextMatrix(0, 2, QStringLiteral("Ciudad"));
    grClientes_->setTextMatrix(0, 3, QStringLiteral("Teléfono"));
    grClientes_->setColumnWidth(0, 16);
    grClientes_->setColumnWidth(1, 300);
    grClientes_->setColumnWidth(2, 180);
    estado(QStringLiteral("%1: %2 clientes.").arg(nombreProvincia()).arg(clientes_));

    // For example codSeleccionar 0 gives -1, so row 1 is chosen when Rows() is above 1, that is
    // when there is a row besides the headings; with none the form is emptied.
    int fila = codSeleccionar > 0 ? grClientes_->FindRow(codSeleccionar) : -1;
    if (fila < 1 && grClientes_->Rows() > 1)
        fila = 1;
    if (fila >= 1) {
        grClientes_->setIsSelected(fila, true);   // fills the form
        grClientes_->setTopRow(fila);
    } else {
        nuevo();
    }
}

void fClientes::alCambiarFila(int fila)
{
    if (cargando_)
        return;
    // RowData holds the row's customer code; a null or empty value changes nothing.
    const Variant cod = grClientes_->RowData(fila);
    if (!cod.esNull() && !cod.esEmpty())
        muestraCliente(cod.aEntero32());
}

void fClientes::muestraCliente(int32_t cod)
{
    try {
        // codCliente_ changes only once the row is found, so a customer deleted meanwhile leaves
        // the form as it was, with a note in the status line.
        aConexion::Recordset rs = c_.con().Execute(QStringLiteral("SELECT * FROM tClientes WHERE codCliente=") +
                                                   QString::number(cod));
        if (!rs || rs->Eof()) {
            estado(QStringLiteral("El cliente %1 ya no existe.").arg(cod));
            return;
        }
        ado::Fields& f = rs->Fields();
        codCliente_ = cod;
        tNombre_->setText(texto(f.Item(QStringLiteral("Nombre")).Value()));
        tCiudad_->setText(texto(f.Item(QStringLiteral("Ciudad")).Value()));
        tTelefono_->setText(texto(f.Item(QStringLiteral("Telefono")).Value()));
        cCodProvincia_->setBoundText(texto(f.Item(QStringLiteral("codProvincia")).Value()));
        nCredito_->setText(texto(f.Item(QStringLiteral("Credito")).Value()));
        const Variant activo = f.Item(QStringLiteral("Activo")).Value();
        hActivo_->setChecked(!activo.esNull() && c_.bolActivo(activo));
        const Variant alta = f.Item(QStringLiteral("Alta")).Value();
        // A record without a date shows today's.
        fAlta_->setDate(alta.esNull() ? QDate::currentDate() : alta.aFecha().date());
        // A picture that cannot be read has been shown as an error: the
        // rest of the record is still there.
        muestraFoto(c_.obtieneImagenMemoria(f.Item(QStringLiteral("Foto"))));
        marcoFicha_->setTitle(QStringLiteral("Ficha del cliente %1").arg(cod));
    } catch (const plataforma::Error& e) {
        modTorvask1::mensajeAplicacion(QStringLiteral("No se pudo leer el cliente %1:\r").arg(cod) + e.descripcion());
    }
}

// A null image clears the picture and shows "Sin foto"; any other is scaled to fit kLadoFoto on
// each side, keeping its proportions.
void fClientes::muestraFoto(const QImage& imagen)
{
    if (imagen.isNull()) {
        imgFoto_->setPixmap(QPixmap());
        imgFoto_->setText(QStringLiteral("Sin foto"));
        return;
    }
    imgFoto_->setPixmap(QPixmap::fromImage(
        imagen.scaled(kLadoFoto, kLadoFoto, Qt::KeepAspectRatio, Qt::SmoothTransformation)));
}

// Reads back the picture on the label, so a stored photo of another size is reported at its scaled
// size.
QImage fClientes::foto() const
{
    const QPixmap p = imgFoto_->pixmap();
    return p.isNull() ? QImage() : p.toImage();
}

void fClientes::nuevo()
{
    // 0 tells guardar to add a new record; the form's province is preset to the one being listed,
    // or blank when none is chosen.
    codCliente_ = 0;
    tNombre_->clear();
    tCiudad_->clear();
    tTelefono_->clear();
    nCredito_->clear();
    cCodProvincia_->setBoundText(codProvincia() > 0 ? QString::number(codProvincia()) : QString());
    hActivo_->setChecked(true);
    fAlta_->setDate(QDate::currentDate());
    muestraFoto(QImage());
    marcoFicha_->setTitle(QStringLiteral("Cliente nuevo"));
    grClientes_->clearSelection();
    estado(QStringLiteral("Cliente nuevo: rellene la ficha y pulse Guardar."));
    tNombre_->setFocus();
}

bool fClientes::guardar()
{
    // grabaDatos shows its own failures but cannot tell the caller: what it
    // would refuse is checked first, so that a half-written record is never saved.
    if (tNombre_->text().trimmed().isEmpty()) {
        modTorvask1::mensajeAplicacion(QStringLiteral("Escriba el nombre del cliente antes de guardarlo."));
        tNombre_->setFocus();
        return false;
    }
    if (!esNumero(nCredito_->text())) {
        modTorvask1::mensajeAplicacion(QStringLiteral("El crédito debe ser un número (por ejemplo 1500): \"") +
                                       nCredito_->text() + QLatin1Char('"'));
        nCredito_->setFocus();
        return false;
    }
    // With cod 0 the query finds no row, which sends the save down the new-customer path.
    int32_t cod = codCliente_;
    try {
        ado::Recordset rs;
        rs.setCursorLocation(ado::adUseClient);
        rs.Open(QStringLiteral("SELECT * FROM tClientes WHERE codCliente=") + QString::number(cod), c_.con(),
                ado::adOpenStatic, ado::adLockOptimistic);
        if (cod <= 0 || rs.Eof()) {
            // A new customer (or one deleted meanwhile, saved again as new).
            cod = c_.codsiguiente(QStringLiteral("tClientes"), QStringLiteral("codCliente"), QString());
            rs.AddNew();
            rs.Fields().Item(QStringLiteral("codCliente")).setValue(cod);
        }
        // grabaDatos writes the controls in marcoFicha_ into the current record; Update then
        // stores it, and any plataforma::Error ends the save with a message.
        c_.grabaDatos(marcoFicha_, rs);
        rs.Update();
        rs.Close();
    } catch (const plataforma::Error& e) {
        modTorvask1::mensajeAplicacion(QStringLiteral("No se pudo guardar el cliente:\r") + e.descripcion());
        return false;
    }
    // Set only after a successful save, so a new customer whose save failed stays new.
    codCliente_ = cod;
    // Show the customer among those of its province.
    const QString provincia = cCodProvincia_->BoundText();
    if (!provincia.isEmpty() && provincia != cProvincias_->BoundText()) {
        // cargando_ stops the combo change from reloading the grid itself; cargaRejilla(cod) below
        // reloads once and selects the saved customer.
        cargando_ = true;
        cProvincias_->setBoundText(provincia);
        cargando_ = false;
    }
    cargaRejilla(cod);
    estado(QStringLiteral("Cliente %1 guardado.").arg(cod));
    return true;
}

// Imports into tClientes with kDefinicionImportacion: columns 1-6 the code, 7-46 the name, 47-76
// the city, 77-91 the telephone and 92-93 the province. Reports how many rows the table gained;
// the grid is reloaded even when the import stops part way.
bool fClientes::importa(const QString& fichero)
{
    QFile f(fichero);
    if (!f.open(QIODevice::ReadOnly)) {
        modTorvask1::mensajeAplicacion(QStringLiteral("No se puede leer el fichero %1:\r").arg(fichero) + f.errorString());
        return false;
    }
    // Checked before readAll, which would hold the whole file in memory.
    if (f.size() > kMaximoImportacion) {
        modTorvask1::mensajeAplicacion(QStringLiteral("El fichero %1 es demasiado grande para importarlo (más de %2 MB).")
                                           .arg(fichero)
                                           .arg(kMaximoImportacion / (1024 * 1024)));
        return false;
    }
    const QByteArray bytes = f.readAll();
    // The stateless decode is checked for errors once; bytes that are not valid UTF-8 are read as
    // Windows-1252 instead.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString datos = utf8.decode(bytes);
    if (utf8.hasError())
        datos = plataforma::desdeWindows1252(bytes);
    // A leading byte order mark would shift every column of the first line by one position.
    if (datos.startsWith(QChar(0xFEFF)))
        datos.remove(0, 1);

    int32_t antes = 0;
    try {
        antes = c_.nRegistros(QStringLiteral("tClientes"), QString());
    } catch (const plataforma::Error& e) {
        modTorvask1::mensajeAplicacion(QStringLiteral("No se pudieron leer los clientes:\r") + e.descripcion());
        return false;
    }
    const bool ok = c_.cargaTablaTextoFijo(QStringLiteral("tClientes"), kDefinicionImportacion, datos, this);
    // If the second count fails, despues stays at antes and the message reports 0 imported.
    int32_t despues = antes;
    try {
        despues = c_.nRegistros(QStringLiteral("tClientes"), QString());
    } catch (const plataforma::Error&) {
    }
    cargaRejilla(codCliente_);
    estado(QStringLiteral("Importados %1 clientes de %2%3")
               .arg(despues - antes)
               .arg(QFileInfo(fichero).fileName())
               .arg(ok ? QStringLiteral(".") : QStringLiteral(": la importación no terminó.")));
    return ok;
}

// Builds the list of the chosen province and opens it in a preview window parented to this one;
// returns that window, or nullptr after the user has been told why there is nothing to show.
fVistaPrevia* fClientes::imprimir()
{
    const int32_t provincia = codProvincia();
    if (provincia <= 0) {
        modTorvask1::mensajeAplicacion(QStringLiteral("Elija una provincia para imprimir su listado de clientes."));
        return nullptr;
    }
    // Creating the report finds the default printer; without one the user
    // has been told and there is nothing to lay the pages out for.
    auto informe = std::make_unique<rolvex::dIdoriv>();
    if (informe->impresora() < 0 || informe->anchoPagina() <= 0)
        return nullptr;
    int n = 0;
    try {
        n = construyeInformeClientes(*informe, c_, provincia, nombreProvincia());
    } catch (const plataforma::Error& e) {
        modTorvask1::mensajeAplicacion(QStringLiteral("No se pudo preparar el listado:\r") + e.descripcion());
        return nullptr;
    }
    // n is the number of customers construyeInformeClientes laid out; with none no preview is
    // opened and informe is freed on return.
    if (n == 0) {
        modTorvask1::mensajeAplicacion(QStringLiteral("No hay clientes en %1: no hay nada que imprimir.")
                                           .arg(nombreProvincia()));
        return nullptr;
    }
    // The report moves into the preview, which is parented to this window.
    auto* vista = new fVistaPrevia(std::move(informe),
                                   QStringLiteral("Listado de clientes de %1").arg(nombreProvincia()), this);
    vista->show();
    estado(QStringLiteral("Listado de %1: %2 clientes en %3 páginas.")
               .arg(nombreProvincia())
               .arg(n)
               .arg(vista->informe().paginas()));
    return vista;
}

// One line describing the window's state: title, province count, chosen province and customers in
// the grid, plus the form's customer, name and photo size when a customer is shown.
QString fClientes::resumen() const
{
    QString s = QStringLiteral("Ventana \"%1\": %2 provincias; %3 con %4 clientes en la rejilla")
                    .arg(windowTitle())
                    .arg(provincias_)
                    .arg(nombreProvincia().isEmpty() ? QStringLiteral("ninguna provincia") : nombreProvincia())
                    .arg(clientes_);
    if (codCliente_ > 0) {
        const QImage f = foto();
        s += QStringLiteral("; ficha del cliente %1, \"%2\", %3")
                 .arg(codCliente_)
                 .arg(tNombre_->text())
                 .arg(f.isNull() ? QStringLiteral("sin foto")
                                 : QStringLiteral("con foto de %1x%2").arg(f.width()).arg(f.height()));
    }
    return s + QLatin1Char('.');
}
