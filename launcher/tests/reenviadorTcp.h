#pragma once
// A TCP forwarder for tests: listens on a port of 127.0.0.1 and passes every
// connection on, both ways, to another address. It runs in a thread of its
// own, because the code under test blocks its thread in driver calls.

#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>

#include <atomic>
#include <future>

class ReenviadorTcp : public QThread {
public:
    ReenviadorTcp(QString destino, quint16 puertoDestino) : destino_(std::move(destino)), puertoDestino_(puertoDestino) {}
    ~ReenviadorTcp() override
    {
        quit();
        wait();
    }

    // Starts listening on `puerto`; false when it cannot (the port is taken).
    bool escucha(quint16 puerto)
    {
        puerto_ = puerto;
        escuchando_ = std::promise<bool>();
        auto listo = escuchando_.get_future();
        start();
        if (listo.get())
            return true;
        wait();
        return false;
    }

    // Connections accepted so far.
    int conexiones() const { return conexiones_; }

protected:
    void run() override
    {
        QTcpServer servidor;
        const bool ok = servidor.listen(QHostAddress::LocalHost, puerto_);
        escuchando_.set_value(ok);
        if (!ok)
            return;
        QObject::connect(&servidor, &QTcpServer::newConnection, &servidor, [this, &servidor] {
            while (QTcpSocket* cliente = servidor.nextPendingConnection()) {
                ++conexiones_;
                auto* remoto = new QTcpSocket(cliente);
                QObject::connect(cliente, &QTcpSocket::readyRead, remoto, [cliente, remoto] { remoto->write(cliente->readAll()); });
                QObject::connect(remoto, &QTcpSocket::readyRead, cliente, [cliente, remoto] { cliente->write(remoto->readAll()); });
                QObject::connect(cliente, &QTcpSocket::disconnected, remoto, &QTcpSocket::disconnectFromHost);
                QObject::connect(remoto, &QTcpSocket::disconnected, cliente, &QTcpSocket::disconnectFromHost);
                QObject::connect(cliente, &QTcpSocket::disconnected, cliente, &QObject::deleteLater);
                remoto->connectToHost(destino_, puertoDestino_);
            }
        });
        exec();
    }

private:
    const QString destino_;
    const quint16 puertoDestino_;
    quint16 puerto_ = 0;
    std::promise<bool> escuchando_;
    std::atomic<int> conexiones_{0};
};
