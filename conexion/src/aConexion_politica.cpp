// aConexion: small pieces of application policy on top of the database: the
// next free code of a table (with an optional database-side sequence listed
// in tSecuencias), the program's minimum version, roles of profiles and
// agents, field-level audits of an edited record, and copies of records.
#include "conexion/aConexion.h"

#include "conexion/cListaParametros.h"
#include "motores/motor.h"
#include "motores/textoSql.h"

#include <comun/modTorvask1.h>
#include <plataforma/aplicacion.h>
#include <plataforma/error.h>
#include <plataforma/sistema.h>

#include <tuple>

namespace {

// True only for a result that exists, is open and stands on a row. The loops use it as their
// condition, with MoveNext advancing until the end.
bool hayFila(const aConexion::Recordset& r)
{
    return r && r->State() == ado::adStateOpen && !r->Eof();
}

// A value as the audit compares and stores it: null, and anything that has
// no text, as empty text.
QString textoValor(const plataforma::Variant& v)
{
    try {
        return v.aTextoONulo();
    } catch (const plataforma::Error&) {
        return {};
    }
}

// "'a','b'" from "a,b": each name a literal of the connection's engine.
QString listaEntreComillas(const aConexion& c, const QString& nombres)
{
    QStringList partes;
    for (const QString& n : motores::detalle::divide(nombres, QLatin1Char(',')))
        partes << c.literal(n);
    return partes.join(QLatin1Char(','));
}

// A client-side result that later statements on the connection do not disturb.
aConexion::Recordset abreLista(ado::Connection& con, const QString& sql)
{
    // A static, read-only, client-side cursor: the rows are in hand, so the loops below can run
    // other statements on the same connection while they walk this list.
    auto r = std::make_shared<ado::Recordset>();
    r->setCursorLocation(ado::adUseClient);
    r->Open(sql, con, ado::adOpenStatic, ado::adLockReadOnly);
    return r;
}

}  // namespace

// ---------------------------------------------------------------------------
// Sequences.
// ---------------------------------------------------------------------------

void aConexion::cargaTablasSecuencia()
{
    // The cached list is dropped first: if creating or opening the table raises, secuencias_ stays
    // empty and codsiguiente falls back to max+1.
    secuencias_.reset();
    if (!existeTabla(QStringLiteral("tSecuencias"))) {
        nuevaTabla(QStringLiteral("tSecuencias"), true);
        nuevoCampo(QStringLiteral("tabla"), 7, 50, false, true);
        nuevoCampo(QStringLiteral("campoCod"), 7, 50, false, true);
        nuevoCampo(QStringLiteral("codigo"), 0, 0, false, false);
        creaTabla();
    }
    // The whole tSecuencias table is kept in memory, and codsiguiente filters it for each request.
    secuencias_ = abreLista(*con_, QStringLiteral("SELECT * FROM tSecuencias"));
}

// With no filter, a loaded list and a row for the table and field, the engine's sequence call
// gives the code from the first column of its result. In every other case, or when the sequence
// gives null or 0, the code is the column's maximum plus one.
int32_t aConexion::codsiguiente(const QString& tabla, const QString& campoCod, const QString& filtro)
{
    int32_t codigo = 0;
    if (filtro.isEmpty() && secuencias_ && secuencias_->State() == ado::adStateOpen) {
        secuencias_->setFilter(QString());
        secuencias_->setFilter(QStringLiteral("tabla=") + motores::detalle::literalFiltro(tabla) +
                               QStringLiteral(" AND campocod=") + motores::detalle::literalFiltro(campoCod));
        // An empty call means the engine offers no sequences, so the maximum is used even for
        // listed tables.
        const QString llamada = motor().llamadaSecuencia(tabla, campoCod);
        if (!secuencias_->Eof() && !llamada.isEmpty()) {
            Recordset r = con_->Execute(llamada, nullptr, ado::adOptionUnspecified);
            if (hayFila(r)) {
                const Variant v = r->Fields().Item(0).Value();
                codigo = v.esNull() ? 0 : v.aEntero32();
            }
        }
    }
    // A sequence that returns 0 also ends here, so 0 is never handed out as a code.
    if (codigo == 0) {
        QString sql = QStringLiteral("SELECT max(") + campoCod + QStringLiteral(") as ultCod FROM ") + tabla;
        if (!filtro.isEmpty())
            sql += QStringLiteral(" WHERE ") + filtro;
        Recordset r = con_->Execute(sql, nullptr, ado::adOptionUnspecified);
        if (!hayFila(r))
            return 1;
        const Variant ultimo = r->Fields().Item(QStringLiteral("ultCod")).Value();
        // Worked example: a largest code of 41 gives 42. An empty table gives a null maximum and
        // so 1, and so does a query that returns no row.
        codigo = ultimo.esNull() ? 1 : ultimo.aEntero32() + 1;
    }
    return codigo;
}

// ---------------------------------------------------------------------------
// Versions.
// ---------------------------------------------------------------------------

aConexion::DescripcionAplicacion aConexion::DescripcionAplicacion::programa()
{
    const plataforma::Version v = plataforma::versionPrograma();
    return {plataforma::nombreProducto(), v.mayor, v.menor, v.revision, plataforma::carpetaPrograma()};
}

// Makes sure tVersiones exists, then checks the program against its product's row. A program with
// no product name passes. The first program of a product to check in records its own version as
// the minimum and passes. A row with any null part passes without a minimum. Otherwise
// versionMinima is set to "a.b.c" and the program passes when its version is not below it.
bool aConexion::verificaVersion(const DescripcionAplicacion& aplicacion, QString& versionMinima)
{
    // Cleared first, so every early return leaves it empty, which tells the caller that no minimum
    // applied.
    versionMinima.clear();
    if (!existeTabla(QStringLiteral("tVersiones"))) {
        nuevaTabla(QStringLiteral("tVersiones"), true);
        nuevoCampo(QStringLiteral("appName"), 7, 50, false, true);
        nuevoCampo(QStringLiteral("versionMayor"), 0, 0, true, false);
        nuevoCampo(QStringLiteral("versionMenor"), 0, 0, true, false);
        nuevoCampo(QStringLiteral("revision"), 0, 0, true, false);
        creaTabla();
    }
    if (aplicacion.productName.isEmpty())
        return true;
    const QString producto = literal(aplicacion.productName);
    Recordset r = con_->Execute(QStringLiteral("SELECT * FROM tVersiones WHERE appName=") + producto, nullptr,
                                ado::adOptionUnspecified);
    if (!hayFila(r)) {
        executeNR(QStringLiteral("INSERT INTO tVersiones (appName,versionMayor,versionMenor,revision) ") +
                  QStringLiteral(" VALUES (") + producto + QLatin1Char(',') +
                  QString::number(aplicacion.Major) + QLatin1Char(',') + QString::number(aplicacion.Minor) +
                  QLatin1Char(',') + QString::number(aplicacion.Revision) + QLatin1Char(')'));
        return true;
    }
    const Variant mayor = r->Fields().Item(QStringLiteral("versionMayor")).Value();
    const Variant menor = r->Fields().Item(QStringLiteral("versionMenor")).Value();
    const Variant revision = r->Fields().Item(QStringLiteral("revision")).Value();
    if (mayor.esNull() || menor.esNull() || revision.esNull())
        return true;
    const auto minima = std::make_tuple(mayor.aEntero32(), menor.aEntero32(), revision.aEntero32());
    versionMinima = QString::number(std::get<0>(minima)) + QLatin1Char('.') + QString::number(std::get<1>(minima)) +
                    QLatin1Char('.') + QString::number(std::get<2>(minima));
    // The tuples compare part by part, major first. With a minimum of 2.3.0, a program at 2.2.9
    // compares lower and fails, while 2.3.0 and 2.10.0 pass.
    return !(std::make_tuple(aplicacion.Major, aplicacion.Minor, aplicacion.Revision) < minima);
}

// ---------------------------------------------------------------------------
// Roles.
// ---------------------------------------------------------------------------

int32_t aConexion::creaRol(const QString& rol)
{
    // Returns the code of an existing role with this name. Otherwise the role takes the next free
    // code of tRoles and is inserted, so repeated calls never create the same role name twice from
    // one caller.
    Recordset r = con_->Execute(QStringLiteral("SELECT codRol FROM tRoles WHERE rol=") + literal(rol), nullptr,
                                ado::adOptionUnspecified);
    if (hayFila(r))
        return r->Fields().Item(QStringLiteral("codRol")).Value().aEntero32();
    const int32_t codigo = codsiguiente(QStringLiteral("tRoles"), QStringLiteral("codRol"), QString());
    executeNR(QStringLiteral("INSERT INTO tRoles (codRol,rol) VALUES (") + QString::number(codigo) +
              QLatin1Char(',') + literal(rol) + QLatin1Char(')'));
    return codigo;
}

namespace {

// Adds the row (tabla: columnas = valores) unless `existe` finds it: in one
// statement where the engine has one, else asking first.
void insertaSiNoExiste(aConexion& c, const QString& existe, const QString& tabla, const QString& columnas,
                       const QString& valores)
{
    // An empty statement from the engine means it has no single-statement form, so the check and
    // the insert run as two statements.
    const QString sql = c.motor().insertaSiNoExiste(existe, tabla, columnas, valores);
    if (!sql.isEmpty()) {
        c.executeNR(sql);
        return;
    }
    if (hayFila(c.con().Execute(existe, nullptr, ado::adOptionUnspecified)))
        return;
    c.executeNR(QStringLiteral("INSERT INTO ") + tabla + QStringLiteral(" (") + columnas +
                QStringLiteral(") VALUES (") + valores + QLatin1Char(')'));
}

}  // namespace

void aConexion::añadeRol(const QString& roles, const QString& perfiles)
{
    // An empty profile list adds no WHERE clause below, so each role then goes to every profile in
    // tPerfiles.
    const QString lista = listaEntreComillas(*this, perfiles);
    for (const QString& rol : motores::detalle::divide(roles, QLatin1Char(','))) {
        const QString codigo = QString::number(creaRol(rol));
        QString sql = QStringLiteral("SELECT codPerfil FROM tPerfiles");
        if (!lista.isEmpty())
            sql += QStringLiteral(" WHERE perfil IN (") + lista + QLatin1Char(')');
        // Each role is created if needed, then paired with each matching profile once. Existing
        // pairs are left as they are, so running the call again changes nothing.
        for (Recordset r = abreLista(*con_, sql); hayFila(r); r->MoveNext()) {
            const QString perfil = numero(r->Fields().Item(QStringLiteral("codPerfil")).Value());
            insertaSiNoExiste(*this,
                              QStringLiteral("SELECT codPerfil FROM tPerfilesRoles WHERE codPerfil=") + perfil +
                                  QStringLiteral(" AND codRol=") + codigo,
                              QStringLiteral("tPerfilesRoles"), QStringLiteral("codPerfil,codRol"),
                              perfil + QLatin1Char(',') + codigo);
        }
    }
}

void aConexion::añadeRolAgentes(const QString& rol, const QString& agentes)
{
    // An empty list only shows a message: no role is created.
    if (agentes.isEmpty()) {
        modTorvask1::mensajeAplicacion(QStringLiteral("No se seleccionaron agentes para añadir el rol."));
        return;
    }
    // Agent codes are numbers: each one is written as a number, so that
    // nothing else reaches the statement.
    QStringList codigos;
    for (const QString& a : motores::detalle::divide(agentes, QLatin1Char(',')))
        codigos << numero(Variant(a.trimmed()));
    const QString codigo = QString::number(creaRol(rol));
    // Only codes found in tAgentes get the role. Unknown codes in the list are passed over without
    // a message.
    for (Recordset r = abreLista(*con_, QStringLiteral("SELECT codAgente FROM tAgentes WHERE codagente IN (") +
                                            codigos.join(QLatin1Char(',')) + QLatin1Char(')'));
         hayFila(r); r->MoveNext()) {
        const QString agente = numero(r->Fields().Item(QStringLiteral("codAgente")).Value());
        insertaSiNoExiste(*this,
                          QStringLiteral("SELECT codRol FROM tRolPermisoAgente WHERE codAgente=") + agente +
                              QStringLiteral(" AND codRol=") + codigo,
                          QStringLiteral("tRolPermisoAgente"), QStringLiteral("codAgente,codRol"),
                          agente + QLatin1Char(',') + codigo);
    }
}

void aConexion::quitaRol(const QString& rol, const QString& perfiles)
{
    const QString lista = listaEntreComillas(*this, perfiles);
    // The role is found by name through a subquery. It is removed from the listed profiles, or
    // from every profile when the list is empty. The role's own row in tRoles stays.
    QString sql = QStringLiteral("DELETE FROM tPerfilesRoles WHERE codRol=(SELECT codRol FROM tRoles WHERE rol =") +
                  literal(rol) + QStringLiteral(") ");
    if (!lista.isEmpty())
        sql += QStringLiteral(" AND codPerfil IN (SELECT codPerfil FROM tPerfiles WHERE perfil IN (") + lista +
               QStringLiteral("))");
    executeNR(sql);
}

// ---------------------------------------------------------------------------
// Audits.
// ---------------------------------------------------------------------------

void aConexion::auditaTabla(const QString& tabla, ado::Recordset& rs)
{
    // Takes a snapshot, as text and by field position, of the record before it is edited. Only one
    // table is tracked at a time, so a second call replaces the first snapshot.
    tablaAuditada_ = tabla;
    valoresAuditados_.clear();
    ado::Fields& campos = rs.Fields();
    for (int i = 0; i < campos.Count(); ++i)
        valoresAuditados_ << textoValor(campos.Item(i).Value());
}

void aConexion::finAuditaTabla(const QString& tabla, const QString& claves, ado::Recordset& rs,
                               const QString& camposExcluidos)
{
    // Audits only the table named by the last auditaTabla call, so a call for another table does
    // nothing.
    if (tabla != tablaAuditada_)
        return;
    ado::Fields& campos = rs.Fields();
    QStringList valoresClave;
    // The key fields' values are joined with ':' into one key text. With keys "a,b" holding 7 and
    // X, the key is "7:X".
    for (const QString& clave : motores::detalle::divide(claves, QLatin1Char(',')))
        valoresClave << textoValor(campos.Item(clave.trimmed()).Value());
    QStringList excluidos;
    for (const QString& e : motores::detalle::divide(camposExcluidos, QLatin1Char(',')))
        excluidos << e.trimmed();

    QStringList lote;
    QString agente;
    for (int i = 0; i < campos.Count(); ++i) {
        const ado::Field f = campos.Item(i);
        if (excluidos.contains(f.Name()))
            continue;
        // Values are matched by position, not by name. A field beyond the snapshot is compared
        // with empty text.
        const QString antes = i < valoresAuditados_.size() ? valoresAuditados_.at(i) : QString();
        const QString ahora = textoValor(f.Value());
        if (antes == ahora)
            continue;
        // The agent is looked up once, at the first changed field; a null string marks that no
        // lookup has happened yet. An empty code is written as SQL null, without quotes.
        if (agente.isNull()) {
            agente = textoValor(cListaParametros::instancia().valor(QStringLiteral("codAgente")));
            if (agente.isEmpty())
                agente = QStringLiteral("null");
        }
        lote << QStringLiteral("INSERT INTO tAuditoriaCampos (tabla,clave,campo,valorAnterior,valorActual,codAgente) VALUES") +
                QStringLiteral(" (") + literal(tabla) + QLatin1Char(',') + literal(valoresClave.join(QLatin1Char(':'))) +
                QLatin1Char(',') + literal(f.Name()) + QLatin1Char(',') + literal(antes) + QLatin1Char(',') +
                literal(ahora) + QLatin1Char(',') + agente + QStringLiteral(");");
    }
    // Each statement ends in ';', so engines that accept batches receive all rows in one
    // execution. Others receive one statement at a time.
    if (motor().admiteLotes()) {
        if (!lote.isEmpty())
            executeNR(lote.join(QString()));
    } else {
        for (const QString& sql : std::as_const(lote))
            executeNR(sql);
    }
    // The snapshot is cleared, so a repeated end call for the same table finds a different tracked
    // name and does nothing.
    valoresAuditados_.clear();
    tablaAuditada_.clear();
}

// ---------------------------------------------------------------------------
// Copies.
// ---------------------------------------------------------------------------

aConexion::Variant aConexion::sqlInsertInto(const QString& tabla, ado::Recordset& rs)
{
    // Writes a literal for each field according to its ADO type, with nulls written as null.
    // Numbers have any comma replaced by a dot, so "3,5" becomes 3.5. Booleans go through bol,
    // text becomes a literal, and dates use the engine's form. Binary data becomes base64 in
    // quotes, without line breaks. Other types are reported in a message and left out; a record
    // with no usable field raises.
    QStringList nombres, valores;
    ado::Fields& campos = rs.Fields();
    for (int i = 0; i < campos.Count(); ++i) {
        const ado::Field f = campos.Item(i);
        const Variant v = f.Value();
        QString valor;
        switch (f.Type()) {
        case ado::adSmallInt: case ado::adInteger: case ado::adSingle: case ado::adDouble: case ado::adCurrency:
        case ado::adTinyInt: case ado::adUnsignedTinyInt: case ado::adNumeric:
        case ado::adBigInt: case 14 /* adDecimal */:
            valor = v.esNull() ? QStringLiteral("null") : v.aTexto().replace(QLatin1Char(','), QLatin1Char('.'));
            break;
        case ado::adBoolean:
            valor = v.esNull() ? QStringLiteral("null") : bol(v.aBooleano());
            break;
        case ado::adVarChar: case ado::adLongVarChar: case ado::adChar: case ado::adWChar:
        case ado::adVarWChar: case ado::adLongVarWChar:
            valor = v.esNull() ? QStringLiteral("null") : literal(v.aTexto());
            break;
        case ado::adDate: case ado::adDBDate: case ado::adDBTime: case ado::adDBTimeStamp:
            valor = v.esNull() ? QStringLiteral("null") : motor().fechaInsercion(v.aFecha());
            break;
        case ado::adLongVarBinary: case ado::adVarBinary: case ado::adBinary:
            valor = v.esNull() ? QStringLiteral("null")
                               : QLatin1Char('\'') + modTorvask1::codificaBase64(v.aBytes()).remove(QLatin1Char('\n')) +
                                     QLatin1Char('\'');
            break;
        default:
            modTorvask1::mensajeAplicacion(QStringLiteral("Campo: ") + f.Name() + QStringLiteral(" Tipo: ") +
                                           QString::number(f.Type()));
            continue;
        }
        nombres << f.Name();
        valores << valor;
    }
    if (nombres.isEmpty())
        throw plataforma::Error(plataforma::errores::argumentoNoValido, motores::origenErrores(),
                                QStringLiteral("Llamada a procedimiento o argumento no válidos"));
    return Variant(QStringLiteral("INSERT INTO ") + tabla + QStringLiteral(" (") + nombres.join(QLatin1Char(',')) +
                   QStringLiteral(") VALUES (") + valores.join(QLatin1Char(',')) + QLatin1Char(')'));
}

void aConexion::selectInto(const QString& destino, const QString& campos, const QString& origen, const QString& cola,
                           bool añadeIdentidad)
{
    // Outside Azure, the engine's single statement copies the structure and the rows together.
    if (!azure_) {
        executeNR(motor().selectInto(destino, campos, origen, cola));
        return;
    }
    // Azure SQL has no SELECT INTO: the table is built from the source's
    // columns and then filled.
    nuevaTabla(destino, true);
    // nCampos fills the column list that parametroCampo reads by 1-based index, so the loop covers
    // 1 to n.
    const int32_t n = nCampos(origen).aEntero32();
    const QString textoAhora = ahora().trimmed().toLower();
    for (int16_t i = 1; i <= n; ++i) {
        bool esNumero = false;
        // A length that is not a number, such as empty text, is passed as 0.
        const int16_t longitud = parametroCampo(i, 2).toShort(&esNumero);
        const QString defecto = parametroCampo(i, 3);
        Variant valorDefecto;
        if (!defecto.isEmpty())
            valorDefecto = defecto.trimmed().toLower() == textoAhora ? Variant(ahora()) : Variant(defecto);
        nuevoCampo(parametroCampo(i, 0), parametroCampo(i, 6).toInt(), esNumero ? longitud : int16_t(0),
                   parametroCampo(i, 4) == QLatin1String("S"),
                   !añadeIdentidad && parametroCampo(i, 5) == QLatin1String("S"), valorDefecto);
    }
    // With an identity column, the source's primary-key flags are dropped above, and the new id
    // column is the key.
    if (añadeIdentidad)
        nuevoCampo(QStringLiteral("id"), 0, 0, false, true, Variant(), true);
    creaTabla();
    // Fills the new table from the source. The selected fields must line up with the table's
    // columns in order, because no column list is given.
    executeNR(QStringLiteral("INSERT INTO ") + destino + QStringLiteral(" SELECT ") + campos + QStringLiteral(" FROM ") +
              origen + QLatin1Char(' ') + cola);
}

void aConexion::insertaRegistrosTabla(const QString& origen, const QString& destino, const QString& campoClave)
{
    auto d = std::make_shared<ado::Recordset>();
    // Filtering on a key of -1 opens the destination to add rows to it without reading its
    // existing rows.
    d->Open(QStringLiteral("SELECT * FROM ") + destino + QStringLiteral(" WHERE ") + campoClave +
                QStringLiteral("=-1"),
            *con_, ado::adOpenStatic, ado::adLockOptimistic);
    Recordset o = abreLista(*con_, QStringLiteral("SELECT * FROM ") + origen);
    for (; hayFila(o); o->MoveNext()) {
        d->AddNew();
        ado::Fields& campos = o->Fields();
        for (int i = 0; i < campos.Count(); ++i) {
            const ado::Field f = campos.Item(i);
            // Only columns with the same name in both tables are copied. The destination's other
            // columns keep whatever a new row gets by default.
            if (d->Fields().indiceDe(f.Name()) >= 0)
                d->Fields().Item(f.Name()).setValue(f.Value());
        }
        d->Update();
    }
    d->Close();
}

void aConexion::duplicaRegistro(ado::Recordset& destino, ado::Recordset& origen)
{
    // The destination's fields drive the copy, so each of their names is looked up in the source's
    // current row. No AddNew or Update is done here: the caller positions destino and saves it.
    ado::Fields& campos = destino.Fields();
    for (int i = 0; i < campos.Count(); ++i) {
        ado::Field f = campos.Item(i);
        f.setValue(origen.Fields().Item(f.Name()).Value());
    }
}
