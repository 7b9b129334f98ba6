/*
 * Builds a private folder tree under one temporary directory per process, points HOME and the XDG
 * config, data, cache and runtime variables at it, then writes a loopback device address into the
 * settings file there. Every path getter derives from rootPath, so the tree, the variables and the
 * settings path always agree.
 */
#include "tests/support/testenvironment.h"

#include <QDir>
#include <QSettings>
#include <QTemporaryDir>

namespace {
// A function-local static, created on the first call; every later call returns the same directory,
// so all paths share one root.
QTemporaryDir *temporaryRoot()
{
    // Lives for the process; removed when the test program ends.
    static QTemporaryDir root(QDir::tempPath() + "/zav-test-XXXXXX");
    return &root;
}
} // namespace

void TestEnvironment::setUp(quint16 port)
{
    const QString root = rootPath();
    QDir().mkpath(configPath());
    QDir().mkpath(dataPath());
    QDir().mkpath(root + "/cache");
    QDir().mkpath(root + "/runtime");
    // Owner-only access for the runtime folder, as the XDG base directory rules require of
    // XDG_RUNTIME_DIR.
    QFile::setPermissions(root + "/runtime", QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                                 | QFileDevice::ExeOwner);
    qputenv("HOME", root.toUtf8());
    qputenv("XDG_CONFIG_HOME", configPath().toUtf8());
    qputenv("XDG_DATA_HOME", dataPath().toUtf8());
    qputenv("XDG_CACHE_HOME", (root + "/cache").toUtf8());
    qputenv("XDG_RUNTIME_DIR", (root + "/runtime").toUtf8());
    seedNetwork(port);
}

void TestEnvironment::seedNetwork(quint16 port)
{
    QSettings settings(settingsFilePath(), QSettings::IniFormat);
    settings.beginGroup("Network");
    settings.setValue("ip_adress", "127.0.0.1");
    settings.setValue("ip_port", QString::number(port));
    settings.endGroup();
    // Writes the file now, so the values are on disk before the application reads them.
    settings.sync();
}

QString TestEnvironment::rootPath()
{
    return temporaryRoot()->path();
}

QString TestEnvironment::configPath()
{
    return rootPath() + "/config";
}

QString TestEnvironment::dataPath()
{
    return rootPath() + "/data";
}

QString TestEnvironment::settingsFilePath()
{
    // Where QSettings' native format keeps "ZAV GmbH"/"ZAV Ergometer Software" on Linux.
    return configPath() + "/ZAV GmbH/ZAV Ergometer Software.conf";
}
