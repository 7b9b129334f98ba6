#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>
#include <QTcpSocket>
#include <QTimer>
#include <cstdint>

// TCP client to the ergometer: keeps the connection up, paces outgoing
// frames (one on the wire per answer or response window) and hands every
// received chunk on unchanged. A full queue still takes the test commands,
// in place of a queued poll or read. A device that stops answering while
// requests go out (a pulled cable leaves the socket open for hours) counts
// as lost. A link lost that way, or closed by the device, is connected again
// at once, and then at the supervision interval; a connection that lasts
// until a supervision tick earns the next drop its reconnect at once again.
class NetworkInterface : public QObject
{
    Q_OBJECT

public:
    static constexpr int kResponseWindowMs = 150;
    static constexpr int kSupervisionMs = 3000;
    static constexpr int kMaxQueued = 10;
    static constexpr int kLostLinkMs = 5000;

    NetworkInterface();
    ~NetworkInterface() override;

    int outstandingCount() const { return outstanding; }
    int queuedCount() const { return sendQueue.size(); }
    QAbstractSocket::SocketState socketState() const { return socket->state(); }
    // The link was dropped because the device left requests unanswered, and
    // nothing has come from it since: connected again, it is still not
    // known to answer.
    bool isDeviceSilent() const { return deviceSilent; }

    // Tests shorten the timers; the program keeps the defaults.
    void setResponseWindow(int ms) { responseTimer->setInterval(ms); }
    void setSupervisionInterval(int ms) { connectionTimer->setInterval(ms); }
    void setLostLinkTimeout(int ms) { silenceTimer->setInterval(ms); }
    bool responseWindowRunning() const { return responseTimer->isActive(); }

signals:
    void sig_netConnected();
    void sig_netDisconnected();
    void sig_dataReceived(QByteArray data);

public slots:
    void on_setNetIp(QString ip);
    void on_setNetPort(uint32_t port);
    void on_writeData(QByteArray data);

private slots:
    void on_responseTimerTimeout();
    void on_connectionTimerTimeout();
    void on_socketConnected();
    void on_socketDisconnected();
    void on_socketDataReady();
    void on_socketError(QAbstractSocket::SocketError error);
    void on_silenceTimerTimeout();

private:
    void writeFrame(const QByteArray &frame);
    void writeNextQueued();
    void queueWhenFull(const QByteArray &frame);
    void forgetSilence();
    void disconnectOnRequest();
    void connectNow();

    QTcpSocket *socket = nullptr;
    int32_t outstanding = 0;
    QTimer *responseTimer = nullptr;
    QTimer *connectionTimer = nullptr;
    QString address;
    uint32_t port = 0;
    QList<QByteArray> sendQueue;
    // Runs from the first frame written after an answer until the next answer.
    QTimer *silenceTimer = nullptr;
    int unansweredWrites = 0;
    // The next disconnection is the one a new address or port asked for.
    bool disconnectRequested = false;
    // Spent by a drop, so a device that ends every connection at once is
    // tried at the supervision interval, not in a loop.
    bool immediateReconnectEarned = true;
    bool deviceSilent = false;
};
