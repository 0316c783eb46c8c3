/*
 * Routes the program's messages, yes/no questions and option choices through one replaceable
 * implementation held in a function-local static. The console implementation writes every prompt
 * to stderr and answers on its own: questions get No and choices get an empty string. The scripted
 * implementation records each call and answers from a queue of prepared replies. The temporary
 * holder installs a scripted one for its own lifetime and puts the previous one back when
 * destroyed.
 */
#include "plataforma/interaccion.h"

#include <cstdio>

namespace plataforma {

namespace {

std::unique_ptr<Interaccion>& actual()
{
    // Created on first use, so the console implementation is in place before anything has been
    // installed.
    static std::unique_ptr<Interaccion> seam = std::make_unique<InteraccionConsola>();
    return seam;
}

void aStderr(const QString& texto)
{
    const QByteArray b = texto.toLocal8Bit();
    std::fwrite(b.constData(), 1, static_cast<size_t>(b.size()), stderr);
    std::fputc('\n', stderr);
    std::fflush(stderr);
}

QString lineaConsola(const QString& titulo, const QString& texto)
{
    QString t = texto;
    // CRLF must be replaced before a lone CR, or "a\r\nb" would become "a\n\nb" instead of "a\nb".
    t.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    t.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return titulo.isEmpty() ? t : titulo + QLatin1String(": ") + t;
}

}  // namespace

Interaccion& interaccion()
{
    return *actual();
}

std::unique_ptr<Interaccion> estableceInteraccion(std::unique_ptr<Interaccion> nueva)
{
    // A null argument installs a fresh console implementation, so interaccion() never dereferences
    // null; the previous implementation is handed back to the caller.
    if (!nueva)
        nueva = std::make_unique<InteraccionConsola>();
    std::swap(actual(), nueva);
    return nueva;
}

// --- Console: nobody to answer ---

void InteraccionConsola::mensaje(const QString& titulo, const QString& texto, Icono, int)
{
    aStderr(lineaConsola(titulo, texto));
}

bool InteraccionConsola::pregunta(const QString& titulo, const QString& texto)
{
    aStderr(lineaConsola(titulo, texto) + QStringLiteral(" [respuesta automática: No]"));
    return false;
}

QString InteraccionConsola::eligeOpcion(const QString& titulo, const QString& texto,
                                        const QStringList& opciones)
{
    aStderr(lineaConsola(titulo, texto) + QStringLiteral(" [") + opciones.join(QLatin1Char('|')) +
            QStringLiteral("; sin respuesta]"));
    return QString();
}

// --- Scripted: tests answer for the user ---

std::vector<QString> InteraccionGuionada::mensajes() const
{
    std::vector<QString> textos;
    for (const Registro& r : registros_)
        if (r.clase == Clase::Mensaje)
            textos.push_back(r.texto);
    return textos;
}

void InteraccionGuionada::mensaje(const QString& titulo, const QString& texto, Icono icono,
                                  int segundos)
{
    registros_.push_back({Clase::Mensaje, titulo, texto, icono, segundos, {}, {}});
}

bool InteraccionGuionada::pregunta(const QString& titulo, const QString& texto)
{
    // Replies are taken in order, one per question or choice; with the queue empty a question
    // counts as No, and only the exact reply "Si" counts as yes.
    QString r = QStringLiteral("No");
    if (!respuestas_.empty()) {
        r = respuestas_.front();
        respuestas_.pop_front();
    }
    registros_.push_back({Clase::Pregunta, titulo, texto, Icono::Interrogacion, 0, {}, r});
    return r == QLatin1String("Si");
}

QString InteraccionGuionada::eligeOpcion(const QString& titulo, const QString& texto,
                                         const QStringList& opciones)
{
    QString r;
    if (!respuestas_.empty()) {
        r = respuestas_.front();
        respuestas_.pop_front();
    }
    registros_.push_back({Clase::Opcion, titulo, texto, Icono::Interrogacion, 0, opciones, r});
    return r;
}

InteraccionGuionadaTemporal::InteraccionGuionadaTemporal()
{
    auto guion = std::make_unique<InteraccionGuionada>();
    // The raw pointer stays valid only while the seam owns the scripted object, that is until this
    // holder's destructor installs the previous implementation back.
    guion_ = guion.get();
    anterior_ = estableceInteraccion(std::move(guion));
}

InteraccionGuionadaTemporal::~InteraccionGuionadaTemporal()
{
    estableceInteraccion(std::move(anterior_));
}

}  // namespace plataforma
