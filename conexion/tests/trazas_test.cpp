// The traces an administrator switches on with QT_LOGGING_RULES: silent by
// default, and never a password when on.

#include <conexion/aConexion.h>

#include <gtest/gtest.h>

#include <QLoggingCategory>

namespace {

QStringList* mensajes = nullptr;

void guarda(QtMsgType, const QMessageLogContext& contexto, const QString& texto)
{
    if (mensajes)
        mensajes->append(QString::fromLatin1(contexto.category) + QStringLiteral(": ") + texto);
}

// What the data layer and the connection class trace while a MySQL
// connection with a password fails to open (nothing listens on port 1).
QStringList trazasDeUnaConexionFallida(const QString& reglas)
{
    QStringList vistos;
    mensajes = &vistos;
    const QtMessageHandler anterior = qInstallMessageHandler(guarda);
    QLoggingCategory::setFilterRules(reglas);
    aConexion c;
    c.tipoConexion(2);
    c.servidor(QStringLiteral("127.0.0.1"));
    c.puerto(1);
    c.baseDatos(QStringLiteral("gestion"));
    c.login(QStringLiteral("usuario"));
    c.Password(QStringLiteral("ClaveSecreta9"));
    c.conecta(true);
    EXPECT_FALSE(c.conexionAbierta());
    QLoggingCategory::setFilterRules(QString());
    qInstallMessageHandler(anterior);
    mensajes = nullptr;
    return vistos.filter(QStringLiteral("vox9."));
}

TEST(Trazas, ApagadasPorDefecto)
{
    EXPECT_EQ(trazasDeUnaConexionFallida(QString()), QStringList());
}

TEST(Trazas, EncendidasNoMuestranLaPassword)
{
    const QString trazas = trazasDeUnaConexionFallida(QStringLiteral("vox9.*.debug=true")).join(QLatin1Char('\n'));
    EXPECT_TRUE(trazas.contains(QStringLiteral("vox9.conexion: Conecta: MySQL servidor 127.0.0.1 base gestion puerto 1")))
        << trazas.toStdString();
    EXPECT_TRUE(trazas.contains(QStringLiteral("vox9.ado: Abre ODBC"))) << trazas.toStdString();
    EXPECT_TRUE(trazas.contains(QStringLiteral("pwd=***"), Qt::CaseInsensitive)) << trazas.toStdString();
    EXPECT_TRUE(trazas.contains(QStringLiteral("vox9.conexion: No se pudo conectar:"))) << trazas.toStdString();
    EXPECT_FALSE(trazas.contains(QStringLiteral("ClaveSecreta9"))) << trazas.toStdString();
}

}  // namespace
