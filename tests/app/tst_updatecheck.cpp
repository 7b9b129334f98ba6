#include "app/qsimpleupdater.h"
#include "tests/support/dialoganswerer.h"
#include "tests/support/localhttpserver.h"
#include "tests/support/testmain.h"

#include <QAbstractButton>
#include <QDesktopServices>
#include <QFile>
#include <QSignalSpy>
#include <QTextEdit>

// The program's resources sit in a static library; this pulls them in.
// (Q_INIT_RESOURCE must be used outside any namespace.)
static void initResources()
{
    Q_INIT_RESOURCE(resources);
}

namespace {
QByteArray documentFor(const QString &platform, const QString &fields)
{
    return QStringLiteral("{\"updates\": {\"%1\": {%2}}}").arg(platform, fields).toUtf8();
}

QByteArray linuxDocument(const QString &fields)
{
    return documentFor(UpdateDocument::platformKey(), fields);
}

QString programStyleSheet()
{
    initResources();
    QFile style(":/style/stylesheets/styleSheet.css");
    return style.open(QIODevice::ReadOnly) ? QString::fromUtf8(style.readAll()) : QString();
}

// How far the widget's lightest or darkest pixel lies from its background
// (the colour of its bottom-right corner), in grey levels: about 0 when
// its text has the background's colour.
int contrastOf(QWidget *widget)
{
    const QImage image = widget->grab().toImage();
    const int background = qGray(image.pixel(image.width() - 1, image.height() - 1));
    int contrast = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            contrast = std::max(contrast, std::abs(qGray(image.pixel(x, y)) - background));
    return contrast;
}
} // namespace

// Receives what the updater would open in the browser.
class OpenedUrls : public QObject
{
    Q_OBJECT

public:
    QList<QUrl> urls;

public slots:
    void open(const QUrl &url) { urls.append(url); }
};

class TstUpdateCheck : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void permittedUrls_data();
    void permittedUrls();
    void permittedRedirects_data();
    void permittedRedirects();
    void documents_data();
    void documents();
    void emptyAddressRequestsNothing();
    void questionWaitsWhileHeldBack();
    void detailsAreReadableUnderTheProgramsStyle();

private:
    // Runs one check and waits for its end and any question it raises.
    void runCheck(const QString &url);

    LocalHttpServer server;
    OpenedUrls opened;
    int checkNumber = 0;
};

void TstUpdateCheck::initTestCase()
{
    QVERIFY(server.start());
    // No browser ever starts: every https or http page opened lands here.
    QDesktopServices::setUrlHandler("https", &opened, "open");
    QDesktopServices::setUrlHandler("http", &opened, "open");
    QSimpleUpdater::getInstance()->setTransferTimeout(500);
}

void TstUpdateCheck::cleanupTestCase()
{
    QDesktopServices::unsetUrlHandler("https");
    QDesktopServices::unsetUrlHandler("http");
}

void TstUpdateCheck::permittedUrls_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<bool>("permitted");
    QTest::newRow("https") << "https://updates.invalid/zav_ergo/zav_ergo_updates.json" << true;
    QTest::newRow("http loopback") << "http://127.0.0.1:8080/u.json" << true;
    QTest::newRow("http loopback range") << "http://127.20.30.40/u.json" << true;
    QTest::newRow("http by name") << "http://localhost/u.json" << false;
    QTest::newRow("http elsewhere") << "http://updates.invalid/u.json" << false;
    QTest::newRow("ftp") << "ftp://127.0.0.1/u.json" << false;
    QTest::newRow("no host") << "https:///u.json" << false;
    QTest::newRow("empty") << "" << false;
}

void TstUpdateCheck::permittedUrls()
{
    QFETCH(QString, url);
    QFETCH(bool, permitted);
    QCOMPARE(QSimpleUpdater::isPermittedUrl(QUrl(url, QUrl::StrictMode)), permitted);
}

void TstUpdateCheck::permittedRedirects_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<bool>("permitted");
    QTest::newRow("https") << "https://updates.invalid/zav_ergo/zav_ergo_updates.json" << true;
    QTest::newRow("https loopback") << "https://127.0.0.1:8443/u.json" << true;
    // A hostile server must not reach a plain-http service of this computer.
    QTest::newRow("http loopback") << "http://127.0.0.1:8080/u.json" << false;
    QTest::newRow("http loopback range") << "http://127.20.30.40/u.json" << false;
    QTest::newRow("http elsewhere") << "http://updates.invalid/u.json" << false;
    QTest::newRow("ftp") << "ftp://127.0.0.1/u.json" << false;
    QTest::newRow("no host") << "https:///u.json" << false;
}

void TstUpdateCheck::permittedRedirects()
{
    QFETCH(QString, url);
    QFETCH(bool, permitted);
    QCOMPARE(QSimpleUpdater::isPermittedRedirect(QUrl(url, QUrl::StrictMode)), permitted);
}

void TstUpdateCheck::runCheck(const QString &url)
{
    QSimpleUpdater *updater = QSimpleUpdater::getInstance();
    QSignalSpy finished(updater, &QSimpleUpdater::checkingFinished);
    updater->setModuleVersion(url, "1.3.0");
    updater->setNotifyOnFinish(url, false);
    updater->setNotifyOnUpdate(url, true);
    updater->setDownloaderEnabled(url, true);
    updater->checkForUpdates(url);
    QVERIFY(finished.wait(5000));
    QCOMPARE(finished.first().first().toString(), url);
    // A question opens from the event loop after the reply's slot.
    QTest::qWait(200);
}

void TstUpdateCheck::documents_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("special");
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("asked");
    QTest::addColumn<QString>("openedUrl");

    const int yes = QMessageBox::Yes;
    const QString both = "\"latest-version\": \"1.4.0\", \"open-url\": \"https://zav.invalid/news\", "
                         "\"download-url\": \"https://zav.invalid/setup.exe\", "
                         "\"changelog\": \"<b>fixes</b>\"";
    QTest::newRow("older") << linuxDocument("\"latest-version\": \"1.2.9\"") << "" << yes << false << "";
    QTest::newRow("equal") << linuxDocument("\"latest-version\": \"1.3.0\"") << "" << yes << false << "";
    QTest::newRow("newer, Yes opens the page") << linuxDocument(both) << "" << yes << true
                                               << "https://zav.invalid/news";
    QTest::newRow("newer, No opens nothing") << linuxDocument(both) << "" << int(QMessageBox::No)
                                             << true << "";
    QTest::newRow("newer by a later digit") << linuxDocument("\"latest-version\": \"1.3.10\", "
                                                             "\"download-url\": \"https://zav.invalid/s\"")
                                            << "" << yes << true << "https://zav.invalid/s";
    QTest::newRow("plain-http page skipped")
        << linuxDocument("\"latest-version\": \"2.0\", \"open-url\": \"http://zav.invalid/news\", "
                         "\"download-url\": \"https://zav.invalid/setup\"")
        << "" << yes << true << "https://zav.invalid/setup";
    QTest::newRow("page with credentials skipped")
        << linuxDocument("\"latest-version\": \"2.0\", \"open-url\": \"https://user:pass@zav.invalid/news\", "
                         "\"download-url\": \"https://zav.invalid/setup\"")
        << "" << yes << true << "https://zav.invalid/setup";
    QTest::newRow("download with a user name")
        << linuxDocument("\"latest-version\": \"2.0\", \"download-url\": \"https://user@zav.invalid/setup\"")
        << "" << yes << true << "";
    QTest::newRow("no https page") << linuxDocument("\"latest-version\": \"2.0\", "
                                                    "\"open-url\": \"file:///bin/sh\"")
                                   << "" << yes << true << "";
    QTest::newRow("version as number") << linuxDocument("\"latest-version\": 2") << "" << yes
                                       << false << "";
    QTest::newRow("version with text") << linuxDocument("\"latest-version\": \"2.0-beta\"") << ""
                                       << yes << false << "";
    QTest::newRow("url as number") << linuxDocument("\"latest-version\": \"2.0\", \"open-url\": 5")
                                   << "" << yes << false << "";
    QTest::newRow("other platform only") << documentFor("windows-only", "\"latest-version\": \"9.0\"")
                                         << "" << yes << false << "";
    QTest::newRow("not json") << QByteArray("<html>") << "" << yes << false << "";
    QTest::newRow("oversized") << linuxDocument("\"latest-version\": \"9.0\", \"changelog\": \""
                                                + QString(70 * 1024, 'x') + "\"")
                               << "" << yes << false << "";
    QTest::newRow("silent server") << linuxDocument(both) << "silent" << yes << false << "";
    QTest::newRow("redirect off loopback") << linuxDocument(both) << "redirect away" << yes << false
                                           << "";
    QTest::newRow("redirect to plain http on loopback") << linuxDocument(both) << "redirect here"
                                                        << yes << false << "";
}

void TstUpdateCheck::documents()
{
    QFETCH(QByteArray, body);
    QFETCH(QString, special);
    QFETCH(int, answer);
    QFETCH(bool, asked);
    QFETCH(QString, openedUrl);

    const QString path = QStringLiteral("/zav_ergo/%1/zav_ergo_updates.json").arg(++checkNumber);
    server.setSilent(special == "silent");
    if (special == "redirect away") {
        server.setRedirect(path, "http://updates.invalid/zav_ergo/zav_ergo_updates.json");
    } else if (special == "redirect here") {
        server.setRedirect(path, server.urlFor(path + ".moved"));
        server.setResponse(path + ".moved", body);
    } else {
        server.setResponse(path, body);
    }
    opened.urls.clear();
    DialogAnswerer answerer;
    answerer.answer(QMessageBox::StandardButton(answer));
    runCheck(server.urlFor(path));
    server.setSilent(false);

    QCOMPARE(answerer.seen().size(), asked ? 1 : 0);
    if (asked) {
        QCOMPARE(answerer.seen().first().text, QString("Information"));
        QVERIFY(answerer.seen().first().informativeText.contains(
            "Would you like to download the update now?"));
    }
    QCOMPARE(opened.urls.size(), openedUrl.isEmpty() ? 0 : 1);
    if (!openedUrl.isEmpty())
        QCOMPARE(opened.urls.first().toString(), openedUrl);
}

void TstUpdateCheck::emptyAddressRequestsNothing()
{
    const int before = server.requests().size();
    QSignalSpy finished(QSimpleUpdater::getInstance(), &QSimpleUpdater::checkingFinished);
    QSimpleUpdater::getInstance()->checkForUpdates(QString());
    QSimpleUpdater::getInstance()->checkForUpdates("http://updates.invalid/u.json");
    QTest::qWait(200);
    QCOMPARE(server.requests().size(), before);
    QCOMPARE(finished.size(), 0);
}

void TstUpdateCheck::questionWaitsWhileHeldBack()
{
    const QString path = "/held/zav_ergo_updates.json";
    server.setResponse(path, linuxDocument("\"latest-version\": \"1.4.0\", "
                                           "\"open-url\": \"https://zav.invalid/news\""));
    opened.urls.clear();
    DialogAnswerer answerer;
    answerer.answer(QMessageBox::Yes);
    QSimpleUpdater::getInstance()->setQuestionHeldBack(true);
    runCheck(server.urlFor(path));
    QTest::qWait(200);
    QCOMPARE(answerer.seen().size(), 0);

    QSimpleUpdater::getInstance()->setQuestionHeldBack(false);
    QTRY_COMPARE(answerer.seen().size(), 1);
    QCOMPARE(opened.urls.size(), 1);
}

void TstUpdateCheck::detailsAreReadableUnderTheProgramsStyle()
{
    const QString styleSheet = programStyleSheet();
    QVERIFY(!styleSheet.isEmpty());
    qApp->setStyleSheet(styleSheet);
    const QString path = "/details/zav_ergo_updates.json";
    server.setResponse(path, linuxDocument("\"latest-version\": \"1.4.0\", "
                                           "\"changelog\": \"Faster start, steadier charts\""));
    QString details;
    int contrast = -1;
    DialogAnswerer answerer;
    answerer.answerWith([&](QDialog *dialog) {
        auto *box = qobject_cast<QMessageBox *>(dialog);
        QVERIFY(box);
        for (QAbstractButton *button : box->buttons())
            if (box->buttonRole(button) == QMessageBox::ActionRole)
                QTest::mouseClick(button, Qt::LeftButton); // "Show Details..."
        auto *text = box->findChild<QTextEdit *>();
        QVERIFY(text && text->isVisible());
        details = text->toPlainText();
        contrast = contrastOf(text->viewport());
        box->button(QMessageBox::No)->click();
    });
    runCheck(server.urlFor(path));
    qApp->setStyleSheet(QString());

    QCOMPARE(details, QString("Faster start, steadier charts"));
    QVERIFY2(contrast >= 128, qPrintable(QString("contrast %1 of 255").arg(contrast)));
}

ZAV_TEST_MAIN(TstUpdateCheck)
#include "tst_updatecheck.moc"
