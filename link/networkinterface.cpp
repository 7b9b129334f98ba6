#include "link/networkinterface.h"

#include <QDebug>

NetworkInterface::NetworkInterface()
{
    socket = new QTcpSocket(this);
    socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    socket->setSocketOption(QAbstractSocket::KeepAliveOption, 1);

    connect(socket, &QTcpSocket::readyRead, this, &NetworkInterface::on_socketDataReady);
    connect(socket, &QTcpSocket::errorOccurred, this, &NetworkInterface::on_socketError);
    connect(socket, &QTcpSocket::connected, this, &NetworkInterface::on_socketConnected);
    connect(socket, &QTcpSocket::disconnected, this, &NetworkInterface::on_socketDisconnected);

    responseTimer = new QTimer(this);
    responseTimer->setInterval(kResponseWindowMs);
    connect(responseTimer, &QTimer::timeout, this, &NetworkInterface::on_responseTimerTimeout);

    connectionTimer = new QTimer(this);
    connectionTimer->setInterval(kSupervisionMs);
    connect(connectionTimer, &QTimer::timeout, this, &NetworkInterface::on_connectionTimerTimeout);
    connectionTimer->start();
}

NetworkInterface::~NetworkInterface()
{
    // The socket's disconnected signal must not reach a half-destroyed object.
    socket->disconnect(this);
}

void NetworkInterface::on_setNetIp(QString ip)
{
    address = ip;
    socket->disconnectFromHost();
}

void NetworkInterface::on_setNetPort(uint32_t newPort)
{
    if (newPort < 1 || newPort > 65535) {
        qDebug() << "Network: port" << newPort << "is outside 1..65535 and was refused";
        return;
    }
    port = newPort;
    socket->disconnectFromHost();
}

void NetworkInterface::on_writeData(QByteArray data)
{
    if (socket->state() != QAbstractSocket::ConnectedState)
        return;

    if (outstanding == 0) {
        writeFrame(data);
        responseTimer->start();
    } else {
        // A slow answer must not let identical poll frames crowd a stop or
        // control frame out of the queue.
        if (sendQueue.contains(data)) {
            qDebug().noquote() << "Network: frame already queued, dropped:" << data.toHex(' ');
            return;
        }
        if (sendQueue.size() >= kMaxQueued) {
            qDebug().noquote() << "Network: send queue full, frame dropped:" << data.toHex(' ');
            return;
        }
        sendQueue.append(data);
    }
    ++outstanding;
}

void NetworkInterface::on_socketDataReady()
{
    emit sig_dataReceived(socket->readAll());

    if (outstanding > 0) {
        --outstanding;
        responseTimer->start();
    } else {
        responseTimer->stop();
    }
    writeNextQueued();
}

void NetworkInterface::on_responseTimerTimeout()
{
    if (outstanding > 0)
        --outstanding;
    else
        responseTimer->stop();
    writeNextQueued();
}

void NetworkInterface::on_connectionTimerTimeout()
{
    const auto state = socket->state();
    if (state == QAbstractSocket::ConnectedState) {
        emit sig_netConnected();
        return;
    }
    emit sig_netDisconnected();
    // A lookup, connect or close that hangs must never block reconnecting.
    if (state != QAbstractSocket::UnconnectedState)
        socket->abort();
    if (address.isEmpty() || port == 0)
        return;
    socket->connectToHost(address, static_cast<quint16>(port), QIODevice::ReadWrite,
                          QAbstractSocket::AnyIPProtocol);
}

void NetworkInterface::on_socketConnected()
{
    emit sig_netConnected();
}

void NetworkInterface::on_socketDisconnected()
{
    emit sig_netDisconnected();
}

void NetworkInterface::on_socketError(QAbstractSocket::SocketError)
{
    qDebug().noquote() << QString("Socket Error: ") + socket->errorString();
}

void NetworkInterface::writeFrame(const QByteArray &frame)
{
    socket->write(frame);
    socket->flush();
}

void NetworkInterface::writeNextQueued()
{
    if (sendQueue.isEmpty())
        return;
    const QByteArray frame = sendQueue.takeFirst();
    if (socket->state() == QAbstractSocket::ConnectedState)
        writeFrame(frame);
}
