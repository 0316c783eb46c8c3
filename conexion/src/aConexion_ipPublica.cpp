// aConexion: the public address of this workstation, as the maker's web
// service sees it. One short GET; registration never waits on it for long.
#include "conexion/aConexion.h"

#include <comun/servidorCentral.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QHostAddress>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QRegularExpression>
#include <QTimer>
#include <QUrl>

namespace {

constexpr int kEsperaMs = 3000;
// An address is a few dozen characters; anything longer is not one.
constexpr qint64 kMaximoRespuesta = 256;
// The column that keeps it.
constexpr qsizetype kLargoColumnaIp = 20;

// Only an IPv4 in dotted form or an IPv6 address (no zone) is accepted.
QString comoDireccionIp(const QByteArray& cuerpo)
{
    const QString texto = QString::fromLatin1(cuerpo).trimmed();
    if (texto.isEmpty() || texto.size() > kLargoColumnaIp)
        return QString();
    static const QRegularExpression ipv4(QStringLiteral("^\\d{1,3}(\\.\\d{1,3}){3}$"));
    static const QRegularExpression ipv6(QStringLiteral("^[0-9A-Fa-f:.]+$"));
    const bool forma = ipv4.match(texto).hasMatch() || (texto.contains(QLatin1Char(':')) && ipv6.match(texto).hasMatch());
    QHostAddress direccion;
    if (!forma || !direccion.setAddress(texto))
        return QString();
    return texto;
}

}  // namespace

QString aConexion::urlIpPublica()
{
    // The central directory's server, the administrator's setting; its
    // ",port" is the database's, so only the host (which may carry an HTTP
    // ":port") names the web service.
    QString servidor = separaServidorCentral(servidorCentral()).anfitrion;
    if (!servidor.contains(QStringLiteral("://")))
        servidor = QStringLiteral("http://") + servidor;
    while (servidor.endsWith(QLatin1Char('/')))
        servidor.chop(1);
    return servidor + QStringLiteral("/vox9/getIpPublica.php");
}

QString aConexion::ipPublica()
{
    if (!QCoreApplication::instance())
        return QString();
    const QUrl url(urlIpPublica());
    if (!url.isValid() || url.host().isEmpty())
        return QString();

    QNetworkAccessManager red;
    QNetworkRequest peticion(url);
    peticion.setTransferTimeout(kEsperaMs);
    peticion.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    QNetworkReply* respuesta = red.get(peticion);
    QEventLoop bucle;
    QTimer limite;
    limite.setSingleShot(true);
    QObject::connect(respuesta, &QNetworkReply::finished, &bucle, &QEventLoop::quit);
    QObject::connect(&limite, &QTimer::timeout, respuesta, &QNetworkReply::abort);
    // A server that keeps sending never ends the wait either.
    QObject::connect(respuesta, &QNetworkReply::downloadProgress, respuesta, [respuesta](qint64 recibido, qint64) {
        if (recibido > kMaximoRespuesta)
            respuesta->abort();
    });
    limite.start(kEsperaMs);
    if (!respuesta->isFinished())
        bucle.exec(QEventLoop::ExcludeUserInputEvents);

    QString ip;
    const int estado = respuesta->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (respuesta->error() == QNetworkReply::NoError && estado == 200)
        ip = comoDireccionIp(respuesta->read(kMaximoRespuesta + 1));
    delete respuesta;
    return ip;
}
