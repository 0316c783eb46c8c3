// Results bound to form controls: data combos and lists, grids, and the
// small value helpers the forms use.
#include <conexion/aConexion.h>

#include <comun/modTorvask1.h>
#include <controles/datos.h>
#include <controles/rejilla.h>

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QWidget>

#include <cmath>

namespace {

using plataforma::Variant;

// "codA, codB" gives "codA" and "codB"; each piece is trimmed.
QStringList partes(const QString& lista)
{
    QStringList p = lista.split(QLatin1Char(','));
    for (auto& n : p) n = n.trimmed();
    return p;
}

bool vacio(const ado::Recordset& rs)
{
    // Both BOF and EOF set means there are no rows, whatever RecordCount reports.
    return rs.Bof() && rs.Eof();
}

// The value of the field the combo binds (ListField when no BoundColumn).
QString valorLigado(ado::Recordset& rs, const controles::ListaLigada& combo)
{
    const QString campo = combo.BoundColumn().isEmpty() ? combo.ListField() : combo.BoundColumn();
    return rs.Fields().Item(campo).Value().aTextoONulo();
}

// An empty recordset leaves the combo as it is; with siUnico, a single row is shown from the
// current record without moving to the first one.
void muestraPrimero(ado::Recordset& rs, controles::ListaLigada& combo, int64_t cuenta, bool primero,
                    bool siUnico)
{
    if (vacio(rs)) return;
    if (primero) {
        rs.MoveFirst();
        combo.setBoundText(valorLigado(rs, combo));
    } else if (siUnico && cuenta == 1) {
        combo.setBoundText(valorLigado(rs, combo));
    }
}

// Text editors and combos keep their text outside the "text" property, so they are checked first;
// any other control without that property raises argumentoNoValido, which grabaDatos catches.
QString textoDe(const QWidget* w)
{
    if (auto* t = qobject_cast<const QTextEdit*>(w)) return t->toPlainText();
    if (auto* t = qobject_cast<const QPlainTextEdit*>(w)) return t->toPlainText();
    if (auto* c = qobject_cast<const QComboBox*>(w)) return c->currentText();
    const QVariant v = w->property("text");
    if (!v.isValid())
        throw plataforma::Error(plataforma::errores::argumentoNoValido, QStringLiteral("aConexion"),
                                QStringLiteral("El control %1 no tiene texto.").arg(w->objectName()));
    return v.toString();
}

// For combos and list widgets, -1 means nothing is selected; other controls must expose a
// ListIndex property.
int indiceLista(const QWidget* w)
{
    if (auto* c = qobject_cast<const QComboBox*>(w)) return c->currentIndex();
    if (auto* l = qobject_cast<const QListWidget*>(w)) return l->currentRow();
    const QVariant v = w->property("ListIndex");
    if (!v.isValid())
        throw plataforma::Error(plataforma::errores::argumentoNoValido, QStringLiteral("aConexion"),
                                QStringLiteral("El control %1 no es una lista.").arg(w->objectName()));
    return v.toInt();
}

// Types not listed become text, or null when the value is invalid or null.
Variant deQt(const QVariant& q)
{
    switch (q.typeId()) {
    case QMetaType::Bool: return q.toBool();
    case QMetaType::Int: case QMetaType::Short: case QMetaType::UShort: return int32_t(q.toInt());
    case QMetaType::LongLong: case QMetaType::UInt: case QMetaType::ULongLong: return int64_t(q.toLongLong());
    case QMetaType::Double: case QMetaType::Float: return q.toDouble();
    case QMetaType::QDate: return q.toDate();
    case QMetaType::QDateTime: return Variant(q.toDateTime());
    case QMetaType::QString: return q.toString();
    default:
        if (!q.isValid() || q.isNull()) return Variant::nulo();
        return q.toString();
    }
}

}  // namespace

// Every descendant widget with a tag is visited. The tag's first letter, in any case, picks the
// conversion, and the text after it up to '#' is the extra data; the field is the object name
// without its first character. For example, widget "xPais" with tag "Ls;n#1" writes field "Pais"
// from list values "s;n".
void aConexion::grabaDatos(QWidget* formulario, ado::Recordset& rs)
{
    if (!formulario) return;
    // Declared outside the try so the catch can name the field that failed; the first error stops
    // the walk, and fields already set keep their new values.
    QString nombreCampo;
    try {
        for (QWidget* w : formulario->findChildren<QWidget*>()) {
            const QString tag = w->property("tag").toString();
            if (tag.isEmpty()) continue;
            const QChar letra = tag.at(0).toUpper();
            const QString extra = tag.mid(1).section(QLatin1Char('#'), 0, 0);
            nombreCampo = w->objectName().mid(1);
            // Letters outside the set are skipped before the field lookup, so those widgets need
            // no matching field.
            if (QStringLiteral("TCLNRHFD").indexOf(letra) < 0) continue;
            ado::Field campo = rs.Fields().Item(nombreCampo);
            Variant v;
            switch (letra.unicode()) {
            case 'T': {
                QString t = textoDe(w);
                // Text made only of blanks is null; otherwise the untrimmed text is cut to the
                // field's size, so 12 characters into a size-10 field keep the first 10, and a
                // size of 0 or less cuts nothing.
                if (t.trimmed().isEmpty()) {
                    v = Variant::nulo();
                } else {
                    const int64_t tam = campo.DefinedSize();
                    if (tam > 0 && t.size() > tam) t.truncate(qsizetype(tam));
                    v = t;
                }
                break;
            }
            case 'C': {
                // A bound combo stores its BoundText, with empty meaning null.
                const QString b = w->property("BoundText").toString();
                v = b.isEmpty() ? Variant::nulo() : Variant(b);
                break;
            }
            case 'L': {
                const int i = indiceLista(w);
                if (i > -1) {
                    const QStringList valores = extra.split(QLatin1Char(';'));
                    // With "s;n", index 1 stores "n", index 2 raises the error, and no selection
                    // stores null.
                    if (i >= valores.size())
                        throw plataforma::Error(plataforma::errores::indiceFueraDeRango, QStringLiteral("aConexion"),
                                                QStringLiteral("La posición %1 de la lista no tiene valor.").arg(i));
                    v = valores[i];
                } else {
                    v = Variant::nulo();
                }
                break;
            }
            case 'N': {
                const QString t = textoDe(w).trimmed();
                if (t.isEmpty()) {
                    v = Variant::nulo();
                } else {
                    // Rounded down, as the whole part of a negative number is: -2.5 gives -3.
                    const double d = std::floor(Variant(t).aDoble());
                    // The limit stays below the int64 range (about 9.22e18), and a NaN also fails
                    // the comparison and raises.
                    if (!(std::fabs(d) < 9.0e18))
                        throw plataforma::Error(plataforma::errores::desbordamiento, QStringLiteral("aConexion"),
                                                QStringLiteral("Desbordamiento"));
                    v = int64_t(d);
                }
                break;
            }
            case 'R': {
                const QString t = textoDe(w).trimmed();
                // Real numbers are stored unrounded.
                v = t.isEmpty() ? Variant::nulo() : Variant(Variant(t).aDoble());
                break;
            }
            case 'H': {
                // Value = 1 is ticked; a grey (partly ticked) box is not.
                bool marcado;
                if (auto* cb = qobject_cast<QCheckBox*>(w))
                    marcado = cb->checkState() == Qt::Checked;
                else if (auto* b = qobject_cast<QAbstractButton*>(w))
                    marcado = b->isChecked();
                else
                    marcado = w->property("Value").toInt() == 1;
                v = bolv(marcado);
                break;
            }
            case 'F': {
                // A date editor gives its own date and time; other controls have their text parsed
                // as a date.
                const QString t = textoDe(w);
                if (t.isEmpty())
                    v = Variant::nulo();
                else if (auto* f = qobject_cast<QDateTimeEdit*>(w))
                    v = Variant(f->dateTime());
                else
                    v = Variant(Variant(t).aFecha());
                break;
            }
            case 'D': {
                // "Value" is tried first and then Qt's lowercase "value", as on spin boxes.
                QVariant q = w->property("Value");
                if (!q.isValid()) q = w->property("value");
                if (!q.isValid())
                    throw plataforma::Error(plataforma::errores::argumentoNoValido, QStringLiteral("aConexion"),
                                            QStringLiteral("El control %1 no tiene valor.").arg(w->objectName()));
                v = deQt(q);
                break;
            }
            }
            // Only the field's value is set; no Update is called here.
            campo.setValue(v);
        }
    } catch (const plataforma::Error& e) {
        modTorvask1::mensajeAplicacion(QStringLiteral("Error grabando datos:") + QLatin1Char('\r') + e.descripcion() +
                                       QLatin1Char('\r') + QStringLiteral("Campo: ") + nombreCampo);
    }
}

int32_t aConexion::cargaComboRs(const Recordset& rs, controles::ListaLigada& combo, bool primero, bool siUnico)
{
    // rsCombo_ keeps the last recordset loaded by either combo method. RowMember is cleared before
    // the source is set, and the count is taken from RecordCount without the empty check that
    // cargaCombo does.
    rsCombo_ = rs;
    combo.setRowMember(QString());
    combo.setRowSource(rs);
    const int64_t cuenta = rs->RecordCount();
    muestraPrimero(*rs, combo, cuenta, primero, siUnico);
    return int32_t(cuenta);
}

int32_t aConexion::cargaCombo(const QString& sql, const QString& campoCod, const QString& campoDes,
                              controles::ListaLigada& combo, controles::ListaLigada* combo2, bool primero,
                              bool siUnico)
{
    Recordset r = con_->Execute(sql);
    rsCombo_ = r;
    combo.setRowMember(QString());
    // The empty check comes first, so an empty result counts 0 whatever RecordCount reports.
    const int64_t cuenta = vacio(*r) ? 0 : r->RecordCount();
    combo.setRowSource(r);
    // BoundColumn and ListField are filled only when empty, so values already set on the control
    // win.
    if (combo.BoundColumn().isEmpty()) combo.setBoundColumn(campoCod);
    if (combo.ListField().isEmpty()) combo.setListField(campoDes);
    if (combo2) {
        if (combo2->ListField().isEmpty()) combo2->setListField(campoDes);
        if (combo2->BoundColumn().isEmpty()) combo2->setBoundColumn(campoCod);
    }
    muestraPrimero(*r, combo, cuenta, primero, siUnico);
    // The second combo gets the same recordset only after the first has shown its value.
    if (combo2) combo2->setRowSource(r);
    return int32_t(cuenta);
}

void aConexion::cargaLista(controles::DataList& lista, const QString& tabla, const QString& campoCod,
                           const QString& campoDes, const QString& condicion, const QString& orden,
                           bool primero)
{
    lista.setText(QString());
    // Table "tPaises", code "codPais", description "pais" and condition "activo=1" give "SELECT
    // codPais,pais FROM tPaises WHERE activo=1"; the condition and order are inserted as given.
    QString sql = QStringLiteral("SELECT ") + campoCod + QLatin1Char(',') + campoDes + QStringLiteral(" FROM ") + tabla;
    if (!condicion.isEmpty()) sql += QStringLiteral(" WHERE ") + condicion;
    if (!orden.isEmpty()) sql += QStringLiteral(" ORDER BY ") + orden;
    cargaCombo(sql, campoCod, campoDes, lista, nullptr, primero, false);
}

int32_t aConexion::cargaGrid(controles::Rejilla& grid, const QString& sql, const QString& camposCod,
                             const QString& camposDes, bool marcaTodos, bool sinCabecera)
{
    Recordset r = con_->Execute(sql);
    const QStringList cods = partes(camposCod);
    const QStringList des = partes(camposDes);
    // Descriptions fill columns from 1 onward, keeping column 0 for marks and codes; with fewer
    // than two descriptions the grid's columns are left as they are.
    if (des.size() >= 2) {
        grid.setCols(int(des.size()) + 1);
        for (int i = 0; i < des.size(); ++i) grid.setColKey(i + 1, des[i]);
    }
    // Rows are reset to a single header row, or to none without a header.
    grid.setRows(sinCabecera ? 0 : 1);
    if (vacio(*r)) return 0;

    auto& campos = r->Fields();
    for (r->MoveFirst(); !r->Eof(); r->MoveNext()) {
        QString texto;
        // With descriptions "A" and "B", a row gets "\tA\tB": column 0 is empty and the values
        // land in columns 1 and 2.
        for (const auto& d : des) texto += QLatin1Char('\t') + campos.Item(d).Value().aTextoONulo();
        grid.AddItem(texto);
        const int ultima = grid.Rows() - 1;
        if (marcaTodos) grid.setTextMatrix(ultima, 0, QStringLiteral("-1"));
        // With several codes, each non-null one goes into the data cell of column i, counted from
        // 0; with a single code it also becomes the row's data, which rellenaGrid and FindRow
        // match on.
        if (cods.size() > 1) {
            for (int i = 0; i < cods.size(); ++i) {
                const Variant v = campos.Item(cods[i]).Value();
                if (!v.esNull()) grid.setCell(controles::celdaDatos, ultima, i, v.aEntero32());
            }
        } else {
            // A null code raises error 94 here: the row cannot be told apart.
            const int32_t cod = campos.Item(cods.value(0)).Value().aEntero32();
            grid.setRowData(ultima, cod);
            grid.setCell(controles::celdaDatos, ultima, 0, cod);
        }
    }
    return int32_t(r->RecordCount());
}

void aConexion::rellenaGrid(controles::Rejilla& grid, const QString& sql, const QString& campoDes,
                            const QString& campoCod, const QString& campoInactivo)
{
    // Every selected row is put back, not only the second one onwards: the
    // user's whole selection survives a refresh.
    std::vector<Variant> seleccion;
    // The selection is saved by row data, not by position, because the rows are rebuilt.
    for (int i = 0; i < grid.SelectedRows(); ++i) seleccion.push_back(grid.RowData(grid.SelectedRow(i)));
    const int arriba = grid.TopRow();

    grid.setRows(1);
    Recordset r = con_->Execute(sql);
    // An empty result leaves only the header row, and the saved selection and scroll position are
    // not restored.
    if (vacio(*r)) return;
    const int colDes = grid.ColIndex(campoDes);
    auto& campos = r->Fields();
    for (r->MoveFirst(); !r->Eof(); r->MoveNext()) {
        grid.AddItem(QString());
        const int ultima = grid.Rows() - 1;
        grid.setTextMatrix(ultima, colDes, campos.Item(campoDes).Value().aTextoONulo());
        grid.setRowData(ultima, campos.Item(campoCod).Value().aEntero32());
        // Rows whose inactive field is true are greyed from column 0 to the last column.
        if (!campoInactivo.isEmpty() && bolActivo(campos.Item(campoInactivo).Value()))
            grid.setCell(controles::celdaColorTexto, ultima, 0, controles::RGB(150, 150, 150), ultima,
                         grid.Cols() - 1);
    }
    // The scroll position is restored only if that row still exists.
    if (grid.Rows() - 1 >= arriba) grid.setTopRow(arriba);
    for (const auto& cod : seleccion) {
        const int fila = grid.FindRow(cod);
        // Row 0 is the header, so only a row found above it is reselected.
        if (fila > 0) grid.setIsSelected(fila, true);
    }
}

// Every source field except codMarcaBD, in any case, is copied by name into destino; a null going
// into an unsigned tiny int field is stored as 0. The Variant argument is not used.
void aConexion::cargaRst(ado::Recordset& destino, const Variant&, ado::Recordset& origen)
{
    auto& campos = origen.Fields();
    for (int i = 0; i < campos.Count(); ++i) {
        const ado::Field f = campos.Item(i);
        if (f.Name().compare(QLatin1String("codMarcaBD"), Qt::CaseInsensitive) == 0) continue;
        ado::Field d = destino.Fields().Item(f.Name());
        const Variant v = f.Value();
        if (v.esNull() && d.Type() == ado::adUnsignedTinyInt)
            d.setValue(int16_t(0));
        else
            d.setValue(v);
    }
}

plataforma::Variant aConexion::valor(const Variant& v)
{
    // Only an empty text becomes null; " " and all other values pass through unchanged.
    if (v.esTexto() && v.aTexto().isEmpty()) return Variant::nulo();
    return v;
}

plataforma::Variant aConexion::valorC(const Variant& v)
{
    if (v.esTexto() && v.aTexto().isEmpty()) return Variant::nulo();
    // Non-empty values are turned into currency through their amount in ten-thousandths.
    return Variant::moneda(v.aMonedaDiezMilesimas());
}

QString aConexion::campoTexto(const QString&, const QString&)
{
    // Always raises errorCampoTextoNoDefinido, whatever the arguments.
    throw plataforma::Error(errorCampoTextoNoDefinido, QStringLiteral("aConexion"),
                            QStringLiteral("No se definió 'aConexion.campoTexto'"));
}
