/*
 * Asks an update server whether a newer version exists and offers to open its page. Options and
 * results are kept per URL in the checks map, whose entries the setters create on first use.
 * checkForUpdates checks the address and sends at most one GET per URL at a time, with a timeout,
 * user-verified redirects and a size cap. onReplyFinished parses the body, and finishCheck emits
 * checkingFinished before it queues the question or the no-update notice. Questions always open
 * from the event loop, and while held back they wait in questionsWaiting until the hold is
 * released.
 */
#include "app/qsimpleupdater.h"

#include "screens/common/messagebox.h"
#include "screens/common/messageboxspacer.h"

#include <QDebug>
#include <QDesktopServices>
#include <QHostAddress>
#include <QMessageBox>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

namespace {
// Caps the redirect hops; each hop must also pass isPermittedRedirect.
constexpr int kMaxRedirects = 5;

// The page to open for an update: the document's https "open-url", else its
// https "download-url"; anything else is never opened, nor an address with
// a user name or password in it (the browser would send them on).
QUrl pageToOpen(const UpdateDocument &document)
{
    // open-url is tried first; download-url is used only when open-url fails the tests.
    for (const QString &candidate : {document.openUrl(), document.downloadUrl()}) {
        const QUrl url(candidate, QUrl::StrictMode);
        if (url.isValid() && url.scheme() == QLatin1String("https") && !url.host().isEmpty()
            && url.userInfo().isEmpty())
            return url;
    }
    // An empty URL tells askQuestion that nothing is to be opened.
    return QUrl();
}
} // namespace

QSimpleUpdater::QSimpleUpdater(QObject *parent)
    : QObject(parent), network(new QNetworkAccessManager(this))
{
}

// Created on the first call and shared by every later caller; it has no Qt parent.
QSimpleUpdater *QSimpleUpdater::getInstance()
{
    static QSimpleUpdater *instance = new QSimpleUpdater;
    return instance;
}

bool QSimpleUpdater::isPermittedUrl(const QUrl &url)
{
    if (!url.isValid() || url.host().isEmpty())
        return false;
    if (url.scheme() == QLatin1String("https"))
        return true;
    if (url.scheme() != QLatin1String("http"))
        return false;
    const QHostAddress address(url.host());
    return address.protocol() == QAbstractSocket::IPv4Protocol && address.isLoopback();
}

// Plain http stays for a built-in loopback address (the tests' server); a
// server may not send the check on to a plain-http service of this computer.
bool QSimpleUpdater::isPermittedRedirect(const QUrl &url)
{
    return url.isValid() && !url.host().isEmpty() && url.scheme() == QLatin1String("https");
}

void QSimpleUpdater::setModuleVersion(const QString &url, const QString &version)
{
    // operator[] creates the entry, so the setters and checkForUpdates may run in any order.
    checks[url].moduleVersion = version;
}

void QSimpleUpdater::setNotifyOnFinish(const QString &url, bool notify)
{
    checks[url].notifyOnFinish = notify;
}

void QSimpleUpdater::setNotifyOnUpdate(const QString &url, bool notify)
{
    checks[url].notifyOnUpdate = notify;
}

void QSimpleUpdater::setDownloaderEnabled(const QString &, bool) {}

UpdateDocument QSimpleUpdater::document(const QString &url) const
{
    // value() returns a default Check for an unknown URL without inserting one, so the document is
    // empty.
    return checks.value(url).document;
}

void QSimpleUpdater::checkForUpdates(const QString &url)
{
    if (url.isEmpty()) {
        qDebug() << "Update check: no update server is built in; nothing requested.";
        return;
    }
    const QUrl address(url, QUrl::StrictMode);
    if (!isPermittedUrl(address)) {
        qDebug() << "Update check refused: only https addresses are asked:" << url;
        return;
    }
    Check &check = checks[url];
    // A check already under way for this URL is not repeated; its reply serves this call too.
    if (check.reply)
        return;
    QNetworkRequest request(address);
    request.setTransferTimeout(transferTimeoutMs);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::UserVerifiedRedirectPolicy);
    request.setMaximumRedirectsAllowed(kMaxRedirects);
    // The reply is deleted in onReplyFinished, which also clears this pointer so a later check can
    // start.
    check.reply = network->get(request);
    watchReply(url, check.reply);
}

void QSimpleUpdater::watchReply(const QString &url, QNetworkReply *reply)
{
    // Under UserVerifiedRedirectPolicy a hop is followed only after redirectAllowed is emitted;
    // abort ends the reply with an error that onReplyFinished records.
    connect(reply, &QNetworkReply::redirected, reply, [reply](const QUrl &target) {
        if (isPermittedRedirect(target)) {
            emit reply->redirectAllowed();
            return;
        }
        qDebug() << "Update check: redirect refused:" << target.toString();
        reply->abort();
    });
    connect(reply, &QNetworkReply::downloadProgress, reply, [reply](qint64 received, qint64 total) {
        // Both the bytes so far and the announced total are tested; the total is -1 when the
        // server gives none, so only the received count can trigger then.
        if (received > UpdateDocument::kMaxBytes || total > UpdateDocument::kMaxBytes) {
            qDebug() << "Update check: the document is too large; aborted.";
            reply->abort();
        }
    });
    connect(reply, &QNetworkReply::finished, this,
            [this, url, reply] { onReplyFinished(url, reply); });
}

void QSimpleUpdater::onReplyFinished(const QString &url, QNetworkReply *reply)
{
    // deleteLater keeps the reply readable for the rest of this function.
    reply->deleteLater();
    Check &check = checks[url];
    check.reply = nullptr;
    if (reply->error() != QNetworkReply::NoError) {
        // Cleared so an earlier result cannot linger after a failed or aborted check.
        check.document = UpdateDocument();
        qDebug() << "Update check failed:" << reply->errorString();
    } else {
        // Reading one byte past the cap hands parse a body that is still too long, instead of one
        // cut to exactly the limit.
        check.document = UpdateDocument::parse(reply->read(UpdateDocument::kMaxBytes + 1));
        if (!check.document.isValid())
            qDebug() << "Update check: document refused:" << check.document.error();
    }
    finishCheck(url);
}

void QSimpleUpdater::finishCheck(const QString &url)
{
    const Check &check = checks[url];
    // Emitted for every finished check, failed ones included, before any box is queued.
    emit checkingFinished(url);
    if (check.document.isNewerThan(check.moduleVersion)) {
        if (check.notifyOnUpdate)
            queueQuestion(url);
    } else if (check.notifyOnFinish && check.document.isValid()) {
        openFromEventLoop(this, [this] { showNoUpdateNotice(); });
    }
}

void QSimpleUpdater::setQuestionHeldBack(bool held)
{
    questionHeldBack = held;
    if (held)
        return;
    // Copied and cleared before the replay, so the loop never walks a list that queueQuestion
    // appends to.
    const QStringList waiting = questionsWaiting;
    questionsWaiting.clear();
    for (const QString &url : waiting)
        queueQuestion(url);
}

void QSimpleUpdater::queueQuestion(const QString &url)
{
    if (questionHeldBack) {
        // Duplicates collapse: one question per URL, however many checks finished while held.
        if (!questionsWaiting.contains(url))
            questionsWaiting.append(url);
        return;
    }
    // Never inside the reply's slot: the box's loop would run under it.
    openFromEventLoop(this, [this, url] {
        // The hold is checked again when the deferred call runs, so a test started in between
        // sends the question back to wait.
        if (questionHeldBack)
            queueQuestion(url);
        else
            askQuestion(url);
    });
}

void QSimpleUpdater::askQuestion(const QString &url)
{
    // Copied before exec, because a new result could replace the entry while the box's loop runs.
    const UpdateDocument document = checks.value(url).document;
    QMessageBox box;
    box.setText(QStringLiteral("Information"));
    box.setInformativeText(QStringLiteral("Version %1 is available (this is %2).\n"
                                          "Would you like to download the update now?")
                               .arg(document.latestVersion().toString(),
                                    checks.value(url).moduleVersion));
    box.setDetailedText(document.changelog());
    // Text from the server's document is shown literally, not as rich text.
    box.setTextFormat(Qt::PlainText);
    box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
    // No is the default, so pressing Enter declines.
    box.setDefaultButton(QMessageBox::No);
    box.setIcon(QMessageBox::Question);
    box.setModal(true);
    addMessageBoxSpacer(&box);
    if (box.exec() != QMessageBox::Yes)
        return;
    const QUrl page = pageToOpen(document);
    if (page.isEmpty()) {
        qDebug() << "Update check: the document names no https page to open.";
        return;
    }
    // Opens the page with the system's default handler; the result is not checked.
    QDesktopServices::openUrl(page);
}

void QSimpleUpdater::showNoUpdateNotice()
{
    QMessageBox box;
    box.setText(QStringLiteral("Information"));
    box.setInformativeText(QStringLiteral("No updates are available for the moment."));
    box.setStandardButtons(QMessageBox::Ok);
    box.setIcon(QMessageBox::Information);
    box.setModal(true);
    addMessageBoxSpacer(&box);
    box.exec();
}
