/*
 * Serves canned HTTP answers to local test clients. Each accepted socket gathers its bytes in
 * pending until a blank line ends the headers. The path is then taken from the request line,
 * recorded, and answered from responses with a fixed JSON content type and Connection: close. A
 * path with no response set gets status 404 and an empty body, because Response defaults to 404.
 * In silent mode the path is still recorded, but nothing is written and the socket stays open.
 */
#include "tests/support/localhttpserver.h"

#include <QHostAddress>
#include <QTcpSocket>

LocalHttpServer::LocalHttpServer(QObject *parent) : QObject(parent)
{
    connect(&server, &QTcpServer::newConnection, this, &LocalHttpServer::onNewConnection);
}

bool LocalHttpServer::start()
{
    // Port 0 lets the system pick a free port, so port() and urlFor only give usable values after
    // this succeeds.
    return server.listen(QHostAddress::LocalHost, 0);
}

quint16 LocalHttpServer::port() const
{
    return server.serverPort();
}

QString LocalHttpServer::urlFor(const QString &path) const
{
    return QStringLiteral("http://127.0.0.1:%1%2").arg(port()).arg(path);
}

void LocalHttpServer::setResponse(const QString &path, const QByteArray &body, int status,
                                  const QByteArray &extraHeaders)
{
    responses[path] = {status, extraHeaders, body};
}

void LocalHttpServer::setRedirect(const QString &path, const QString &location)
{
    responses[path] = {302, "Location: " + location.toUtf8() + "\r\n", QByteArray()};
}

void LocalHttpServer::onNewConnection()
{
    while (QTcpSocket *socket = server.nextPendingConnection()) {
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { onReadyRead(socket); });
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
            pending.remove(socket);
            socket->deleteLater();
        });
    }
}

void LocalHttpServer::onReadyRead(QTcpSocket *socket)
{
    QByteArray &received = pending[socket];
    received += socket->readAll();
    const int headerEnd = received.indexOf("\r\n\r\n");
    if (headerEnd < 0)
        return;
    // For "GET /a HTTP/1.1" the second space-separated field, "/a", is the path; a request line
    // without a space gives an empty path.
    const QList<QByteArray> requestLine = received.left(received.indexOf("\r\n")).split(' ');
    const QString path = requestLine.size() > 1 ? QString::fromLatin1(requestLine.at(1)) : QString();
    // The buffer is cleared as soon as the headers are complete, so any request body after the
    // blank line is dropped.
    received.clear();
    requestedPaths.append(path);
    if (silentMode)
        return;
    const Response response = responses.value(path);
    QByteArray answer = "HTTP/1.1 " + QByteArray::number(response.status) + " Test\r\n";
    answer += "Content-Type: application/json\r\n";
    answer += "Content-Length: " + QByteArray::number(response.body.size()) + "\r\n";
    answer += "Connection: close\r\n" + response.headers + "\r\n" + response.body;
    socket->write(answer);
    socket->disconnectFromHost();
}
