// ergo-sim: the fake ergometer on a loopback port, for looking at the
// program with a live device. Listens on 127.0.0.1 only.
#include "tests/support/fakeergometer.h"
#include "tests/support/simulateddevice.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QTextStream>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription("Simulated ergometer on 127.0.0.1");
    parser.addHelpOption();
    QCommandLineOption portOption({"p", "port"}, "TCP port on 127.0.0.1 (0 picks one).", "port",
                                  "10002");
    parser.addOption(portOption);
    parser.process(app);

    bool ok = false;
    const uint port = parser.value(portOption).toUInt(&ok);
    if (!ok || port > 65535) {
        QTextStream(stderr) << "ergo-sim: invalid port\n";
        return 2;
    }
    FakeErgometer device;
    SimulatedDevice simulation(&device);
    if (!device.start(quint16(port))) {
        QTextStream(stderr) << "ergo-sim: cannot listen on 127.0.0.1:" << port << "\n";
        return 1;
    }
    QObject::connect(&device, &FakeErgometer::clientConnected,
                     [] { QTextStream(stdout) << "ergo-sim: client connected" << Qt::endl; });
    QObject::connect(&device, &FakeErgometer::clientDisconnected,
                     [] { QTextStream(stdout) << "ergo-sim: client disconnected" << Qt::endl; });
    QTextStream(stdout) << "ergo-sim listening on 127.0.0.1:" << device.port() << Qt::endl;
    return app.exec();
}
