#pragma once

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QStringList>
#include <QTcpServer>

class QTcpSocket;

// A small HTTP/1.1 server on 127.0.0.1 for the update check's tests: each
// path answers with a status, headers and a body set by the test, or not
// at all while silent. Every request's path is recorded.
class LocalHttpServer : public QObject
{
    Q_OBJECT

public:
    explicit LocalHttpServer(QObject *parent = nullptr);

    bool start();
    quint16 port() const;
    QString urlFor(const QString &path) const;

    void setResponse(const QString &path, const QByteArray &body, int status = 200,
                     const QByteArray &extraHeaders = QByteArray());
    // A redirect to any address, sent as it stands.
    void setRedirect(const QString &path, const QString &location);
    // Accepts requests but never answers them.
    void setSilent(bool silent) { silentMode = silent; }

    const QStringList &requests() const { return requestedPaths; }

private:
    struct Response {
        int status = 404;
        QByteArray headers;
        QByteArray body;
    };

    void onNewConnection();
    void onReadyRead(QTcpSocket *socket);

    QTcpServer server;
    QHash<QString, Response> responses;
    QHash<QTcpSocket *, QByteArray> pending;
    QStringList requestedPaths;
    bool silentMode = false;
};
