#include "link/networkinterface.h"

#include "link/deviceaddress.h"
#include "link/requestpriority.h"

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

    silenceTimer = new QTimer(this);
    silenceTimer->setInterval(kLostLinkMs);
    silenceTimer->setSingleShot(true);
    connect(silenceTimer, &QTimer::timeout, this, &NetworkInterface::on_silenceTimerTimeout);
}

NetworkInterface::~NetworkInterface()
{
    // The socket's disconnected signal must not reach a half-destroyed object.
    socket->disconnect(this);
}

void NetworkInterface::on_setNetIp(QString ip)
{
    // The socket would read a loose form such as "127.1" as some other host:
    // no link is made until a valid address comes.
    address = acceptedDeviceAddress(ip);
    if (address.isEmpty())
        qDebug().noquote() << QString("Network: address \"%1\" refused, not connecting").arg(ip);
    disconnectOnRequest();
}

// The new address or port is tried at the next supervision tick.
void NetworkInterface::disconnectOnRequest()
{
    immediateReconnectEarned = true; // a new link
    deviceSilent = false;
    if (socket->state() == QAbstractSocket::ConnectedState)
        disconnectRequested = true;
    socket->disconnectFromHost();
}

void NetworkInterface::on_setNetPort(uint32_t newPort)
{
    if (newPort < 1 || newPort > 65535) {
        qDebug() << "Network: port" << newPort << "is outside 1..65535 and was refused";
        return;
    }
    port = newPort;
    disconnectOnRequest();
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
            queueWhenFull(data);
            return;
        }
        sendQueue.append(data);
    }
    ++outstanding;
}

void NetworkInterface::queueWhenFull(const QByteArray &frame)
{
    if (requestPriority(frame) != RequestPriority::Urgent) {
        qDebug().noquote() << "Network: send queue full, frame dropped:" << frame.toHex(' ');
        return;
    }
    // One counted frame for another, so outstanding stays.
    for (QByteArray &queued : sendQueue) {
        if (requestPriority(queued) == RequestPriority::Replaceable) {
            qDebug().noquote() << "Network: send queue full, request" << requestIdText(queued)
                               << "dropped for" << requestIdText(frame);
            queued = frame;
            return;
        }
    }
    // Nothing to give way: the queue grows by this one rather than lose it.
    sendQueue.append(frame);
    ++outstanding;
}

void NetworkInterface::on_socketDataReady()
{
    forgetSilence();
    deviceSilent = false;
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
        immediateReconnectEarned = true;
        emit sig_netConnected();
        return;
    }
    emit sig_netDisconnected();
    // A lookup, connect or close that hangs must never block reconnecting.
    if (state != QAbstractSocket::UnconnectedState)
        socket->abort();
    connectNow();
}

void NetworkInterface::connectNow()
{
    if (address.isEmpty() || port == 0 || socket->state() != QAbstractSocket::UnconnectedState)
        return;
    socket->connectToHost(address, static_cast<quint16>(port), QIODevice::ReadWrite,
                          QAbstractSocket::AnyIPProtocol);
}

void NetworkInterface::on_socketConnected()
{
    forgetSilence();
    emit sig_netConnected();
}

void NetworkInterface::on_socketDisconnected()
{
    forgetSilence();
    emit sig_netDisconnected();
    if (disconnectRequested) {
        disconnectRequested = false;
        return;
    }
    // A drop nobody asked for (the device closed the connection, or it went
    // silent): the next attempt goes out at once, and the supervision
    // interval counts from it, so a failing one is not repeated at once.
    // A connection ended before the next tick waits for the tick.
    if (!immediateReconnectEarned)
        return;
    immediateReconnectEarned = false;
    connectionTimer->start();
    QTimer::singleShot(0, this, &NetworkInterface::connectNow);
}

void NetworkInterface::forgetSilence()
{
    silenceTimer->stop();
    unansweredWrites = 0;
}

void NetworkInterface::on_silenceTimerTimeout()
{
    // One request the device ignores is no lost link; requests that keep
    // going out unanswered are.
    if (unansweredWrites < 2 || socket->state() != QAbstractSocket::ConnectedState) {
        forgetSilence();
        return;
    }
    qDebug().noquote() << QStringLiteral("Network: no answer for %1 ms while sending, link dropped")
                              .arg(silenceTimer->interval());
    // Dropped like a connection the device closed: connected again at once.
    deviceSilent = true;
    socket->abort();
}

void NetworkInterface::on_socketError(QAbstractSocket::SocketError)
{
    qDebug().noquote() << QString("Socket Error: ") + socket->errorString();
}

void NetworkInterface::writeFrame(const QByteArray &frame)
{
    socket->write(frame);
    socket->flush();
    if (unansweredWrites++ == 0)
        silenceTimer->start();
}

void NetworkInterface::writeNextQueued()
{
    if (sendQueue.isEmpty())
        return;
    const QByteArray frame = sendQueue.takeFirst();
    if (socket->state() == QAbstractSocket::ConnectedState)
        writeFrame(frame);
    else
        qDebug().noquote() << "Network: link down, request" << requestIdText(frame) << "dropped";
}
