// aConexion: diagnostics. The debug log file, the SQL journal and the event
// rows; the error rows are written with the execution members.
#include "conexion/aConexion.h"
#include "registro.h"

#include <comun/modTorvask1.h>
#include <plataforma/interaccion.h>
#include <plataforma/sistema.h>
#include <plataforma/texto1252.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLocale>

#include <cmath>

namespace {

int64_t contadorMonotono()
{
    static QElapsedTimer reloj = [] {
        QElapsedTimer r;
        r.start();
        return r;
    }();
    return reloj.elapsed();
}

std::function<int64_t()>& contador()
{
    static std::function<int64_t()> c = contadorMonotono;
    return c;
}

int64_t tick()
{
    return contador()();
}

// "######": no leading blanks, zeros or grouping; zero prints nothing.
QString formatoEntero(int64_t v)
{
    return v == 0 ? QString() : QString::number(v);
}

// "#0.00": at least one integer digit, two decimals, the workstation's
// decimal separator and no grouping.
QString formatoDecimal(double v)
{
    QLocale local;
    local.setNumberOptions(QLocale::OmitGroupSeparator);
    return local.toString(v, 'f', 2);
}

// Said once per journal cycle when statements start being dropped.
QString textoRegistroLleno()
{
    return QStringLiteral("Registro SQL lleno (%1 sentencias sin volcar): se descartan las más antiguas "
                          "hasta el próximo volcado.")
        .arg(aConexion::limiteRegistroSql);
}

}  // namespace

std::function<int64_t()> aConexion::estableceContadorMs(std::function<int64_t()> nuevo)
{
    std::function<int64_t()> anterior = std::move(contador());
    contador() = nuevo ? std::move(nuevo) : std::function<int64_t()>(contadorMonotono);
    return anterior;
}

int64_t aConexion::contadorMs()
{
    return tick();
}

QString aConexion::ficheroLog()
{
    QString carpeta = modTorvask1::carpetaTemporal();
    // Without TEMP the classic path would be the root of the drive, where
    // nobody may write: the system's temporary folder is used instead.
    if (carpeta.isEmpty())
        carpeta = QDir::toNativeSeparators(QDir::tempPath());
    return plataforma::rutaEn(carpeta, QStringLiteral("logvox9.txt"));
}

void aConexion::modoDepuracion(bool b)
{
    if (b) {
        QFile::remove(ficheroLog());
        tiempoTotal_ = 0;
        tiempoParcial_ = 0;
        inicioLog_ = 0;
        logIniciado_ = false;
    }
    modoDepuracion_ = b;
}

// Appends one line (and an empty one after it when asked), CR LF ended. A
// log that cannot be written never stops the statement it describes.
void aConexion::escribeLog(const QString& linea, bool lineaVaciaDetras)
{
    // Scrambled text may hold any code, CR and LF included: it is written in
    // hexadecimal so that each line stays one line (desencriptaPassword
    // reads that form back).
    QString texto = encriptarDepuracion_ ? modTorvask1::cadenaAHex(modTorvask1::encriptaPassword(linea)) : linea;
    texto += QStringLiteral("\r\n");
    if (lineaVaciaDetras)
        texto += QStringLiteral("\r\n");
    QFile f(ficheroLog());
    if (!f.open(QIODevice::WriteOnly | QIODevice::Append))
        return;
    f.write(plataforma::aWindows1252(texto));
}

void aConexion::anotaSentenciaLog(ado::Recordset* recordset)
{
    const int64_t ms = tick() - inicioQuery_;
    QString linea = formatoEntero(ms);
    if (recordset && recordset->State() == ado::adStateOpen)
        linea += QLatin1Char('-') + formatoEntero(recordset->RecordCount()) + QLatin1Char(' ');
    else
        linea += QStringLiteral("-0 ");
    escribeLog(linea + queryEnCurso_);
    tiempoTotal_ += ms;
    tiempoParcial_ += ms;
}

void aConexion::con_InfoMessage(const ado::Error* error, int)
{
    plataforma::interaccion().reloj(false);
    if (error)
        qCDebug(lcConexion).noquote() << "Aviso del servidor:" << error->descripcion();
    if (!modoDepuracion_)
        return;
    escribeLog(formatoEntero(tick() - inicioQuery_) + QLatin1Char(' ') + queryEnCurso_ + QStringLiteral(" ERROR: ") +
               (error ? error->descripcion() : QString()));
}

void aConexion::log(const QString& cad)
{
    if (!modoDepuracion_)
        return;
    QString transcurrido;
    const int64_t ahoraMs = tick();
    if (logIniciado_) {
        const double s = static_cast<double>(ahoraMs - inicioLog_) / 1000.0;
        if (s > 60)
            transcurrido = QString::number(static_cast<int64_t>(s / 60)) + QStringLiteral(" min.  ") +
                           QString::number(static_cast<int64_t>(std::nearbyint(s)) % 60) + QStringLiteral(" s.");
        else
            transcurrido = formatoDecimal(s) + QStringLiteral("s.");
    } else {
        inicioLog_ = ahoraMs;
        logIniciado_ = true;
    }
    QString linea = cad + QStringLiteral("[ ") + formatoDecimal(tiempoParcial_ / 1000.0) + QStringLiteral(" ] - ") +
                    formatoDecimal(tiempoTotal_ / 1000.0) + QStringLiteral(" s.");
    if (!transcurrido.isEmpty())
        linea += QStringLiteral(" [TOTAL: ") + transcurrido + QLatin1Char(']');
    escribeLog(linea, true);
    tiempoParcial_ = 0;
}

void aConexion::suceso(const QString& cad)
{
    const int32_t codigo = codsiguiente(QStringLiteral("tSucesos"), QStringLiteral("codSuceso"), QString());
    executeNR(QStringLiteral("INSERT INTO tSucesos (codSuceso,fecha,suceso,codConexion)") + QStringLiteral(" VALUES (") +
              QString::number(codigo) + QLatin1Char(',') + ahora() + QLatin1Char(',') + literalAplanado(cad) +
              QLatin1Char(',') + QString::number(codConexion_) + QLatin1Char(')'));
}

// ---------------------------------------------------------------------------
// SQL journal.
// ---------------------------------------------------------------------------

void aConexion::anotaRegistroSql(const QString& texto)
{
    registrandoSql_ = true;
    if (registroSql_.size() >= static_cast<size_t>(limiteRegistroSql)) {
        // Never an overflow in the middle of the caller's statement: the
        // oldest goes, and the error table says so once until the next flush.
        registroSql_.pop_front();
        if (!avisoRegistroSqlLleno_) {
            avisoRegistroSqlLleno_ = true;
            if (!desactivaDepurador_ && !registrandoError_) {
                registrandoError_ = true;
                const bool timeOut = errorTimeOut_;
                const bool protocolo = errorProtocoloTDS_;
                const bool rotura = roturaDetectada_;
                try {
                    con_->Execute(QStringLiteral("INSERT INTO tErrores (fecha,codConexion,error,query,historial) ") +
                                      QStringLiteral(" VALUES (") + ahora() + QLatin1Char(',') +
                                      QString::number(codConexion_) + QLatin1Char(',') +
                                      literal(textoRegistroLleno()) + QStringLiteral(",null,null )"),
                                  nullptr, ado::adExecuteNoRecords);
                } catch (...) {
                    // The journal's own notice must not fail the caller's statement.
                }
                errorTimeOut_ = timeOut;
                errorProtocoloTDS_ = protocolo;
                roturaDetectada_ = rotura;
                registrandoError_ = false;
            }
        }
    }
    registroSql_.push_back(texto);
    registrandoSql_ = false;
}

// Writes the journal in order; each entry leaves the list once written, so a
// failure part-way keeps only what was not written yet (raised to the caller).
void aConexion::vuelcaRegistroSql()
{
    while (!registroSql_.empty()) {
        registrandoSql_ = true;
        try {
            executeNR(QStringLiteral("INSERT INTO tRegistroSQl (codConexion,query) ") + QStringLiteral(" VALUES (") +
                      QString::number(codConexion_) + QLatin1Char(',') + literalAplanado(registroSql_.front()) +
                      QLatin1Char(')'));
        } catch (...) {
            registrandoSql_ = false;
            throw;
        }
        registrandoSql_ = false;
        registroSql_.pop_front();
    }
    avisoRegistroSqlLleno_ = false;
}
