#pragma once

#include <QByteArray>
#include <QString>
#include <QVersionNumber>

// The update server's JSON document, read strictly: "updates", then the
// running platform's key, then "latest-version" (text holding a version),
// "download-url", "open-url" and "changelog" (texts, each may be absent).
// Any other type anywhere on that path refuses the whole document.
class UpdateDocument
{
public:
    static constexpr qint64 kMaxBytes = 64 * 1024;

    // "windows", "osx" or "linux": the key this build looks for.
    static QString platformKey();

    // Parses the document for a platform; on failure isValid() is false
    // and error() says why.
    static UpdateDocument parse(const QByteArray &json, const QString &platform = platformKey());

    bool isValid() const { return error_.isEmpty(); }
    QString error() const { return error_; }
    QVersionNumber latestVersion() const { return latest; }
    QString downloadUrl() const { return download; }
    QString openUrl() const { return open; }
    QString changelog() const { return changes; }

    // True when the document names a version above the given one.
    bool isNewerThan(const QString &moduleVersion) const;

private:
    QString error_ = QStringLiteral("empty document");
    QVersionNumber latest;
    QString download;
    QString open;
    QString changes;
};
