#pragma once

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QStringList>
#include <QtDebug>

// The Node.js scripts of this folder that run the official FIT SDK; each
// prints its findings as one JSON object.
class FitSdkScripts
{
public:
    // Finds node, the SDK and the scripts; what is missing, or an empty text.
    QString locate()
    {
        const QString source = qEnvironmentVariable("ZAV_SOURCE_DIR");
        if (source.isEmpty())
            return QStringLiteral("ZAV_SOURCE_DIR is not set; run the test through ctest");
        node = QStandardPaths::findExecutable(QStringLiteral("node"));
        if (node.isEmpty())
            return QStringLiteral("Node.js (node) is missing; ./test.sh installs what the tests need");
        if (!QFile::exists(source + QStringLiteral("/tests/node_modules/@garmin/fitsdk/package.json")))
            return QStringLiteral("The FIT SDK is missing in tests/node_modules; run ./test.sh "
                                  "(or npm ci in tests/)");
        scripts = source + QStringLiteral("/tests/training/formats/");
        return QString();
    }

    // What the script printed; an empty object, after a warning, when it failed.
    QJsonObject run(const char *script, const QStringList &arguments) const
    {
        QProcess process;
        process.start(node, QStringList{scripts + QLatin1String(script)} + arguments);
        if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit
            || process.exitCode() != 0) {
            qWarning().noquote() << script << "failed:" << process.readAllStandardError();
            return QJsonObject();
        }
        QJsonParseError error;
        const QJsonDocument document = QJsonDocument::fromJson(process.readAllStandardOutput(), &error);
        if (error.error != QJsonParseError::NoError)
            qWarning() << script << "printed no JSON:" << error.errorString();
        return document.object();
    }

private:
    QString node;
    QString scripts;
};
