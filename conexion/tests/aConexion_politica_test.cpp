// Sequences, versions, roles, audits and copies, on SQLite and MariaDB, and
// the role statement of SQL Server as it is sent.

#include "catalogoGuionado.h"
#include "pruebaConexion.h"

#include <conexion/cListaParametros.h>
#include <plataforma/error.h>
#include <plataforma/interaccion.h>

using plataforma::Variant;

namespace {

// Builds the role tables empty except for three profiles (1 admin, 2 caja, 3 almacén) and three
// agents (10, 11, 12), whose codes the checks rely on; tAuditoriaCampos is also made fresh here,
// and compruebaAuditoria counts its rows from zero, so it must run after this.
void creaTablasDeRoles(aConexion& c)
{
    // Dropped first so each run starts from these rows only.
    for (const char* t : {"tRoles", "tPerfiles", "tPerfilesRoles", "tAgentes", "tRolPermisoAgente", "tAuditoriaCampos"})
        c.eliminaTabla(QString::fromUtf8(t));
    c.creaTablaRapida(QStringLiteral("tRoles"), QStringLiteral("codRol"), QStringLiteral("rol T 50"));
    c.creaTablaRapida(QStringLiteral("tPerfiles"), QStringLiteral("codPerfil"), QStringLiteral("perfil T 50"));
    c.creaTablaRapida(QStringLiteral("tPerfilesRoles"), QStringLiteral("codPerfil,codRol"), QString());
    c.creaTablaRapida(QStringLiteral("tAgentes"), QStringLiteral("codAgente"), QString());
    c.creaTablaRapida(QStringLiteral("tRolPermisoAgente"), QStringLiteral("codAgente,codRol"), QString());
    c.creaTablaRapida(QStringLiteral("tAuditoriaCampos"), QString(),
                      QStringLiteral("tabla T 50,clave T 50,campo T 50,valorAnterior T 100 N,valorActual T 100 N,codAgente L N"));
    c.executeNR(QStringLiteral("INSERT INTO tPerfiles VALUES (1,'admin'),(2,'caja'),(3,'almacén')"));
    c.executeNR(QStringLiteral("INSERT INTO tAgentes VALUES (10),(11),(12)"));
}

// codsiguiente gives max()+1 of the code column over the rows the filter keeps, or 1 on an empty
// table, unless the table is in the tSecuencias list as last loaded and no filter is given.
void compruebaSecuencias(aConexion& c)
{
    EXPECT_TRUE(c.existeTabla(QStringLiteral("tSecuencias")));  // conecta made it
    c.eliminaTabla(QStringLiteral("tPolFacturas"));
    c.creaTablaRapida(QStringLiteral("tPolFacturas"), QStringLiteral("codFactura"), QStringLiteral("codCliente L"));
    // Empty table: 1.
    EXPECT_EQ(c.codsiguiente(QStringLiteral("tPolFacturas"), QStringLiteral("codFactura"), QString()), 1);
    c.executeNR(QStringLiteral("INSERT INTO tPolFacturas VALUES (1,3),(2,3),(7,4)"));
    // Codes 1, 2 and 7 give 8; with codCliente=3 only 1 and 2 count, so 3.
    EXPECT_EQ(c.codsiguiente(QStringLiteral("tPolFacturas"), QStringLiteral("codFactura"), QString()), 8);
    EXPECT_EQ(c.codsiguiente(QStringLiteral("tPolFacturas"), QStringLiteral("codFactura"), QStringLiteral("codCliente=3")), 3);

    // Listed in tSecuencias: the database hands the codes out (once the
    // list is read again); with a filter, max()+1 still.
    c.executeNR(QStringLiteral("DELETE FROM tSecuencias"));
    c.executeNR(QStringLiteral("INSERT INTO tSecuencias (tabla, campoCod, codigo) VALUES ('tPolFacturas','codFactura',100)"));
    // The row is in the table but not yet in the loaded list, so the answer is still max()+1, 8.
    EXPECT_EQ(c.codsiguiente(QStringLiteral("tPolFacturas"), QStringLiteral("codFactura"), QString()), 8);
    c.cargaTablasSecuencia();
    // The stored code 100 moves on by one per call: 101, then 102.
    EXPECT_EQ(c.codsiguiente(QStringLiteral("tPolFacturas"), QStringLiteral("codFactura"), QString()), 101);
    EXPECT_EQ(c.codsiguiente(QStringLiteral("tPolFacturas"), QStringLiteral("codFactura"), QString()), 102);
    EXPECT_EQ(c.codsiguiente(QStringLiteral("tPolFacturas"), QStringLiteral("codFactura"), QStringLiteral("codCliente=4")), 8);
    // Emptied and reloaded so no later check or run takes codes from the sequence.
    c.executeNR(QStringLiteral("DELETE FROM tSecuencias"));
    c.cargaTablasSecuencia();
    c.eliminaTabla(QStringLiteral("tPolFacturas"));
}

// verificaVersion compares the application's version with the minimum stored under its name in
// tVersiones, major part first, then minor, then revision, and passes the stored minimum back
// through minima.
void compruebaVersiones(aConexion& c)
{
    // Dropped so the first check finds no row.
    c.eliminaTabla(QStringLiteral("tVersiones"));
    // Starts non-empty so the test sees the call clear it.
    QString minima = QStringLiteral("x");
    aConexion::DescripcionAplicacion app{QStringLiteral("O'Gestión"), 3, 2, 9};
    EXPECT_TRUE(c.verificaVersion(app, minima));  // no row: this one is stored
    EXPECT_EQ(minima, QString());
    EXPECT_TRUE(c.verificaVersion(app, minima));
    // Equal versions pass, and minima now holds the stored 3.2.9.
    EXPECT_EQ(minima, QStringLiteral("3.2.9"));
    c.executeNR(QStringLiteral("UPDATE tVersiones SET revision=10"));
    // Stored 3.2.10 against 3.2.9: revision 10 is above 9, so false.
    EXPECT_FALSE(c.verificaVersion(app, minima));
    EXPECT_EQ(minima, QStringLiteral("3.2.10"));
    // 3.3.0 passes on the minor part; 2.9.99 fails on the major part however high the rest.
    EXPECT_TRUE(c.verificaVersion({QStringLiteral("O'Gestión"), 3, 3, 0}, minima));
    EXPECT_FALSE(c.verificaVersion({QStringLiteral("O'Gestión"), 2, 9, 99}, minima));
    // With a NULL minor part the stored row holds no full minimum: even 1.0.0 passes and minima is
    // empty.
    c.executeNR(QStringLiteral("UPDATE tVersiones SET versionMenor=NULL"));
    EXPECT_TRUE(c.verificaVersion({QStringLiteral("O'Gestión"), 1, 0, 0}, minima));
    EXPECT_EQ(minima, QString());
    // An empty name passes and stores no row: the count stays at 1.
    EXPECT_TRUE(c.verificaVersion({QString(), 1, 0, 0}, minima));
    EXPECT_EQ(c.nRegistros(QStringLiteral("tVersiones"), QString()), 1);
    c.eliminaTabla(QStringLiteral("tVersiones"));
}

void compruebaRoles(aConexion& c)
{
    creaTablasDeRoles(c);
    // creaRol gives the existing code for a name already there.
    const int32_t ventas = c.creaRol(QStringLiteral("ventas"));
    EXPECT_EQ(c.creaRol(QStringLiteral("ventas")), ventas);
    // Comma lists give each role to each profile: 2 roles by 2 profiles is 4 rows, and the second
    // pass adds none.
    for (int vez = 0; vez < 2; ++vez)
        c.añadeRol(QStringLiteral("ventas,O'Rol"), QStringLiteral("admin,almacén"));
    // O'Rol has a code by now, distinct from that of ventas.
    const int32_t oRol = c.creaRol(QStringLiteral("O'Rol"));
    EXPECT_NE(oRol, ventas);
    EXPECT_EQ(c.nRegistros(QStringLiteral("tPerfilesRoles"), QString()), 4);
    // caja, profile 2, was in neither list.
    EXPECT_EQ(c.nRegistros(QStringLiteral("tPerfilesRoles"), QStringLiteral(" WHERE codPerfil=2")), 0);
    c.añadeRol(QStringLiteral("ventas"), QString());  // every profile
    // ventas now on all three profiles.
    EXPECT_EQ(c.nRegistros(QStringLiteral("tPerfilesRoles"), QStringLiteral(" WHERE codRol=%1").arg(ventas)), 3);
    // O'Rol stays only on admin.
    c.quitaRol(QStringLiteral("O'Rol"), QStringLiteral("almacén"));
    EXPECT_EQ(c.nRegistros(QStringLiteral("tPerfilesRoles"), QStringLiteral(" WHERE codRol=%1").arg(oRol)), 1);
    // An empty profile list removes the role from every profile.
    c.quitaRol(QStringLiteral("ventas"), QString());
    EXPECT_EQ(c.nRegistros(QStringLiteral("tPerfilesRoles"), QStringLiteral(" WHERE codRol=%1").arg(ventas)), 0);

    for (int vez = 0; vez < 2; ++vez)
        c.añadeRolAgentes(QStringLiteral("ventas"), QStringLiteral("10, 12,99"));
    EXPECT_EQ(c.nRegistros(QStringLiteral("tRolPermisoAgente"), QString()), 2);
    // A list that is not plain numbers is refused with an error.
    EXPECT_THROW(c.añadeRolAgentes(QStringLiteral("ventas"), QStringLiteral("10) OR (1=1")), plataforma::Error);
    // The message of the empty-list call below is collected by the scripted interaction and
    // checked instead of being shown.
    plataforma::InteraccionGuionadaTemporal guion;
    c.añadeRolAgentes(QStringLiteral("ventas"), QString());
    EXPECT_EQ(guion->mensajes(), std::vector<QString>({QStringLiteral("No se seleccionaron agentes para añadir el rol.")}));
}

// auditaTabla takes the record's values before the edit; finAuditaTabla, after Update, writes one
// tAuditoriaCampos row per changed field, with the key fields joined by ':' into clave and
// codAgente from the parameter list.
void compruebaAuditoria(aConexion& c)
{
    c.eliminaTabla(QStringLiteral("tPolArticulos"));
    c.creaTablaRapida(QStringLiteral("tPolArticulos"), QStringLiteral("cod"),
                      QStringLiteral("serie T 5,nombre T 40 N,precio D N,nota T 40 N"));
    c.executeNR(QStringLiteral("INSERT INTO tPolArticulos VALUES (12,'A','tornillo',1.5,NULL)"));
    // 7 is the agent written into each audit row.
    cListaParametros::instancia().valor(QStringLiteral("codAgente"), Variant(7));
    auto abre = [&c] {
        auto r = std::make_shared<ado::Recordset>();
        r->Open(QStringLiteral("SELECT * FROM tPolArticulos WHERE cod=12"), c.con(), ado::adOpenStatic, ado::adLockOptimistic);
        return r;
    };
    auto r = abre();
    c.auditaTabla(QStringLiteral("tPolArticulos"), *r);
    r->Fields().Item(QStringLiteral("nombre")).setValue(Variant("O'Neil"));
    r->Fields().Item(QStringLiteral("precio")).setValue(Variant(2.0));
    r->Fields().Item(QStringLiteral("nota")).setValue(Variant("no se audita"));
    r->Update();
    // nota is named as not audited, so only nombre and precio give rows, 2 in all; the key
    // cod,serie gives clave 12:A.
    c.finAuditaTabla(QStringLiteral("tPolArticulos"), QStringLiteral("cod,serie"), *r, QStringLiteral("nota"));
    EXPECT_EQ(c.nRegistros(QStringLiteral("tAuditoriaCampos"), QString()), 2);
    EXPECT_EQ(c.nRegistros(QStringLiteral("tAuditoriaCampos"),
                           QStringLiteral(" WHERE tabla='tPolArticulos' AND clave='12:A' AND campo='nombre' AND "
                                          "valorAnterior='tornillo' AND valorActual='O''Neil' AND codAgente=7")),
              1);
    EXPECT_EQ(c.nRegistros(QStringLiteral("tAuditoriaCampos"), QStringLiteral(" WHERE campo='nota'")), 0);

    // Nothing edited, or another table named: nothing written.
    r = abre();
    c.auditaTabla(QStringLiteral("tPolArticulos"), *r);
    c.finAuditaTabla(QStringLiteral("tPolArticulos"), QStringLiteral("cod"), *r);
    c.auditaTabla(QStringLiteral("tPolArticulos"), *r);
    r->Fields().Item(QStringLiteral("nombre")).setValue(Variant("otro"));
    // A name differing only in case counts as another table, so nothing is written; the edit was
    // not saved either.
    c.finAuditaTabla(QStringLiteral("tpolarticulos"), QStringLiteral("cod"), *r);
    EXPECT_EQ(c.nRegistros(QStringLiteral("tAuditoriaCampos"), QString()), 2);
    // Drops the pending edit.
    r->CancelUpdate();
}

void compruebaCopias(aConexion& c)
{
    c.eliminaTabla(QStringLiteral("tPolOrigen"));
    c.eliminaTabla(QStringLiteral("tPolCopia"));
    c.eliminaTabla(QStringLiteral("tPolSel"));
    // Both tables identical, so rows copy column for column.
    for (const char* t : {"tPolOrigen", "tPolCopia"}) {
        c.nuevaTabla(QString::fromUtf8(t), true);
        c.nuevoCampo(QStringLiteral("cod"), 0, 0, false, true);
        c.nuevoCampo(QStringLiteral("nombre"), 7, 40, true, false);
        c.nuevoCampo(QStringLiteral("alta"), 10, 0, true, false);
        c.nuevoCampo(QStringLiteral("foto"), 11, 0, true, false);
        c.creaTabla();
    }
    auto o = std::make_shared<ado::Recordset>();
    // cod=-1 matches no row, giving an empty recordset to add to.
    o->Open(QStringLiteral("SELECT * FROM tPolOrigen WHERE cod=-1"), c.con(), ado::adOpenStatic, ado::adLockOptimistic);
    o->AddNew();
    o->Fields().Item(QStringLiteral("cod")).setValue(Variant(1));
    o->Fields().Item(QStringLiteral("nombre")).setValue(Variant("O'Neil, Juan"));
    o->Fields().Item(QStringLiteral("alta")).setValue(Variant::nulo());
    // Bytes 01 02 FF, which the INSERT below writes as the base64 text AQL/.
    o->Fields().Item(QStringLiteral("foto")).setValue(Variant(QByteArray("\x01\x02\xff", 3)));
    o->Update();
    auto r = std::make_shared<ado::Recordset>();
    r->Open(QStringLiteral("SELECT * FROM tPolOrigen"), c.con(), ado::adOpenStatic, ado::adLockReadOnly);
    const QString insert = c.sqlInsertInto(QStringLiteral("tPolCopia"), *r).aTexto();
    // Text quotes are doubled, a null becomes null and the bytes become base64 text, all in column
    // order.
    EXPECT_EQ(insert, QStringLiteral("INSERT INTO tPolCopia (cod,nombre,alta,foto) VALUES (1,'O''Neil, Juan',null,'AQL/')"));
    c.executeNR(insert);
    EXPECT_EQ(c.contenido(QStringLiteral("nombre"), QStringLiteral("SELECT nombre FROM tPolCopia")).aTexto(),
              QStringLiteral("O'Neil, Juan"));

    // A date is written to the minute, in a form the engine reads back.
    c.executeNR(QStringLiteral("UPDATE tPolOrigen SET alta=") + c.fechaHora(Variant(QDateTime(QDate(2024, 2, 29), QTime(13, 45, 30)))));
    r = std::make_shared<ado::Recordset>();
    r->Open(QStringLiteral("SELECT cod, alta FROM tPolOrigen"), c.con(), ado::adOpenStatic, ado::adLockReadOnly);
    c.executeNR(QStringLiteral("DELETE FROM tPolCopia"));
    c.executeNR(c.sqlInsertInto(QStringLiteral("tPolCopia"), *r).aTexto());
    EXPECT_EQ(c.contenido(QStringLiteral("alta"), QStringLiteral("SELECT alta FROM tPolCopia")).aFecha(),
              QDateTime(QDate(2024, 2, 29), QTime(13, 45), Qt::UTC));

    c.executeNR(QStringLiteral("DELETE FROM tPolCopia"));
    // Copies origin's rows by its key cod; the bytes arrive unchanged.
    c.insertaRegistrosTabla(QStringLiteral("tPolOrigen"), QStringLiteral("tPolCopia"), QStringLiteral("cod"));
    EXPECT_EQ(c.contenido(QStringLiteral("foto"), QStringLiteral("SELECT foto FROM tPolCopia")).aBytes(),
              QByteArray("\x01\x02\xff", 3));

    // Creates tPolSel from the chosen columns of the rows matched.
    c.selectInto(QStringLiteral("tPolSel"), QStringLiteral("cod, nombre"), QStringLiteral("tPolOrigen"),
                 QStringLiteral("WHERE cod=1"), false);
    EXPECT_EQ(c.nRegistros(QStringLiteral("tPolSel"), QString()), 1);

    auto d = std::make_shared<ado::Recordset>();
    d->Open(QStringLiteral("SELECT * FROM tPolCopia WHERE cod=-1"), c.con(), ado::adOpenStatic, ado::adLockOptimistic);
    r = std::make_shared<ado::Recordset>();
    r->Open(QStringLiteral("SELECT * FROM tPolOrigen"), c.con(), ado::adOpenStatic, ado::adLockReadOnly);
    d->AddNew();
    // Copies the current origin record into the new one; cod is then set to 2 so the key differs
    // from the copied 1.
    c.duplicaRegistro(*d, *r);
    d->Fields().Item(QStringLiteral("cod")).setValue(Variant(2));
    d->Update();
    // Two rows: the one copied by insertaRegistrosTabla and this duplicate.
    EXPECT_EQ(c.nRegistros(QStringLiteral("tPolCopia"), QStringLiteral(" WHERE nombre='O''Neil, Juan'")), 2);
    for (const char* t : {"tPolOrigen", "tPolCopia", "tPolSel"})
        c.eliminaTabla(QString::fromUtf8(t));
}

}  // namespace

// The helpers share one connection and run in this order; compruebaAuditoria needs the
// tAuditoriaCampos that compruebaRoles creates.
TEST(AConexionPoliticaSqlite, SecuenciasVersionesRolesAuditoriasYCopias)
{
    QTemporaryDir dir;
    aConexion c;
    ajustaSqlite(c, dir);
    c.conecta(true);
    ASSERT_TRUE(c.conexionAbierta());
    // tSecuencias as the builder made it: two text keys and the code.
    ASSERT_EQ(c.nCampos(QStringLiteral("tSecuencias")).aEntero32(), 3);
    // Name and key flag (value 5) per column, plus nullable (value 4) for codigo: tabla and
    // campoCod are key, codigo is neither key nor nullable.
    EXPECT_EQ(c.parametroCampo(1, 0) + c.parametroCampo(1, 5) + c.parametroCampo(2, 0) + c.parametroCampo(2, 5) +
                  c.parametroCampo(3, 0) + c.parametroCampo(3, 5) + c.parametroCampo(3, 4),
              QStringLiteral("tablaScampoCodScodigoNN"));
    compruebaSecuencias(c);
    compruebaVersiones(c);
    compruebaRoles(c);
    compruebaAuditoria(c);
    compruebaCopias(c);
}

TEST(AConexionPoliticaMariaDB, SecuenciasVersionesRolesAuditoriasYCopias)
{
    aConexion c;
    EXIGE_MARIADB(c);
    c.conecta(true);
    ASSERT_TRUE(c.conexionAbierta()) << c.mensajeErrorConexion().toStdString();
    // The database-side routine: moves the row's code on and returns it.
    c.executeNR(QStringLiteral("DROP FUNCTION IF EXISTS secuencia"));
    // Dropped just before, so this CREATE succeeds on a server kept between runs.
    c.executeNR(QStringLiteral(
        "CREATE FUNCTION secuencia(t VARCHAR(50), c VARCHAR(50)) RETURNS INT MODIFIES SQL DATA "
        "BEGIN UPDATE tSecuencias SET codigo=codigo+1 WHERE tabla=t AND campoCod=c; "
        "RETURN (SELECT codigo FROM tSecuencias WHERE tabla=t AND campoCod=c); END"));
    compruebaSecuencias(c);
    compruebaVersiones(c);
    compruebaRoles(c);
    compruebaAuditoria(c);
    compruebaCopias(c);
}

// Runs on SQLite with the type switched to 1 after connecting, so the statements are written for
// SQL Server and sent to SQLite; the IF NOT EXISTS ones fail there, hence the expected errors,
// while willExecute records each text as it is sent.
TEST(AConexionPoliticaSqlServer, RolesConIfNotExists)
{
    QTemporaryDir dir;
    aConexion c;
    ajustaSqlite(c, dir);
    c.conecta(true);
    ASSERT_TRUE(c.conexionAbierta());
    creaTablasDeRoles(c);
    // ventas gets code 5, the codRol in the expected statements; caja is profile 2.
    c.executeNR(QStringLiteral("INSERT INTO tRoles VALUES (5,'ventas')"));
    c.desactivaDepurador(true);
    QStringList textos;
    QObject::connect(&c.con(), &ado::Connection::willExecute, &c,
                     [&textos](const QString& s, int, int, int) { textos.append(s); });
    c.tipoConexion(1);
    EXPECT_THROW(c.añadeRol(QStringLiteral("ventas"), QStringLiteral("caja")), plataforma::Error);
    EXPECT_THROW(c.añadeRolAgentes(QStringLiteral("ventas"), QStringLiteral("11")), plataforma::Error);
    // Type 4 writes the removal as one DELETE with subqueries, names quoted with doubled quotes;
    // it runs on SQLite, so no error is expected.
    c.tipoConexion(4);
    c.quitaRol(QStringLiteral("O'Rol"), QStringLiteral("caja,O'P"));
    // Each añadeRol and añadeRolAgentes call looks up the role, then the profiles or agents, then
    // sends the guarded insert; names are quoted, agent codes are not.
    EXPECT_EQ(textos,
              QStringList({QStringLiteral("SELECT codRol FROM tRoles WHERE rol='ventas'"),
                           QStringLiteral("SELECT codPerfil FROM tPerfiles WHERE perfil IN ('caja')"),
                           QStringLiteral("IF NOT EXISTS (SELECT codPerfil FROM tPerfilesRoles WHERE codPerfil=2 AND codRol=5) "
                                          "BEGIN INSERT INTO tPerfilesRoles (codPerfil,codRol)  VALUES (2,5) END"),
                           QStringLiteral("SELECT codRol FROM tRoles WHERE rol='ventas'"),
                           QStringLiteral("SELECT codAgente FROM tAgentes WHERE codagente IN (11)"),
                           QStringLiteral("IF NOT EXISTS (SELECT codRol FROM tRolPermisoAgente WHERE codAgente=11 AND codRol=5) "
                                          "BEGIN INSERT INTO tRolPermisoAgente (codAgente,codRol)  VALUES (11,5) END"),
                           QStringLiteral("DELETE FROM tPerfilesRoles WHERE codRol=(SELECT codRol FROM tRoles WHERE rol ='O''Rol')  "
                                          "AND codPerfil IN (SELECT codPerfil FROM tPerfiles WHERE perfil IN ('caja','O''P'))")}));
}
