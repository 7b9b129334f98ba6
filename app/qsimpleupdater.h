#pragma once

#include "app/updatedocument.h"

#include <QHash>
#include <QObject>
#include <QString>
#include <QUrl>

class QNetworkAccessManager;
class QNetworkReply;

// Our own update check, with the calls and the signal of the update-check
// kit the window was written for. It fetches the server's JSON document
// over https (plain http only from 127.0.0.0/8, for tests; redirects only
// to https), compares its version with the module version and asks whether
// to get the newer one.
// Nothing is downloaded or run: Yes opens the https page the document names
// in the browser.
class QSimpleUpdater : public QObject
{
    Q_OBJECT

public:
    static constexpr int kTransferTimeoutMs = 10000;

    static QSimpleUpdater *getInstance();

    void setModuleVersion(const QString &url, const QString &version);
    void setNotifyOnFinish(const QString &url, bool notify);
    void setNotifyOnUpdate(const QString &url, bool notify);
    // Kept for the kit's call sequence: nothing is ever downloaded or run
    // here, so an update is only opened in the browser either way.
    void setDownloaderEnabled(const QString &url, bool enabled);
    void checkForUpdates(const QString &url);

    // While held back (a test runs), a due question waits and opens once
    // released.
    void setQuestionHeldBack(bool held);

    // What the last finished check of that URL read (invalid before).
    UpdateDocument document(const QString &url) const;

    // Tests shorten the transfer time-out.
    void setTransferTimeout(int milliseconds) { transferTimeoutMs = milliseconds; }

    // https with a host, or http to an address in 127.0.0.0/8.
    static bool isPermittedUrl(const QUrl &url);
    // Where a redirect of the check may lead: https only.
    static bool isPermittedRedirect(const QUrl &url);

signals:
    void checkingFinished(const QString &url);

private:
    struct Check {
        QString moduleVersion;
        bool notifyOnFinish = true;
        bool notifyOnUpdate = true;
        QNetworkReply *reply = nullptr;
        UpdateDocument document;
    };

    explicit QSimpleUpdater(QObject *parent = nullptr);

    void watchReply(const QString &url, QNetworkReply *reply);
    void onReplyFinished(const QString &url, QNetworkReply *reply);
    void finishCheck(const QString &url);
    void queueQuestion(const QString &url);
    void askQuestion(const QString &url);
    void showNoUpdateNotice();

    QNetworkAccessManager *network = nullptr;
    QHash<QString, Check> checks;
    QStringList questionsWaiting;
    bool questionHeldBack = false;
    int transferTimeoutMs = kTransferTimeoutMs;
};
