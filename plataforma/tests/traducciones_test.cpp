// Qt's own texts (the buttons Qt names itself) read in Spanish once the
// programs' start-up has loaded Qt's translations.
#include <plataforma/aplicacion.h>
#include <plataforma/interaccionQt.h>

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTimer>

namespace {

QString sinAtajo(QString texto)
{
    return texto.remove(QLatin1Char('&'));
}

}  // namespace

TEST(TraduccionesQt, BotonesEstandarEnEspanol)
{
    ASSERT_TRUE(plataforma::cargaTraduccionesQt()) << "falta qtbase_es.qm (qt6-translations-l10n)";
    EXPECT_TRUE(plataforma::cargaTraduccionesQt());  // a second call keeps the one loaded

    QMessageBox caja(QMessageBox::Information, QStringLiteral("T"), QStringLiteral("texto"),
                     QMessageBox::Ok | QMessageBox::Cancel | QMessageBox::Yes | QMessageBox::No |
                         QMessageBox::Close);
    const struct {
        QMessageBox::StandardButton boton;
        const char* texto;
    } casos[] = {
        {QMessageBox::Ok, "Aceptar"},
        {QMessageBox::Cancel, "Cancelar"},
        {QMessageBox::Yes, "Sí"},
        {QMessageBox::No, "No"},
        {QMessageBox::Close, "Cerrar"},
    };
    for (const auto& c : casos) {
        ASSERT_NE(caja.button(c.boton), nullptr);
        EXPECT_EQ(sinAtajo(caja.button(c.boton)->text()), QString::fromUtf8(c.texto));
    }
}

// The Qt side of the interaction seam shows Qt's own Yes/No buttons, now in
// Spanish without patching them; answering "Sí" gives true.
TEST(TraduccionesQt, PreguntaConVentanaMuestraSiYNo)
{
    ASSERT_TRUE(plataforma::cargaTraduccionesQt());
    QStringList textos;
    bool pulsado = false;
    QTimer::singleShot(0, [&] {
        auto* caja = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!caja)
            return;
        for (QAbstractButton* b : caja->buttons())
            textos << sinAtajo(b->text());
        if (QAbstractButton* si = caja->button(QMessageBox::Yes)) {
            si->click();
            pulsado = true;
        } else {
            caja->reject();
        }
    });
    plataforma::InteraccionQt ventanas;
    const bool respuesta = ventanas.pregunta(QStringLiteral("Pregunta"), QStringLiteral("¿Seguir?"));
    ASSERT_TRUE(pulsado) << "no apareció la pregunta";
    EXPECT_TRUE(respuesta);
    textos.sort();
    EXPECT_EQ(textos, (QStringList{QStringLiteral("No"), QStringLiteral("Sí")}));
}
