// ergo-sim: the fake ergometer on a loopback port, for looking at the
// program with a live device. Listens on 127.0.0.1 only.
#include "tests/support/fakeergometer.h"
#include "tests/support/simulateddevice.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <QSocketNotifier>
#include <QTextStream>
#include <unistd.h>

namespace {
// The indoor-control test messages: set 1 starts a test, set 2 stops it.
constexpr uint8_t kMsgErgoTest = 0x21;

// Commands on standard input (with --commands), one a line, for the
// whole-program checks and for trying the program by hand: "key <n>"
// presses head-unit key n.
void runCommand(SimulatedDevice &simulation, const QByteArray &line)
{
    // simplified collapses runs of whitespace, so "  key   3 " splits into "key" and "3". A
    // missing word comes back empty from value(1) and leaves ok false.
    const QList<QByteArray> words = line.simplified().split(' ');
    bool ok = false;
    const uint key = words.value(1).toUInt(&ok);
    // The key must fit a byte: "key 300" and "key -1" are reported as unknown commands.
    if (words.size() == 2 && words.first() == "key" && ok && key <= 255) {
        simulation.pressKey(uint8_t(key));
        QTextStream(stdout) << "ergo-sim: key " << key << " pressed" << Qt::endl;
    } else if (!line.simplified().isEmpty()) {
        QTextStream(stderr) << "ergo-sim: unknown command: " << line.simplified() << "\n";
    }
}

void readCommands(QSocketNotifier *notifier, SimulatedDevice &simulation, QByteArray &pending)
{
    char chunk[256];
    // Called only when the notifier reports input, so one read returns what is there, at most 256
    // bytes. A line may arrive split over several reads.
    const ssize_t got = ::read(STDIN_FILENO, chunk, sizeof chunk);
    // 0 is end of input and a negative count an error. Both disable the notifier, so a closed
    // input does not keep waking the loop.
    if (got <= 0) {
        notifier->setEnabled(false); // end of input: no more commands
        return;
    }
    pending.append(chunk, int(got));
    // Each complete line is run and removed with its newline. A trailing part waits for later
    // reads: "key 1\nke" runs "key 1" and keeps "ke".
    for (int end = pending.indexOf('\n'); end >= 0; end = pending.indexOf('\n')) {
        runCommand(simulation, pending.left(end));
        pending.remove(0, end + 1);
    }
}
} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription("Simulated ergometer on 127.0.0.1");
    parser.addHelpOption();
    QCommandLineOption portOption({"p", "port"}, "TCP port on 127.0.0.1 (0 picks one).", "port",
                                  "10002");
    parser.addOption(portOption);
    QCommandLineOption commandsOption("commands",
                                      "Read commands from standard input: \"key <n>\" presses "
                                      "head-unit key n.");
    parser.addOption(commandsOption);
    QCommandLineOption readyFileOption("ready-file",
                                       "Create <file> once listening: a script starts what "
                                       "connects only then.",
                                       "file");
    parser.addOption(readyFileOption);
    parser.process(app);

    bool ok = false;
    // toUInt refuses signs and other non-digits. 70000 converts but fails the range check; bad
    // input exits with 2, a failure to listen or make the ready file with 1.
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
    // Test starts and stops, for the whole-program checks that read this log.
    QObject::connect(&device, &FakeErgometer::frameReceived,
                     [](uint8_t msgId, uint8_t setId, const QByteArray &) {
                         // Only set ids 1 and 2 of the test message are logged; every other frame
                         // is ignored.
                         if (msgId != kMsgErgoTest || (setId != 1 && setId != 2))
                             return;
                         QTextStream(stdout) << "ergo-sim: test " << (setId == 1 ? "start" : "stop")
                                             << " request" << Qt::endl;
                     });
    QByteArray pendingInput;
    QSocketNotifier commands(STDIN_FILENO, QSocketNotifier::Read);
    // Without --commands the notifier stays disabled and standard input is never read.
    commands.setEnabled(parser.isSet(commandsOption));
    // The lambda captures locals by reference; they live until exec returns.
    QObject::connect(&commands, &QSocketNotifier::activated, [&] {
        readCommands(&commands, simulation, pendingInput);
    });
    // The port is read back from the device, so a script can learn it when 0 was asked for.
    QTextStream(stdout) << "ergo-sim listening on 127.0.0.1:" << device.port() << Qt::endl;
    const QString readyFile = parser.value(readyFileOption);
    // The file is created empty, after the listening line, and closed at once; its existence is
    // the signal.
    if (!readyFile.isEmpty() && !QFile(readyFile).open(QIODevice::WriteOnly)) {
        QTextStream(stderr) << "ergo-sim: cannot create " << readyFile << "\n";
        return 1;
    }
    return app.exec();
}
