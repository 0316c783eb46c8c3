// The program's message windows on the offscreen platform: the progress
// estimate and its refused close, the message window's growth, timer and
// answers, and the system-message panel.
#include "comun/fMensaje.h"
#include "comun/fMensajeSystem.h"
#include "comun/fProgreso.h"
#include "comun/twips.h"

#include <plataforma/error.h>

#include <gtest/gtest.h>

#include "dialogoPrueba.h"

#include <QApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QFrame>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>

using comun::px;

namespace {

// Option buttons all share the object name bOpcion, so they are told apart by their text. Hidden
// ones are skipped, so buttons left from an earlier question on the same window never match.
// Returns nullptr when no visible button has exactly that text.
QPushButton* botonOpcion(QWidget* w, const QString& texto)
{
    for (QPushButton* b : w->findChildren<QPushButton*>(QStringLiteral("bOpcion")))
        if (b->isVisible() && b->text() == texto)
            return b;
    return nullptr;
}

// ---------------------------------------------------------------- fProgreso

// A progress window whose clock the test moves by hand.
class ProgresoTest : public ::testing::Test {
protected:
    // Replaces the window's clock with one that returns the fixture's `ahora`, so each test
    // decides how much time the estimates see.
    void SetUp() override
    {
        // The lambda reads `ahora` on every call rather than copying it, so a later `pasan` shows
        // up on the next reading.
        f.reloj = [this] { return ahora; };
    }
    // Moves the fixture clock forward by whole seconds.
    void pasan(int segundos) { ahora = ahora.addSecs(segundos); }

    QDateTime ahora{QDate(2024, 3, 15), QTime(10, 0, 0)};
    fProgreso f;
};

// Each case starts a fresh window on a clock of its own, moves that clock forward, and only then
// counts the items done. The estimate therefore sees every item finished at the same instant,
// after `segundos` have passed.
TEST_F(ProgresoTest, EstimacionDelTiempoRestante)
{
    struct Caso {
        const char* nombre;
        int32_t maximo;
        int hechos;
        int segundos;
        QString esperado;
    };
    // Worked rows: 5 of 10 items in 10 s is 2 s per item, so 5 left is 10 s. With 5 of 10 in 5 s,
    // the 5 s left shows nothing, while 6 s left is shown. 1 of 3 in 10 s leaves 20 s. 1 of 4 in
    // 40 s leaves 120 s, shown as "2 min. ". 4000 s is 66 whole minutes, shown as hours and
    // minutes without seconds. With maximum 0, the 75 s already elapsed are shown instead, as 1
    // minute.
    const Caso casos[] = {
        {"la mitad en 10 s", 10, 5, 10, QStringLiteral("Resta: 10 s.")},
        {"quedan 5 s: nada", 10, 5, 5, QString()},
        {"quedan 6 s", 10, 5, 6, QStringLiteral("Resta: 6 s.")},
        {"quedan 59 s", 2, 1, 59, QStringLiteral("Resta: 59 s.")},
        {"un tercio en 10 s, redondeado", 3, 1, 10, QStringLiteral("Resta: 20 s.")},
        {"minutos", 4, 1, 40, QStringLiteral("Resta: 2 min. ")},
        {"quedan 4000 s: horas, sin segundos", 2, 1, 4000, QStringLiteral("Resta: 1 h. 6m.")},
        {"una hora justa", 2, 1, 3600, QStringLiteral("Resta: 1 h. 0m.")},
        {"todo hecho", 2, 2, 100, QString()},
        {"sin maximo: los segundos pasados", 0, 1, 75, QStringLiteral("Resta: 1 min. ")},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        // A new window per case keeps the count and the start time of one case from leaking into
        // the next.
        fProgreso p;
        QDateTime reloj = ahora;
        p.reloj = [&reloj] { return reloj; };
        p.activaBarra(QStringLiteral("Importando"), c.maximo);
        // The clock moves before the increments, so the rate is the total seconds divided by the
        // items done.
        reloj = reloj.addSecs(c.segundos);
        for (int i = 0; i < c.hechos; ++i)
            p.incrementaBarra(std::nullopt);
        EXPECT_EQ(p.eTiempoRestante->text(), c.esperado);
        // Each case's window is unloaded before the next one is built.
        p.descarga();
    }
}

TEST_F(ProgresoTest, LaBarraYElTextoAvanzan)
{
    f.activaBarra(QStringLiteral("Importando"), 10);
    // The caption is the given text with a trailing space.
    EXPECT_EQ(f.eCaption->text(), QStringLiteral("Importando "));
    // A newly activated bar has no width at all.
    EXPECT_EQ(f.eBarra->width(), 0);
    EXPECT_EQ(f.eProgreso->text(), QStringLiteral("Progreso"));

    f.incrementaBarra(QStringLiteral("Línea 1"));
    EXPECT_EQ(f.eProgreso->text(), QStringLiteral("Línea 1"));
    f.incrementaBarra(std::nullopt);  // no text: the last one stays
    EXPECT_EQ(f.eProgreso->text(), QStringLiteral("Línea 1"));
    // `cuenta` counts every increment, including the ones that carry no text.
    EXPECT_EQ(f.cuenta(), 2);

    for (int i = 2; i < 5; ++i)
        f.incrementaBarra(std::nullopt);
    const int lleno = f.eBarraFondo->width() - 2;  // 30 twips less than the background
    // 5 of 10 items is half the fill width; the tolerance of 1 covers the rounding of odd widths.
    EXPECT_NEAR(f.eBarra->width(), lleno / 2, 1);
    for (int i = 5; i < 10; ++i)
        f.incrementaBarra(std::nullopt);
    // After the last item the bar fills the whole width exactly, with no rounding left over.
    EXPECT_EQ(f.eBarra->width(), lleno);
    EXPECT_TRUE(f.terminado());

    // A new count starts from nothing.
    f.iniciaContador(QStringLiteral("Otra vez"), 4);
    // `iniciaContador` empties the bar and the count, whatever the previous run reached.
    EXPECT_EQ(f.eBarra->width(), 0);
    EXPECT_EQ(f.cuenta(), 0);
    f.incrementaBarra(std::nullopt, 2.0f);  // an increment of two items' width
    // A step of weight 2 out of 4 items fills half the bar in one call.
    EXPECT_NEAR(f.eBarra->width(), lleno / 2, 1);
    // That half-full bar from one weighted step still does not count as finished.
    EXPECT_FALSE(f.terminado());
    f.descarga();
}

TEST_F(ProgresoTest, NoSeCierraMientrasCuenta)
{
    f.activaBarra(QStringLiteral("Importando"), 3);
    // While counting, `close` is refused and the window stays on screen.
    EXPECT_FALSE(f.close());
    EXPECT_TRUE(f.isVisible());
    f.incrementaBarra(std::nullopt);
    f.incrementaBarra(std::nullopt);
    EXPECT_FALSE(f.close());
    f.incrementaBarra(std::nullopt);
    EXPECT_TRUE(f.terminado());
    // The third of three items marks it finished, and only then does `close` succeed and hide it.
    EXPECT_TRUE(f.close());
    EXPECT_FALSE(f.isVisible());

    // Placing it again clears terminado: refused again until cancelled.
    f.activaBarra(QStringLiteral("Otra"), 3);
    EXPECT_FALSE(f.terminado());
    EXPECT_FALSE(f.close());
    // Pressing Cancelar also unlocks `close`, even though the count never finished.
    QTest::mouseClick(f.bCancelar, Qt::LeftButton);
    EXPECT_TRUE(f.cancelado());
    EXPECT_TRUE(f.close());

    f.activaBarra(QStringLiteral("Y otra"), 3);
    // A new activation clears the cancelled flag as well.
    EXPECT_FALSE(f.cancelado());
    // `descarga` hides the window even mid-count, where `close` would be refused.
    f.descarga();
    EXPECT_FALSE(f.isVisible());
}

// With no owner, the window is top-level and sits px(200) from the screen's right edge and
// px(1200) from its bottom.
TEST_F(ProgresoTest, SinPadreSeColocaAbajoALaDerechaDeLaPantalla)
{
    f.activaBarra(QStringLiteral("Importando"), 3);
    const QRect pantalla = f.screen()->geometry();
    EXPECT_TRUE(f.isWindow());
    // QRect::right() is inclusive, which is why the expected edge adds 1 before subtracting the
    // width.
    EXPECT_EQ(f.x(), pantalla.right() + 1 - f.width() - px(200));
    EXPECT_EQ(f.y(), pantalla.bottom() + 1 - f.height() - px(1200));
    f.descarga();
}

// An owner that counts how often the progress window calls its `cancelaProgreso`. It can also be
// set to throw, to check that the failure stays inside the window.
class Dueno : public QWidget {
    Q_OBJECT
public:
    int cancelaciones = 0;
    // When set, the next cancellation throws after being counted.
    bool falla = false;
public slots:
    // Declared under public slots, so it is part of the class's meta-object; a plain QWidget owner
    // without it is tried further down.
    void cancelaProgreso()
    {
        ++cancelaciones;
        if (falla)
            throw std::runtime_error("no se pudo cancelar");
    }
};

TEST_F(ProgresoTest, ConPadreEsHijaYCancelarAvisaAlPadre)
{
    Dueno dueno;
    dueno.resize(800, 600);
    dueno.show();
    // Given an owner, the window becomes a child widget inside it rather than a window of its own.
    f.activaBarra(QStringLiteral("Importando"), 10, &dueno);
    EXPECT_FALSE(f.isWindow());
    EXPECT_EQ(f.parentWidget(), &dueno);
    EXPECT_TRUE(f.isVisible());
    // Inside an owner of 800 x 600, the margins are px(1200) from the right and px(500) from the
    // bottom, unlike the screen placement.
    EXPECT_EQ(f.x(), 800 - f.width() - px(1200));
    EXPECT_EQ(f.y(), 600 - f.height() - px(500));

    QTest::mouseClick(f.bCancelar, Qt::LeftButton);
    EXPECT_EQ(dueno.cancelaciones, 1);
    EXPECT_TRUE(f.cancelado());

    // The owner's failure is ignored.
    dueno.falla = true;
    f.presentaBarra(&dueno);
    // The exception thrown by the owner's slot must not escape the click, and the cancellation
    // still counts.
    EXPECT_NO_THROW(QTest::mouseClick(f.bCancelar, Qt::LeftButton));
    EXPECT_EQ(dueno.cancelaciones, 2);
    EXPECT_TRUE(f.cancelado());

    // An owner without the method: cancelling still works.
    QWidget otro;
    otro.resize(500, 400);
    // This owner has no `cancelaProgreso`; the click must still set the cancelled flag.
    f.activaBarra(QStringLiteral("Importando"), 10, &otro);
    QTest::mouseClick(f.bCancelar, Qt::LeftButton);
    EXPECT_TRUE(f.cancelado());
    EXPECT_TRUE(f.close());

    // Back to a window of its own without an owner.
    f.activaBarra(QStringLiteral("Importando"), 10);
    // Activating with no owner turns it back into a top-level window and clears `padre`.
    EXPECT_TRUE(f.isWindow());
    EXPECT_EQ(f.padre(), nullptr);
    f.descarga();
}

TEST_F(ProgresoTest, SeArrastraPorElTitulo)
{
    f.activaBarra(QStringLiteral("Importando"), 10);
    const QPoint antes = f.pos();
    QTest::mousePress(f.eCaption, Qt::LeftButton, {}, QPoint(5, 5));
    QTest::mouseMove(f.eCaption, QPoint(35, 25));
    QTest::mouseRelease(f.eCaption, Qt::LeftButton, {}, QPoint(35, 25));
    // The caption was pressed at (5,5) and released at (35,25), so the window moves by the same
    // (30,20).
    EXPECT_EQ(f.pos(), antes + QPoint(30, 20));
    f.descarga();
}

// ----------------------------------------------------------------- fMensaje

TEST(fMensaje, NombresYTextosDeLosControles)
{
    fMensaje f;
    EXPECT_EQ(f.windowTitle(), QStringLiteral("Mensaje Vox 9"));
    // The class name reported by the meta-object must be exactly fMensaje.
    EXPECT_EQ(QString::fromLatin1(f.metaObject()->className()), QStringLiteral("fMensaje"));
    EXPECT_EQ(f.findChild<QPushButton*>(QStringLiteral("bAceptar"))->text(),
              QStringLiteral("Aceptar"));
    EXPECT_EQ(f.findChild<QPushButton*>(QStringLiteral("bSi"))->text(), QStringLiteral("Si"));
    EXPECT_EQ(f.findChild<QPushButton*>(QStringLiteral("bNo"))->text(), QStringLiteral("No"));
    EXPECT_NE(f.findChild<QPlainTextEdit*>(QStringLiteral("mensaje")), nullptr);
    EXPECT_NE(f.findChild<QLabel*>(QStringLiteral("imagen")), nullptr);
    // The timer exists from construction but does not run until `estableceTiempo` starts it.
    EXPECT_NE(f.findChild<QTimer*>(QStringLiteral("tim")), nullptr);
    EXPECT_FALSE(f.tim->isActive());
    EXPECT_FALSE(f.si());

    for (const char* clave : {"exclamacion", "informacion", "interrogacion"}) {
        SCOPED_TRACE(clave);
        // Each of the three keys has a picture of its own, and `ponImagen` records the key it
        // used.
        EXPECT_FALSE(fMensaje::imagenes(QString::fromLatin1(clave)).isNull());
        f.ponImagen(QString::fromLatin1(clave));
        EXPECT_EQ(f.claveImagen(), QString::fromLatin1(clave));
    }
    f.ponImagen(QStringLiteral("otra"));  // unknown: the picture stays
    // After the unknown key, the last valid key, from the loop's final pass, is still the one in
    // place.
    EXPECT_EQ(f.claveImagen(), QStringLiteral("interrogacion"));
}

// Growth depends on line breaks: CR LF and a lone CR each count once. Four breaks leave the size
// alone, while five double it, even when the fifth ends the text and the sixth line is empty.
TEST(fMensaje, SeisLineasDoblanLaAltura)
{
    struct Caso {
        const char* nombre;
        QString texto;
        bool crece;
    };
    const Caso casos[] = {
        {"una linea", QStringLiteral("Hola"), false},
        {"cinco lineas", QStringLiteral("1\r\n2\r\n3\r\n4\r\n5"), false},
        {"seis lineas CR LF", QStringLiteral("1\r\n2\r\n3\r\n4\r\n5\r\n6"), true},
        {"seis lineas CR", QStringLiteral("1\r2\r3\r4\r5\r6"), true},
        {"cinco CR al final", QStringLiteral("1\r\n2\r\n3\r\n4\r\n5\r\n"), true},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        // Where a one-line message opens; the text changes before the next
        // activation.
        fMensaje f;
        f.ponTexto(QStringLiteral("Hola"));
        f.move(100, 400);
        f.show();
        // The geometry with a one-line text is the reference. The text is then changed while the
        // window is hidden, before it is shown again.
        const QRect antes = f.geometry();
        const QRect textoAntes = f.mensaje->geometry();
        f.hide();
        f.ponTexto(c.texto);
        f.show();
        if (!c.crece) {
            EXPECT_EQ(f.geometry(), antes);
            continue;
        }
        // The height doubles.
        EXPECT_EQ(f.height(), 2 * antes.height());
        // The top moves up by half the old height, so the window grows equally upwards and
        // downwards: 200 high at y 400 becomes 400 high at y 300.
        EXPECT_EQ(f.geometry().top(), antes.top() - antes.height() / 2);
        EXPECT_EQ(f.geometry().left(), antes.left());
        // The text box and the button follow the new height.
        EXPECT_EQ(f.mensaje->height(), textoAntes.height() + antes.height());
        // The Aceptar button follows the new height and stays px(180) above the bottom edge.
        EXPECT_EQ(f.bAceptar->geometry().bottom(), f.height() - 1 - px(180));

        // Only once per window.
        f.hide();
        f.show();
        // Showing the same window again does not grow it a second time.
        EXPECT_EQ(f.height(), 2 * antes.height());
    }
}

TEST(fMensaje, ElTemporizadorLaCierra)
{
    fMensaje f;
    f.estableceTiempo(1);
    EXPECT_TRUE(f.tim->isActive());
    // The timer is given in seconds and runs in milliseconds: 1 becomes 1000.
    EXPECT_EQ(f.tim->interval(), 1000);

    bool forzado = false;
    // A five-second backstop rejects the dialog so `exec` cannot hang; `forzado` stays false when
    // the window's own timer closed it.
    QTimer::singleShot(5000, &f, [&] {
        forzado = true;
        f.reject();
    });
    QElapsedTimer reloj;
    reloj.start();
    f.exec();
    EXPECT_FALSE(forzado);
    // 900 rather than 1000 leaves room for timer slack.
    EXPECT_GE(reloj.elapsed(), 900);
    EXPECT_FALSE(f.isVisible());
    // Closing by the timer is not an answer of yes.
    EXPECT_FALSE(f.si());
}

TEST(fMensaje, EstableceTiempoAdmiteComoMucho32Segundos)
{
    struct Caso {
        int16_t segundos;
        int error;  // 0: none
        int intervalo;
    };
    // From 0 to 32 is accepted, with 0 leaving the timer stopped. 33, the largest short and -33
    // raise error 6, while -1 raises error 5.
    const Caso casos[] = {
        {1, 0, 1000}, {32, 0, 32000}, {0, 0, 0}, {33, 6, 0}, {SHRT_MAX, 6, 0},
        {-33, 6, 0},  {-1, 5, 0},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.segundos);
        fMensaje f;
        if (c.error) {
            try {
                f.estableceTiempo(c.segundos);
                ADD_FAILURE() << "no error raised";
            } catch (const plataforma::Error& e) {
                EXPECT_EQ(e.numero(), c.error);
            }
            // A refused value never starts the timer.
            EXPECT_FALSE(f.tim->isActive());
        } else {
            f.estableceTiempo(c.segundos);
            EXPECT_EQ(f.tim->isActive(), c.intervalo > 0);
            if (c.intervalo > 0) {
                EXPECT_EQ(f.tim->interval(), c.intervalo);
            }
        }
    }
}

TEST(fMensaje, ConfirmaDevuelveLoPulsado)
{
    struct Caso {
        const char* boton;  // nullptr: the window is closed otherwise
        bool esperado;
    };
    for (const Caso c : {Caso{"bSi", true}, Caso{"bNo", false}, Caso{nullptr, false}}) {
        SCOPED_TRACE(c.boton ? c.boton : "cerrada");
        fMensaje f;
        // The checks and the click run in the callback given to `alAbrirse`, with the open dialog
        // as `d`, before `confirma` returns.
        alAbrirse([&](QDialog* d) {
            EXPECT_EQ(d, &f);
            EXPECT_EQ(d->windowTitle(), QStringLiteral("Confirmación. Vox9 v9.1.0"));
            EXPECT_EQ(f.claveImagen(), QStringLiteral("interrogacion"));
            EXPECT_FALSE(f.bAceptar->isVisible());
            EXPECT_TRUE(f.bSi->isVisible());
            EXPECT_TRUE(f.bNo->isVisible());
            // The CR LF in the question reaches the text box as a single line feed.
            EXPECT_EQ(f.mensaje->toPlainText(), QStringLiteral("¿Seguro?\nDe verdad"));
            if (c.boton)
                QTest::mouseClick(d->findChild<QPushButton*>(QString::fromLatin1(c.boton)),
                                  Qt::LeftButton);
            else
                d->close();
        });
        EXPECT_EQ(f.confirma(QStringLiteral("¿Seguro?\r\nDe verdad")), c.esperado);
        // `si` keeps the same answer that `confirma` returned.
        EXPECT_EQ(f.si(), c.esperado);
    }
}

TEST(fMensaje, EligeOpcionUnBotonPorOpcion)
{
    fMensaje f;
    alAbrirse([&](QDialog* d) {
        EXPECT_EQ(d->windowTitle(), QStringLiteral("Confirmación. Vox9 v9.1.0"));
        EXPECT_FALSE(f.bAceptar->isVisible());
        EXPECT_FALSE(f.bSi->isVisible());
        EXPECT_FALSE(f.bNo->isVisible());
        // The option string is split on "|", giving one button per piece, in order.
        const QStringList textos{QStringLiteral("Uno"), QStringLiteral("Dos"),
                                 QStringLiteral("Tres largo")};
        int derecha = 0;
        for (const QString& t : textos) {
            SCOPED_TRACE(t.toStdString());
            QPushButton* b = botonOpcion(d, t);
            ASSERT_NE(b, nullptr);
            // Each button is at least as wide as its text with five spaces of padding on each
            // side.
            EXPECT_GE(b->width(), b->fontMetrics().horizontalAdvance(QStringLiteral("     ") + t +
                                                                     QStringLiteral("     ")));
            // Buttons run left to right without overlapping, stay inside the dialog, and sit on
            // the same row as Aceptar.
            EXPECT_GT(b->x(), derecha);  // left to right, in order
            derecha = b->geometry().right();
            EXPECT_LE(derecha, d->width());
            EXPECT_EQ(b->y(), f.bAceptar->y());
        }
        QTest::mouseClick(botonOpcion(d, QStringLiteral("Dos")), Qt::LeftButton);
    });
    EXPECT_EQ(f.eligeOpcion(QStringLiteral("¿Cuál?"), QStringLiteral("Uno|Dos|Tres largo")),
              QStringLiteral("Dos"));
    EXPECT_EQ(f.opcion(), QStringLiteral("Dos"));

    // Asked again on the same window: only the new options, and closing the
    // window answers nothing.
    alAbrirse([&](QDialog* d) {
        int visibles = 0;
        for (QPushButton* b : d->findChildren<QPushButton*>(QStringLiteral("bOpcion")))
            visibles += b->isVisible() ? 1 : 0;
        // Only the two new options are visible; "Uno" from the earlier question no longer answers.
        EXPECT_EQ(visibles, 2);
        EXPECT_EQ(botonOpcion(d, QStringLiteral("Uno")), nullptr);
        d->close();
    });
    // Closing the window answers with an empty string, and `opcion` is left empty as well.
    EXPECT_EQ(f.eligeOpcion(QStringLiteral("¿Y ahora?"), QStringLiteral("Sí|No")), QString());
    EXPECT_EQ(f.opcion(), QString());
}

// ----------------------------------------------------------- fMensajeSystem

// Observes the end of the program and the closing hook instead of exiting.
class MensajeSystemTest : public ::testing::Test {
protected:
    // Swaps the end-of-program and closing hooks for counters and keeps the previous ones.
    // TearDown puts those back so that later tests see the real hooks.
    void SetUp() override
    {
        // The setter returns the hook it replaces, which TearDown needs.
        finAnterior = comun::estableceFinPrograma([this] { ++fines; });
        cierreAnterior = comun::estableceAlCerrarMensajeSistema([this] { ++cierres; });
    }
    void TearDown() override
    {
        comun::estableceFinPrograma(finAnterior);
        comun::estableceAlCerrarMensajeSistema(cierreAnterior);
    }

    int fines = 0;
    int cierres = 0;
    std::function<void()> finAnterior;
    std::function<void()> cierreAnterior;
};

TEST_F(MensajeSystemTest, CabeceraConFechaYHoraAlCambiarElTexto)
{
    fMensajeSystem f;
    EXPECT_EQ(QString::fromLatin1(f.metaObject()->className()), QStringLiteral("fMensajeSystem"));
    // The caption is set to an old text first, so the check proves `ponMensaje` rewrites it.
    f.eCaption->setText(QStringLiteral("vieja"));
    f.ponMensaje(QStringLiteral("Se va a parar el servidor\r\na las 14:00"));
    EXPECT_EQ(f.tMensaje->toPlainText(),
              QStringLiteral("Se va a parar el servidor\na las 14:00"));

    const QString prefijo = QStringLiteral(" Mensaje del Sistema: ");
    const QString cabecera = f.eCaption->text();
    ASSERT_TRUE(cabecera.startsWith(prefijo)) << cabecera.toStdString();
    const QDateTime cuando =
        QDateTime::fromString(cabecera.mid(prefijo.size()), QStringLiteral("dd/MM/yyyy HH:mm:ss"));
    ASSERT_TRUE(cuando.isValid()) << cabecera.toStdString();
    // A margin of 5 seconds allows for a slow run between writing the header and reading the
    // clock.
    EXPECT_LE(std::abs(cuando.secsTo(QDateTime::currentDateTime())), 5);
}

TEST_F(MensajeSystemTest, ColocaLosControlesAlCambiarDeTamano)
{
    fMensajeSystem f;
    f.resize(400, 150);
    // The frame covers the whole window.
    EXPECT_EQ(f.marco->geometry(), QRect(0, 0, 400, 150));
    // The caption is inset by one pixel on each side and is px(300) high.
    EXPECT_EQ(f.eCaption->geometry(), QRect(1, 1, 398, px(300)));
    // The Aceptar button ends px(60) above the bottom edge.
    EXPECT_EQ(f.bAceptar->geometry().bottom(), 150 - 1 - px(60));
    const QRect texto = f.tMensaje->geometry();
    EXPECT_EQ(texto.left(), px(60));
    EXPECT_EQ(texto.top(), f.eCaption->geometry().bottom() + 1 + px(60));
    // The text box keeps px(60) on each side: at width 400 it is 400 - px(120) wide.
    EXPECT_EQ(texto.width(), 400 - px(120));
    // Its bottom stops px(120) above the Aceptar button.
    EXPECT_EQ(texto.bottom() + 1, f.bAceptar->y() - px(120));

    // Nearly closed, nothing goes negative.
    f.resize(400, px(150));
    // At height px(150) there is no room left, and the text box height is held at zero rather than
    // going negative.
    EXPECT_GE(f.tMensaje->height(), 0);
}

TEST_F(MensajeSystemTest, SeAceptaSolaYTerminaElProgramaSiSePide)
{
    for (const bool abandonar : {false, true}) {
        SCOPED_TRACE(abandonar);
        fines = cierres = 0;
        fMensajeSystem f;
        // `ponAbandonar` decides whether closing the panel also ends the program.
        f.ponAbandonar(abandonar);
        f.ponMensaje(QStringLiteral("Aviso"));
        f.show();
        // The panel is shown first and then given 1 second, which becomes an interval of 1000 ms.
        f.ponTiempo(1);
        EXPECT_EQ(f.timAceptaAutomaticamente->interval(), 1000);
        QElapsedTimer reloj;
        reloj.start();
        // Waits up to six seconds for the panel to hide itself.
        EXPECT_TRUE(QTest::qWaitFor([&] { return !f.isVisible(); }, 6000));
        EXPECT_GE(reloj.elapsed(), 900);
        EXPECT_EQ(f.height(), px(150));  // slid closed before closing
        // The closing hook runs once in both passes; the end of the program runs only when
        // abandoning was asked for.
        EXPECT_EQ(cierres, 1);
        EXPECT_EQ(fines, abandonar ? 1 : 0);
    }
}

TEST_F(MensajeSystemTest, AceptarYLaCruzCierran)
{
    for (const char* control : {"bAceptar", "iCerrar"}) {
        SCOPED_TRACE(control);
        fines = cierres = 0;
        fMensajeSystem f;
        f.ponAbandonar(true);
        f.show();
        // iCerrar is looked up as a plain QWidget, since only a click on it is needed.
        QTest::mouseClick(f.findChild<QWidget*>(QString::fromLatin1(control)), Qt::LeftButton);
        EXPECT_FALSE(f.isVisible());
        // The panel shrinks to px(150) before it closes.
        EXPECT_EQ(f.height(), px(150));
        EXPECT_EQ(cierres, 1);
        EXPECT_EQ(fines, 1);
    }
}

TEST_F(MensajeSystemTest, UnaSegundaAceptacionMientrasSeCierraNoCuenta)
{
    fMensajeSystem f;
    f.ponAbandonar(true);
    f.show();
    // The timer fires while the panel is already sliding closed.
    QTimer::singleShot(50, &f, [&] { f.timAceptaAutomaticamente->start(0); });
    QTest::mouseClick(f.bAceptar, Qt::LeftButton);
    QTest::qWait(50);
    // Each hook ran only once, so the later acceptance from the timer was ignored.
    EXPECT_EQ(cierres, 1);
    EXPECT_EQ(fines, 1);
}

}  // namespace

#include "ventanas_test.moc"
