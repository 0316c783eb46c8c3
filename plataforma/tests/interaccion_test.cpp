/*
 * Tests the interaction layer reached through interaccion(). InteraccionGuionadaTemporal swaps in
 * a scripted one for its own scope, which answers from a queue and logs each call, and puts the
 * previous one back when destroyed. The last test runs SIN_PANTALLA_EXE with the display variables
 * removed. It checks that the program ends up on the offscreen platform, answers No by itself and
 * writes its texts to stderr.
 */
#include <plataforma/interaccion.h>

#include <gtest/gtest.h>

#include <QProcess>
#include <QProcessEnvironment>

using namespace plataforma;

TEST(Interaccion, GuionadaRegistraYRespondeEnOrden)
{
    InteraccionGuionadaTemporal guion;
    guion->respondeSi();
    guion->respondeOpcion(QStringLiteral("Dos"));

    interaccion().mensaje(QStringLiteral("T"), QStringLiteral("hola"), Icono::Exclamacion, 3);
    EXPECT_TRUE(interaccion().pregunta(QStringLiteral("T"), QStringLiteral("¿Sí?")));
    EXPECT_EQ(interaccion().eligeOpcion(QStringLiteral("T"), QStringLiteral("elige"),
                                        {QStringLiteral("Uno"), QStringLiteral("Dos")}),
              QStringLiteral("Dos"));
    // Nothing queued any more: a question answers No.
    EXPECT_FALSE(interaccion().pregunta(QStringLiteral("T"), QStringLiteral("¿Otra?")));

    const auto& r = guion->registros();
    // Four entries in call order: the message, the first question, the choice, and the question
    // asked after the queue ran dry.
    ASSERT_EQ(r.size(), 4u);
    EXPECT_EQ(r[0].clase, InteraccionGuionada::Clase::Mensaje);
    EXPECT_EQ(r[0].icono, Icono::Exclamacion);
    EXPECT_EQ(r[0].segundos, 3);
    EXPECT_EQ(r[1].respuesta, QStringLiteral("Si"));
    EXPECT_EQ(r[3].respuesta, QStringLiteral("No"));
    EXPECT_EQ(guion->mensajes(), std::vector<QString>{QStringLiteral("hola")});
}

TEST(Interaccion, LaGuionadaTemporalDevuelveLaAnterior)
{
    Interaccion* antes = &interaccion();
    {
        InteraccionGuionadaTemporal guion;
        EXPECT_NE(&interaccion(), antes);
    }
    EXPECT_EQ(&interaccion(), antes);
}

TEST(Interaccion, ProgramaSinPantallaEscribeEnStderr)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("DISPLAY"));
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    env.remove(QStringLiteral("QT_QPA_PLATFORM"));
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(SIN_PANTALLA_EXE), {});
    ASSERT_TRUE(p.waitForFinished(30000));
    EXPECT_EQ(p.exitCode(), 0);
    const QString salida = QString::fromLocal8Bit(p.readAllStandardOutput());
    const QString errores = QString::fromLocal8Bit(p.readAllStandardError());
    EXPECT_TRUE(salida.contains(QStringLiteral("plataforma=offscreen ventanas=0 respuesta=0"))) << salida.toStdString();
    // The expected stderr holds the title, then the message, whose CR LF from the program appears
    // as a single LF.
    EXPECT_TRUE(errores.contains(QStringLiteral("sinpantalla v1.2.3: Copia terminada\ncon éxito")))
        << errores.toStdString();
    EXPECT_TRUE(errores.contains(QStringLiteral("¿Seguir? [respuesta automática: No]")));
}
