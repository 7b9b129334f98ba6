/*
 * Reads the update server's JSON into an UpdateDocument by walking one fixed path and stopping at
 * the first step that fails. Each failing step writes its reason into error_ and returns at once,
 * so isValid() is false and no later field is set. Only the last step clears error_, which
 * otherwise keeps the header's "empty document". isNewerThan() then answers only for a valid
 * document.
 */
#include "app/updatedocument.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>

namespace {
// A key that is absent reads as empty; one of another type is an error.
bool readOptionalText(const QJsonObject &object, const QString &key, QString *value)
{
    const QJsonValue field = object.value(key);
    // An absent key still clears the output, so the caller never keeps earlier text.
    if (field.isUndefined()) {
        value->clear();
        return true;
    }
    if (!field.isString())
        return false;
    *value = field.toString();
    return true;
}
} // namespace

QString UpdateDocument::platformKey()
{
#if defined(Q_OS_WIN)
    return QStringLiteral("windows");
#elif defined(Q_OS_MACOS)
    return QStringLiteral("osx");
#else
    return QStringLiteral("linux");
#endif
}

UpdateDocument UpdateDocument::parse(const QByteArray &json, const QString &platform)
{
    UpdateDocument document;
    // Checked before parsing, so an oversized reply is refused without being parsed at all.
    if (json.size() > kMaxBytes) {
        document.error_ = QStringLiteral("document larger than %1 bytes").arg(kMaxBytes);
        return document;
    }
    QJsonParseError parseError;
    const QJsonDocument parsed = QJsonDocument::fromJson(json, &parseError);
    if (parseError.error != QJsonParseError::NoError || !parsed.isObject()) {
        document.error_ = QStringLiteral("not a JSON object");
        return document;
    }
    const QJsonValue updates = parsed.object().value(QStringLiteral("updates"));
    if (!updates.isObject()) {
        document.error_ = QStringLiteral("no \"updates\" object");
        return document;
    }
    const QJsonValue entry = updates.toObject().value(platform);
    if (!entry.isObject()) {
        document.error_ = QStringLiteral("no \"%1\" object").arg(platform);
        return document;
    }
    const QJsonObject fields = entry.toObject();
    const QJsonValue version = fields.value(QStringLiteral("latest-version"));
    // fromString stops at the first character that is not part of a version. "1.2.3" ends at index
    // 5, its full length, and is accepted; "1.2.3-beta" also ends at 5 but has 10 characters, so
    // it is refused. A non-text value gives a null version and is refused too.
    qsizetype suffixIndex = 0;
    const QVersionNumber latest =
        version.isString() ? QVersionNumber::fromString(version.toString(), &suffixIndex)
                           : QVersionNumber();
    if (latest.isNull() || suffixIndex != version.toString().size()) {
        document.error_ = QStringLiteral("\"latest-version\" is not a version");
        return document;
    }
    if (!readOptionalText(fields, QStringLiteral("download-url"), &document.download)
        || !readOptionalText(fields, QStringLiteral("open-url"), &document.open)
        || !readOptionalText(fields, QStringLiteral("changelog"), &document.changes)) {
        document.error_ = QStringLiteral("a field is not a text");
        return document;
    }
    document.latest = latest;
    document.error_.clear();
    return document;
}

bool UpdateDocument::isNewerThan(const QString &moduleVersion) const
{
    // A module version that does not parse reads as the null version, which any valid latest
    // version exceeds.
    return isValid() && QVersionNumber::compare(latest, QVersionNumber::fromString(moduleVersion)) > 0;
}
