#pragma once

#include <QString>
#include <QtGlobal>

// Points every per-user folder at a private temporary folder before Qt
// reads any of them, and seeds the settings with a loopback device address,
// so no test or tool run ever reaches the default ergometer address.
class TestEnvironment
{
public:
    static constexpr quint16 kDefaultLoopbackPort = 10002;

    // Call first thing in main, before the application object exists.
    static void setUp(quint16 port = kDefaultLoopbackPort);

    // Seeds "Network/ip_adress" = 127.0.0.1 and "Network/ip_port" = port.
    static void seedNetwork(quint16 port);

    static QString rootPath();
    static QString configPath();
    static QString dataPath();
    static QString settingsFilePath();
};
