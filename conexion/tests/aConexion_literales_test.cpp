// Text from outside inside quotes. The values an attacker would try go
// through every member that writes a caller's text into a statement, on
// SQLite and on MariaDB with and without the server's global
// NO_BACKSLASH_ESCAPES: each value must come back intact and each statement
// run as one (the table "t" that one value tries to drop is still there, and
// no member finds or changes a row the value does not name).

#include "pruebaConexion.h"
#include "servidorPropio.h"

#include <conexion/cListaParametros.h>
#include <plataforma/error.h>

using plataforma::Variant;

namespace {

const QStringList kValores = {
    QStringLiteral("x\\' OR 1=1 -- "), QStringLiteral("fin\\"), QStringLiteral("a';DROP TABLE t;--"),
    QStringLiteral("/* */"),           QStringLiteral("#"),     QStringLiteral("--"),
};

// One text value, read by a statement that holds no text of the caller's.
QString lee(aConexion& c, const QString& sql)
{
    return c.valorCampo(QStringLiteral("v"), sql).aTextoONulo();
}

void preparaTablas(aConexion& c)
{
    for (const char* t : {"t", "tLit", "tLitCopia", "tLitDefecto", "tErrores", "tRoles", "tPerfiles",
                          "tPerfilesRoles", "tVersiones", "tReferenciasExternas", "tAuditoriaCampos"})
        c.eliminaTabla(QString::fromUtf8(t));
    c.creaTablaRapida(QStringLiteral("t"), QStringLiteral("cod"), QString());
    c.executeNR(QStringLiteral("INSERT INTO t VALUES (1)"));
    c.creaTablaRapida(QStringLiteral("tLit"), QStringLiteral("cod"), QStringLiteral("des T 100 N"));
    c.creaTablaRapida(QStringLiteral("tLitCopia"), QStringLiteral("cod"), QStringLiteral("des T 100 N"));
    c.executeNR(QStringLiteral(
        "CREATE TABLE tErrores (fecha datetime, codConexion int, error varchar(250), query text, historial text)"));
    c.creaTablaRapida(QStringLiteral("tRoles"), QStringLiteral("codRol"), QStringLiteral("rol T 100"));
    c.creaTablaRapida(QStringLiteral("tPerfiles"), QStringLiteral("codPerfil"), QStringLiteral("perfil T 100"));
    c.creaTablaRapida(QStringLiteral("tPerfilesRoles"), QStringLiteral("codPerfil,codRol"), QString());
    for (qsizetype i = 0; i < kValores.size(); ++i)
        c.executeNR(QStringLiteral("INSERT INTO tPerfiles VALUES (%1,").arg(i + 1) + c.literal(kValores.at(i)) +
                    QLatin1Char(')'));
    c.creaTablaRapida(QStringLiteral("tReferenciasExternas"), QString(),
                      QStringLiteral("tablaOrigen T 100,camposOrigen T 100,tablaDestino T 100,camposDestino T 100"));
    c.creaTablaRapida(QStringLiteral("tAuditoriaCampos"), QString(),
                      QStringLiteral("tabla T 50,clave T 50,campo T 50,valorAnterior T 100 N,valorActual T 100 N,"
                                     "codAgente L N"));
    // Another program's minimum: a version check that reached this row
    // would answer false.
    QString minima;
    c.verificaVersion({QStringLiteral("x"), 99, 0, 0}, minima);
    cListaParametros::instancia().valor(QStringLiteral("codAgente"), Variant(7));
}

void compruebaValores(aConexion& c)
{
    preparaTablas(c);
    for (qsizetype i = 0; i < kValores.size(); ++i) {
        const QString& v = kValores.at(i);
        SCOPED_TRACE(v.toStdString());

        // Names nothing has.
        EXPECT_FALSE(c.existeTabla(v));
        EXPECT_FALSE(c.existeCampo(QStringLiteral("tLit"), v));
        EXPECT_FALSE(c.existeIndice(QStringLiteral("tLit"), v));

        // A new element, found again by its text.
        const Variant cod = c.nuevoElemento(QStringLiteral("tLit"), QStringLiteral("cod"), QStringLiteral("des"), v);
        ASSERT_FALSE(cod.esNull());
        const QString fila = QStringLiteral(" FROM tLit WHERE cod=") + cod.aTexto();
        EXPECT_EQ(c.nuevoElemento(QStringLiteral("tLit"), QStringLiteral("cod"), QStringLiteral("des"), v), cod);
        EXPECT_EQ(lee(c, QStringLiteral("SELECT des AS v") + fila), v);
        EXPECT_EQ(c.codRef(QStringLiteral("tLit"), QStringLiteral("des"), QStringLiteral("cod"), Variant(v)),
                  cod.aEntero32());

        // A role of its own, granted to the profile of the same name only,
        // and withdrawn from it.
        const int32_t rol = c.creaRol(v);
        EXPECT_EQ(c.creaRol(v), rol);
        EXPECT_EQ(lee(c, QStringLiteral("SELECT rol AS v FROM tRoles WHERE codRol=%1").arg(rol)), v);
        const QString suyo = QStringLiteral(" WHERE codRol=%1").arg(rol);
        c.añadeRol(v, v);
        EXPECT_EQ(c.nRegistros(QStringLiteral("tPerfilesRoles"), suyo), 1);
        EXPECT_EQ(c.nRegistros(QStringLiteral("tPerfilesRoles"), suyo + QStringLiteral(" AND codPerfil=%1").arg(i + 1)), 1);
        c.quitaRol(v, v);
        EXPECT_EQ(c.nRegistros(QStringLiteral("tPerfilesRoles"), QString()), 0);

        // Its own version row, compared with itself only.
        QString minima = QStringLiteral("?");
        EXPECT_TRUE(c.verificaVersion({v, 1, 0, 0}, minima));
        EXPECT_EQ(minima, QString());
        EXPECT_FALSE(c.verificaVersion({v, 0, 9, 9}, minima));
        EXPECT_EQ(minima, QStringLiteral("1.0.0"));

        // A failed statement's error row keeps the statement as it was sent,
        // and marcaError keeps its texts (trimmed, as aplana does).
        c.codConexion(static_cast<int32_t>(100 + i));
        const QString fallida = QStringLiteral("SELECT * FROM tNoHay WHERE a=") + c.literal(v);
        EXPECT_THROW(c.executeNR(fallida), plataforma::Error);
        const QString suyas = QStringLiteral(" FROM tErrores WHERE codConexion=%1").arg(100 + i);
        EXPECT_EQ(lee(c, QStringLiteral("SELECT query AS v") + suyas), fallida);
        c.codConexion(static_cast<int32_t>(200 + i));
        c.marcaError(v, v, v);
        const QString marcadas = QStringLiteral(" FROM tErrores WHERE codConexion=%1").arg(200 + i);
        for (const char* columna : {"error", "query", "historial"})
            EXPECT_EQ(lee(c, QStringLiteral("SELECT %1 AS v").arg(QLatin1String(columna)) + marcadas), v.trimmed());

        // A cross reference stored once, trimmed.
        for (int vez = 0; vez < 2; ++vez)
            c.añadeReferenciaExterna(v, v, v, v);
        EXPECT_EQ(c.nRegistros(QStringLiteral("tReferenciasExternas"), QString()), i + 1);
        int iguales = 0;
        for (auto ref = c.con().Execute(QStringLiteral("SELECT * FROM tReferenciasExternas")); !ref->Eof();
             ref->MoveNext()) {
            QStringList valores;
            for (int k = 0; k < 4; ++k)
                valores << ref->Fields().Item(k).Value().aTextoONulo();
            iguales += valores == QStringList(4, v.trimmed());
        }
        EXPECT_EQ(iguales, 1);

        // The audit of an edit: both texts as they were.
        auto r = std::make_shared<ado::Recordset>();
        r->Open(QStringLiteral("SELECT *") + fila, c.con(), ado::adOpenStatic, ado::adLockOptimistic);
        c.auditaTabla(QStringLiteral("tLit"), *r);
        r->Fields().Item(QStringLiteral("des")).setValue(Variant(v + QLatin1Char('!')));
        r->Update();
        c.finAuditaTabla(QStringLiteral("tLit"), QStringLiteral("cod"), *r);
        const QString auditada = QStringLiteral(" FROM tAuditoriaCampos WHERE clave=") + c.literal(cod.aTexto());
        EXPECT_EQ(lee(c, QStringLiteral("SELECT valorAnterior AS v") + auditada), v);
        EXPECT_EQ(lee(c, QStringLiteral("SELECT valorActual AS v") + auditada), v + QLatin1Char('!'));

        // The record copied by the INSERT sqlInsertInto writes.
        c.executeNR(c.sqlInsertInto(QStringLiteral("tLitCopia"), *r).aTexto());
        EXPECT_EQ(lee(c, QStringLiteral("SELECT des AS v FROM tLitCopia WHERE cod=") + cod.aTexto()),
                  v + QLatin1Char('!'));
        r->Close();

        // A text default, in a new table and in a column added later.
        c.nuevaTabla(QStringLiteral("tLitDefecto"), true);
        c.nuevoCampo(QStringLiteral("cod"), 0, 0, false, true);
        c.nuevoCampo(QStringLiteral("d"), 7, 100, true, false, Variant(v));
        c.creaTabla();
        c.añadeCamposTabla(QStringLiteral("tLitDefecto"), true);
        c.nuevoCampo(QStringLiteral("e"), 7, 100, true, false, Variant(v));
        EXPECT_TRUE(c.modificaTabla());
        c.executeNR(QStringLiteral("INSERT INTO tLitDefecto (cod) VALUES (1)"));
        EXPECT_EQ(lee(c, QStringLiteral("SELECT d AS v FROM tLitDefecto")), v);
        EXPECT_EQ(lee(c, QStringLiteral("SELECT e AS v FROM tLitDefecto")), v);
    }
    // Every statement ran as one: the table the value tried to drop is
    // there, and each member wrote one row per value.
    EXPECT_TRUE(c.existeTabla(QStringLiteral("t")));
    EXPECT_EQ(c.nRegistros(QStringLiteral("t"), QString()), 1);
    for (const char* t : {"tLit", "tLitCopia", "tRoles", "tReferenciasExternas", "tAuditoriaCampos"})
        EXPECT_EQ(c.nRegistros(QString::fromUtf8(t), QString()), kValores.size()) << t;
    EXPECT_EQ(c.nRegistros(QStringLiteral("tVersiones"), QString()), kValores.size() + 1);
    EXPECT_EQ(c.nRegistros(QStringLiteral("tErrores"), QString()), 2 * kValores.size());
}

QString modoSesion(aConexion& c)
{
    return c.contenido(QStringLiteral("m"), QStringLiteral("SELECT @@SESSION.sql_mode AS m")).aTextoONulo();
}

}  // namespace

TEST(LiteralesSqlite, ValoresHostilesLeidosIntactos)
{
    QTemporaryDir dir;
    aConexion c;
    ajustaSqlite(c, dir);
    c.conecta(true);
    ASSERT_TRUE(c.conexionAbierta()) << c.mensajeErrorConexion().toStdString();
    compruebaValores(c);
}

// The server's global mode is changed: a server of the test's own.
TEST(LiteralesMariaDB, ValoresHostilesConYSinNoBackslashEscapesGlobal)
{
    prueba::ServidorPropio srv;
    EXIGE_SERVIDOR_PROPIO(srv);
    auto ajusta = [&srv](aConexion& c) {
        c.tipoConexion(2);
        c.servidor(srv.servidor());
        c.puerto(static_cast<int16_t>(srv.puerto()));
        c.baseDatos(srv.base());
        c.login(srv.usuario());
        c.Password(srv.clave());
    };
    for (const bool global : {false, true}) {
        SCOPED_TRACE(global ? "NO_BACKSLASH_ESCAPES global" : "modo global por defecto");
        aConexion c;
        ajusta(c);
        c.conecta(true);
        ASSERT_TRUE(c.conexionAbierta()) << c.mensajeErrorConexion().toStdString();
        if (global) {
            c.executeNR(QStringLiteral(
                "SET GLOBAL sql_mode=CONCAT_WS(',',NULLIF(@@GLOBAL.sql_mode,''),'NO_BACKSLASH_ESCAPES')"));
            c.conecta(true);
            ASSERT_TRUE(c.conexionAbierta()) << c.mensajeErrorConexion().toStdString();
        }
        EXPECT_EQ(c.contenido(QStringLiteral("m"), QStringLiteral("SELECT @@GLOBAL.sql_mode AS m"))
                      .aTextoONulo()
                      .contains(QLatin1String("NO_BACKSLASH_ESCAPES")),
                  global);
        // The session has it on every open, also after a reconnection.
        EXPECT_TRUE(modoSesion(c).contains(QLatin1String("NO_BACKSLASH_ESCAPES")));
        compruebaValores(c);
        ASSERT_TRUE(c.reconecta(true));
        EXPECT_TRUE(modoSesion(c).contains(QLatin1String("NO_BACKSLASH_ESCAPES")));
        EXPECT_TRUE(modoSesion(c).contains(QLatin1String("STRICT_TRANS_TABLES")));  // what the server had stays
    }
}
