// The message procedures of modTorvask1: through the scripted seam when there
// are no windows to show, and in the program's own windows when there are.
#include "comun/fMensaje.h"
#include "comun/fMensajeSystem.h"
#include "comun/modTorvask1.h"
#include "comun/twips.h"

#include <plataforma/aplicacion.h>
#include <plataforma/error.h>
#include <plataforma/interaccion.h>

#include <gtest/gtest.h>

#include "dialogoPrueba.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <functional>
#include <memory>

using comun::px;
using plataforma::Icono;
using plataforma::InteraccionGuionada;
using Clase = plataforma::InteraccionGuionada::Clase;

namespace {

// Observes the end of the program and the closing hook instead of exiting.
class Observadores {
public:
    // Installs counting hooks and keeps the previous ones that the setters return. The destructor
    // puts them back, so a test never leaves a hook pointing at a destroyed object.
    Observadores()
    {
        finAnterior_ = comun::estableceFinPrograma([this] { ++fines; });
        cierreAnterior_ = comun::estableceAlCerrarMensajeSistema([this] { ++cierres; });
    }
    ~Observadores()
    {
        comun::estableceFinPrograma(finAnterior_);
        comun::estableceAlCerrarMensajeSistema(cierreAnterior_);
    }
    // fines counts requests to end the program, and cierres counts closing notices of the system
    // message.
    int fines = 0;
    int cierres = 0;

private:
    std::function<void()> finAnterior_;
    std::function<void()> cierreAnterior_;
};

// ------------------------------------------------------------ without windows

class MensajesSinVentanas : public ::testing::Test {
protected:
    // Members are built in declaration order and destroyed in reverse, so the hooks are restored
    // before the scripted seam goes.
    plataforma::InteraccionGuionadaTemporal guion;
    Observadores obs;
};

// Only an exact "E" or "I" chooses an icon; "e", any other letter and an empty type give none.
TEST_F(MensajesSinVentanas, MuestraMensajePasaTituloTextoIconoYSegundos)
{
    struct Caso {
        const char* tipo;
        Icono icono;
    };
    const Caso casos[] = {{"E", Icono::Exclamacion},
                          {"I", Icono::Informacion},
                          {"X", Icono::Ninguno},
                          {"e", Icono::Ninguno},
                          {"", Icono::Ninguno}};
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.tipo);
        // Cleared on each pass, so every case must produce exactly one record.
        guion->olvida();
        modTorvask1::muestraMensaje(QStringLiteral("Fichero bajado\rReinicie"),
                                    QStringLiteral("Actualización"), QString::fromLatin1(c.tipo),
                                    7);
        ASSERT_EQ(guion->registros().size(), 1u);
        const InteraccionGuionada::Registro& r = guion->registros()[0];
        EXPECT_EQ(r.clase, Clase::Mensaje);
        EXPECT_EQ(r.titulo, QStringLiteral("Actualización"));
        // Without windows the text is passed as it is: the CR is not turned into CR LF, because
        // that happens only for the window.
        EXPECT_EQ(r.texto, QStringLiteral("Fichero bajado\rReinicie"));
        EXPECT_EQ(r.icono, c.icono);
        EXPECT_EQ(r.segundos, 7);
    }
}

TEST_F(MensajesSinVentanas, MensajeAplicacionLlevaProductoYVersion)
{
    modTorvask1::mensajeAplicacion(QStringLiteral("No se pudo conectar"));
    ASSERT_EQ(guion->registros().size(), 1u);
    const InteraccionGuionada::Registro& r = guion->registros()[0];
    // The test program is "vox9pruebas" 9.1.0.
    EXPECT_EQ(r.titulo, QStringLiteral("vox9pruebas v9.1.0"));
    // The title is the product name and the version text joined with nothing between them:
    // "vox9pruebas" + " v9.1.0".
    EXPECT_EQ(r.titulo, plataforma::nombreProducto() + plataforma::textoVersion());
    EXPECT_EQ(r.texto, QStringLiteral("No se pudo conectar"));
    EXPECT_EQ(r.icono, Icono::Exclamacion);
    // No seconds given records 0, since muestraMensaje passes any non-positive count as 0.
    EXPECT_EQ(r.segundos, 0);
}

// 33 seconds is over fMensaje::intervaloDe's limit and raises desbordamiento; 32 is accepted.
TEST_F(MensajesSinVentanas, MasDe32SegundosEsUnError)
{
    try {
        modTorvask1::mensajeAplicacion(QStringLiteral("Aviso"), 33);
        ADD_FAILURE() << "no error raised";
    } catch (const plataforma::Error& e) {
        EXPECT_EQ(e.numero(), plataforma::errores::desbordamiento);
    }
    // The limit is checked before interaccion.mensaje, so a refused call records nothing.
    EXPECT_TRUE(guion->registros().empty());
    modTorvask1::mensajeAplicacion(QStringLiteral("Aviso"), 32);
    EXPECT_EQ(guion->registros().size(), 1u);
}

// Two scripted answers are queued. The third question finds none left and gets false. The title is
// the product name alone, without the version.
TEST_F(MensajesSinVentanas, PreguntaSiNoConElNombreDelProducto)
{
    guion->respondeSi();
    guion->respondeNo();
    EXPECT_TRUE(modTorvask1::preguntaSiNo(QStringLiteral("¿Reintentar?")));
    EXPECT_FALSE(modTorvask1::preguntaSiNo(QStringLiteral("¿Otra vez?")));
    EXPECT_FALSE(modTorvask1::preguntaSiNo(QStringLiteral("Sin respuesta")));
    ASSERT_EQ(guion->registros().size(), 3u);
    const InteraccionGuionada::Registro& r = guion->registros()[0];
    EXPECT_EQ(r.clase, Clase::Pregunta);
    EXPECT_EQ(r.titulo, QStringLiteral("vox9pruebas"));
    EXPECT_EQ(r.texto, QStringLiteral("¿Reintentar?"));
}

// Without windows each call counts as closed at once: one closing notice per call. finPrograma
// runs only when abandonar is true.
TEST_F(MensajesSinVentanas, MensajeSistemaAvisaCierraYTerminaSiSePide)
{
    modTorvask1::mensajeSistema(QStringLiteral("Se para el servidor"), nullptr, false, 30);
    ASSERT_EQ(guion->registros().size(), 1u);
    EXPECT_EQ(guion->registros()[0].texto, QStringLiteral("Se para el servidor"));
    EXPECT_EQ(guion->registros()[0].segundos, 30);
    EXPECT_EQ(obs.cierres, 1);
    EXPECT_EQ(obs.fines, 0);

    modTorvask1::mensajeSistema(QStringLiteral("Salga del programa"), nullptr, true, 0);
    EXPECT_EQ(guion->mensajes().back(), QStringLiteral("Salga del programa"));
    EXPECT_EQ(obs.cierres, 2);
    EXPECT_EQ(obs.fines, 1);
}

// --------------------------------------------------------------- with windows

// The scripted seam, but saying that real windows can be shown: the
// procedures then use fMensaje and fMensajeSystem and record nothing.
class InteraccionConVentanas : public InteraccionGuionada {
public:
    // Claiming windows makes the procedures build fMensaje and fMensajeSystem, so the recording
    // stays empty, which these tests check.
    bool usaVentanas() const override { return true; }
};

class MensajesConVentanas : public ::testing::Test {
protected:
    // The seam's ownership passes to the platform. guion is only a view of it, valid until
    // TearDown reinstalls the previous seam.
    void SetUp() override
    {
        auto nueva = std::make_unique<InteraccionConVentanas>();
        guion = nueva.get();
        anterior = plataforma::estableceInteraccion(std::move(nueva));
    }
    void TearDown() override { plataforma::estableceInteraccion(std::move(anterior)); }

    InteraccionConVentanas* guion = nullptr;
    std::unique_ptr<plataforma::Interaccion> anterior;
    Observadores obs;
};

// exec blocks inside the dialog's own event loop, so the action must be armed with alAbrirse
// before the call. Its polling timer runs inside that loop.
TEST_F(MensajesConVentanas, MuestraMensajeAbreFMensajeModal)
{
    alAbrirse([](QDialog* d) {
        auto* f = qobject_cast<fMensaje*>(d);
        ASSERT_NE(f, nullptr);
        EXPECT_EQ(f->windowTitle(), QStringLiteral("Actualización"));
        EXPECT_EQ(f->texto(), QStringLiteral("Línea 1\r\nLínea 2\r\nLínea 3"));
        EXPECT_EQ(f->mensaje->toPlainText(), QStringLiteral("Línea 1\nLínea 2\nLínea 3"));
        // Type "I" chooses the "informacion" image, and 20 seconds set the timer to 20000 ms.
        EXPECT_EQ(f->claveImagen(), QStringLiteral("informacion"));
        EXPECT_TRUE(f->tim->isActive());
        EXPECT_EQ(f->tim->interval(), 20000);
        EXPECT_TRUE(f->bAceptar->isVisible());
        QTest::mouseClick(f->bAceptar, Qt::LeftButton);
    });
    // Lone CRs and a CR LF already there both give one line break.
    modTorvask1::muestraMensaje(QStringLiteral("Línea 1\rLínea 2\r\nLínea 3"),
                                QStringLiteral("Actualización"), QStringLiteral("I"), 20);
    EXPECT_TRUE(guion->registros().empty());
    // Once exec has returned, no modal dialog is left open.
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

// The action only reads, so the dialog must close itself after 1 second. The 3000 ms upper bound
// matches alAbrirse's safety close, which would reject the dialog and mark a failure.
TEST_F(MensajesConVentanas, MensajeAplicacionSeCierraSola)
{
    QString titulo;
    QString clave;
    alAbrirse([&](QDialog* d) {
        titulo = d->windowTitle();
        // In window mode mensajeAplicacion always opens an fMensaje, so the cast holds.
        clave = static_cast<fMensaje*>(d)->claveImagen();
    });
    QElapsedTimer reloj;
    reloj.start();
    modTorvask1::mensajeAplicacion(QStringLiteral("Se reinicia en un segundo"), 1);
    EXPECT_GE(reloj.elapsed(), 900);
    EXPECT_LT(reloj.elapsed(), 3000);
    EXPECT_EQ(titulo, QStringLiteral("vox9pruebas v9.1.0"));
    EXPECT_EQ(clave, QStringLiteral("exclamacion"));
}

// mensajeSistema returns only after the slide loop ends, and the panel is not modal, so it can be
// inspected directly without alAbrirse.
TEST_F(MensajesConVentanas, MensajeSistemaSeAbreDeslizandoseSinSerModal)
{
    QWidget propietario;
    propietario.show();
    modTorvask1::mensajeSistema(QStringLiteral("Parada a las 14:00\rGuarde su trabajo"),
                                &propietario, true, 0);

    // Back from the call the panel is fully open and not modal.
    fMensajeSystem* f = propietario.findChild<fMensajeSystem*>();
    ASSERT_NE(f, nullptr);
    QPointer<fMensajeSystem> vigilado(f);
    EXPECT_TRUE(f->isVisible());
    // The panel has an owner yet is its own window, placed at 150 twips and opened to 2250 twips,
    // converted with px.
    EXPECT_TRUE(f->isWindow());
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    EXPECT_EQ(f->pos(), QPoint(px(150), px(150)));
    EXPECT_EQ(f->height(), px(2250));
    EXPECT_EQ(f->tMensaje->toPlainText(), QStringLiteral("Parada a las 14:00\nGuarde su trabajo"));
    EXPECT_TRUE(f->abandonar());
    // Zero seconds leaves the automatic acceptance timer stopped.
    EXPECT_FALSE(f->timAceptaAutomaticamente->isActive());
    EXPECT_TRUE(guion->registros().empty());

    // Accepting by hand gives one closing notice and, as abandonar is true, one request to end.
    QTest::mouseClick(f->bAceptar, Qt::LeftButton);
    EXPECT_EQ(obs.cierres, 1);
    EXPECT_EQ(obs.fines, 1);
    // Closed panels are freed.
    EXPECT_TRUE(QTest::qWaitFor([&] { return vigilado.isNull(); }, 1000));
}

// No owner, so the panel is a top-level window.
TEST_F(MensajesConVentanas, MensajeSistemaSeAceptaSolo)
{
    // Accepted one second after it was shown, it slides closed, closes once
    // and is freed; without abandonar the program goes on.
    modTorvask1::mensajeSistema(QStringLiteral("Breve"), nullptr, false, 1);
    EXPECT_TRUE(QTest::qWaitFor([&] { return obs.cierres == 1; }, 5000));
    // The short wait gives a second closing notice time to appear, if one were sent.
    QTest::qWait(50);
    EXPECT_EQ(obs.cierres, 1);
    EXPECT_EQ(obs.fines, 0);
    // No fMensajeSystem may stay visible among the top-level windows.
    for (QWidget* w : QApplication::topLevelWidgets())
        EXPECT_FALSE(qobject_cast<fMensajeSystem*>(w) && w->isVisible());
}

}  // namespace
