// Link figures: frame decoding throughput of the transport, what a flood of
// live answers nobody asked for costs, the round trip of one live-value poll,
// and live polling at 10 Hz with a control parameter each second, all
// against FakeErgometer on 127.0.0.1. The fake runs on a
// thread of its own, so the CPU time of the GUI thread is the program's.
#include "bench/benchlink.h"
#include "link/networkinterface.h"
#include "link/scmindoor.h"
#include "link/sctransport.h"
#include "tests/support/fakeergometer.h"
#include "tests/support/fakeindoordevice.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QSemaphore>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <memory>
#include <sys/resource.h>
#include <vector>

namespace {
// Number of polls in pollRoundTrip; each poll waits for its answer before the next one is sent, so
// the figure is pure round trip with no queueing.
constexpr int kRoundTrips = 1000;
// Length of the live polling run; at 10 Hz with one control parameter a second, 5 s sends about 50
// polls and 5 control parameters.
constexpr int kLiveSeconds = 5;
// Number of live frames fed straight into the module by unaskedFlood, with no socket in between.
constexpr int kUnaskedAnswers = 2000000;

// Installed in main so that no log line is written while the figures are taken.
void dropMessages(QtMsgType, const QMessageLogContext &, const QString &) {}

// CPU time of the calling thread only, in milliseconds; called from the main thread, it leaves out
// the fake's thread. Example: tv_sec 2 and tv_nsec 500000000 give 2500 ms.
double threadCpuMs()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return now.tv_sec * 1e3 + now.tv_nsec / 1e6;
}

// User plus system time of every thread in the process, the fake's thread included, in
// milliseconds.
double processCpuMs()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const auto ms = [](const timeval &t) { return t.tv_sec * 1e3 + t.tv_usec / 1e3; };
    return ms(usage.ru_utime) + ms(usage.ru_stime);
}

struct Spread {
    double median = 0;
    double p99 = 0;
    double max = 0;
};

// Takes the values by copy, so sorting leaves the caller's order alone; an empty list gives all
// zeros. The p99 index is ceil(0.99 n) - 1, never below 0: n = 1000 gives 989, n = 50 gives 49
// (the maximum), n = 1 gives 0. The median is the upper middle for an even count: n = 1000 picks
// index 500.
Spread spreadOf(std::vector<double> values)
{
    if (values.empty())
        return {};
    std::sort(values.begin(), values.end());
    const size_t p99 = std::max<size_t>(1, size_t(std::ceil(0.99 * double(values.size())))) - 1;
    return {values[values.size() / 2], values[p99], values.back()};
}

void printLatency(const char *what, const std::vector<double> &microseconds)
{
    const Spread s = spreadOf(microseconds);
    std::printf("  %-26s n=%-5zu median %8.1f us   p99 %8.1f us   max %8.1f us\n", what,
                microseconds.size(), s.median, s.p99, s.max);
}

// The fake ergometer with its indoor module, on its own thread and event loop.
class DeviceThread
{
public:
    // The device objects are built inside the lambda, so they live on the new thread and its event
    // loop until stop. ready starts at zero, so acquire blocks the caller until the lambda has
    // written listenPort; the port is 0 if the fake could not listen. The event loop runs even
    // then, so stop must still be called.
    quint16 start()
    {
        thread.reset(QThread::create([this] {
            FakeErgometer device;
            FakeIndoorDevice indoor(&device);
            auto &state = indoor.state();
            state.power = 200;
            state.cadence = 90;
            state.speedTenths = 270;
            state.heartRate = 130;
            listenPort = device.start() ? device.port() : 0;
            ready.release();
            QEventLoop loop;
            loop.exec();
        }));
        thread->start();
        ready.acquire();
        return listenPort;
    }

    // quit ends the event loop the lambda runs, so the lambda returns and destroys the fake on its
    // own thread; wait then joins the thread.
    void stop()
    {
        thread->quit();
        thread->wait();
    }

private:
    std::unique_ptr<QThread> thread;
    QSemaphore ready;
    // Written on the device thread before ready.release() and read only after acquire().
    quint16 listenPort = 0;
};

class Link : public BenchLink<ScmIndoor>
{
public:
    // Pumps events for up to 3 s, waking at least every 50 ms, until the socket reports
    // ConnectedState; false if it never does.
    bool connectTo(quint16 port)
    {
        startConnecting(port);
        QElapsedTimer waited;
        waited.start();
        while (network.socketState() != QAbstractSocket::ConnectedState && waited.elapsed() < 3000)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        // Back to the program's supervision rate, so it does not inflate the figures.
        network.setSupervisionInterval(NetworkInterface::kSupervisionMs);
        return network.socketState() == QAbstractSocket::ConnectedState;
    }
};

// Repeats frame until the stream holds at least 4 MiB, then feeds it in 1460-byte slices, so
// frames straddle slice ends and must be joined by the decoder. For a 24-byte frame that is 174763
// frames, 4194312 bytes, 2873 reads per pass. Whole passes repeat until a second has elapsed; the
// last pass may run past it, but its bytes and time are both counted. MB/s uses 10^6 bytes.
void decodeThroughput(const char *what, const QByteArray &frame)
{
    ScTransport transport(ScTransport::kFrameKindPlain, 0);
    qint64 frames = 0;
    QObject::connect(&transport, &ScTransport::sig_frameReceived, [&frames] { ++frames; });
    QByteArray stream;
    while (stream.size() < 4 * 1024 * 1024)
        stream.append(frame);
    constexpr int kSegment = 1460; // one TCP segment per read
    QElapsedTimer clock;
    clock.start();
    qint64 bytes = 0;
    while (clock.elapsed() < 1000) {
        for (int at = 0; at < stream.size(); at += kSegment)
            transport.on_dataReceived(stream.mid(at, kSegment));
        bytes += stream.size();
    }
    const double seconds = clock.nsecsElapsed() / 1e9;
    std::printf("  %-26s %8.1f MB/s   %10.0f frames/s\n", what, bytes / seconds / 1e6,
                frames / seconds);
}

// ru_maxrss is the peak resident size in kilobytes on Linux, so a difference of two calls shows
// only growth of the peak.
long maxRssKb()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// Dropped at the module, an answer nobody asked for costs a lookup and a
// count; the ride and the module keep nothing of it.
void unaskedFlood()
{
    ScmIndoor module;
    int announced = 0;
    QObject::connect(&module, &ScmIndoor::sig_ergoOnlineDataResp, [&] { ++announced; });
    const QByteArray live(17, '\x5A');
    // One request is outstanding before the flood; the printed taken, dropped and owed counts show
    // how the module splits the answers between it and the rest.
    module.ergoOnlineDataReq();
    // Baseline taken after setup, so only growth during the flood is reported.
    const long rssBefore = maxRssKb();
    QElapsedTimer clock;
    clock.start();
    for (int i = 0; i < kUnaskedAnswers; ++i)
        module.on_frameReceived(0x22, 1, live);
    // Example: 0.5 s for 2,000,000 answers prints 250 ns each.
    const double seconds = double(clock.nsecsElapsed()) / 1e9;
    std::printf("  %d answers in %.2f s (%.0f ns each): %d taken, %llu dropped, %d owed; "
                "peak memory grew %ld kB\n",
                kUnaskedAnswers, seconds, seconds * 1e9 / kUnaskedAnswers, announced,
                static_cast<unsigned long long>(module.unaskedAnswerCount()),
                module.owedAnswerCount(), maxRssKb() - rssBefore);
}

void pollRoundTrip(Link &link)
{
    std::vector<double> latencies;
    QElapsedTimer clock;
    QEventLoop loop;
    int timeouts = 0;
    // Time-outs are counted but still recorded as a latency, and either outcome quits the loop so
    // the next poll can go out.
    auto answered = QObject::connect(&link.module, &ScmIndoor::sig_ergoOnlineDataResp,
                                     [&](bool reqTimeout) {
                                         timeouts += reqTimeout ? 1 : 0;
                                         latencies.push_back(clock.nsecsElapsed() / 1e3);
                                         loop.quit();
                                     });
    // The clock restarts right before each request, so each latency covers one request and its
    // answer only.
    for (int i = 0; i < kRoundTrips; ++i) {
        clock.start();
        link.module.ergoOnlineDataReq();
        loop.exec();
    }
    // The lambda captures locals by reference; disconnecting keeps later answers in livePolling
    // from reaching it.
    QObject::disconnect(answered);
    printLatency("online-data poll", latencies);
    std::printf("  time-outs: %d\n", timeouts);
}

void livePolling(Link &link)
{
    QElapsedTimer clock;
    clock.start();
    std::vector<double> pollLatencies;
    std::vector<double> controlLatencies;
    std::vector<qint64> pollsSent;
    std::vector<qint64> controlsSent;
    int timeouts = 0;
    // Each kind is answered in order, so the oldest open request is the one answered.
    auto answer = [&](std::vector<qint64> &sent, std::vector<double> &latencies, bool reqTimeout) {
        // An answer with no open request still counts a time-out but records no latency.
        timeouts += reqTimeout ? 1 : 0;
        if (sent.empty())
            return;
        // Example: sent at 1,000,000 ns and answered at 1,350,000 ns gives 350 us.
        latencies.push_back((clock.nsecsElapsed() - sent.front()) / 1e3);
        sent.erase(sent.begin());
    };
    auto polled = QObject::connect(&link.module, &ScmIndoor::sig_ergoOnlineDataResp,
                                   [&](bool reqTimeout) { answer(pollsSent, pollLatencies, reqTimeout); });
    auto controlled = QObject::connect(&link.module, &ScmIndoor::sig_controlParamResp,
                                       [&](bool reqTimeout) {
                                           answer(controlsSent, controlLatencies, reqTimeout);
                                       });

    QTimer pollTimer;
    // PreciseTimer keeps the 100 ms interval to the millisecond, giving a steady 10 Hz.
    pollTimer.setTimerType(Qt::PreciseTimer);
    pollTimer.setInterval(100);
    QObject::connect(&pollTimer, &QTimer::timeout, [&] {
        pollsSent.push_back(clock.nsecsElapsed());
        link.module.ergoOnlineDataReq();
    });
    QTimer controlTimer;
    controlTimer.setTimerType(Qt::PreciseTimer);
    controlTimer.setInterval(1000);
    // Starts at 150 W and rises by one per second: 150 to 154 over 5 s.
    uint16_t target = 150;
    QObject::connect(&controlTimer, &QTimer::timeout, [&] {
        controlsSent.push_back(clock.nsecsElapsed());
        link.module.controlParamSetReq(false, ScmIndoor::Power, target++);
    });

    QEventLoop loop;
    QTimer::singleShot(kLiveSeconds * 1000, Qt::PreciseTimer, &loop, &QEventLoop::quit);
    // Baselines are taken right before the timers start, so setup is not in the figures.
    const double threadStart = threadCpuMs();
    const double processStart = processCpuMs();
    const qint64 wallStart = clock.nsecsElapsed();
    pollTimer.start();
    controlTimer.start();
    loop.exec();
    pollTimer.stop();
    controlTimer.stop();
    // Measured before the 200 ms drain below, so idle drain time does not dilute the per-second
    // figures.
    const double wallSeconds = (clock.nsecsElapsed() - wallStart) / 1e9;
    const double threadCpu = threadCpuMs() - threadStart;
    const double processCpu = processCpuMs() - processStart;
    // Collect the answers to the last requests before counting.
    QTimer::singleShot(200, &loop, &QEventLoop::quit);
    loop.exec();
    QObject::disconnect(polled);
    QObject::disconnect(controlled);

    printLatency("online-data answer", pollLatencies);
    printLatency("control-parameter answer", controlLatencies);
    // Sent is answered plus still queued; unanswered is what is left in both queues.
    std::printf("  sent in %.2f s: %zu polls, %zu control parameters; time-outs: %d, unanswered: %zu\n",
                wallSeconds, pollLatencies.size() + pollsSent.size(),
                controlLatencies.size() + controlsSent.size(), timeouts,
                pollsSent.size() + controlsSent.size());
    // Milliseconds per second divided by 10 is percent of one core: 5 ms/s prints 0.500 %.
    std::printf("  program (GUI thread) CPU: %.2f ms per second of polling (%.3f %%)\n",
                threadCpu / wallSeconds, threadCpu / wallSeconds / 10.0);
    std::printf("  whole process incl. fake: %.2f ms per second\n", processCpu / wallSeconds);
}
} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    qInstallMessageHandler(dropMessages);

    // Decoding and the flood need no network, so they run before the fake is started.
    std::printf("Frame decoding (ScTransport, 1460-byte reads)\n");
    decodeThroughput("online-data frames (24 B)", FakeErgometer::encodeFrame(0x22, 1, QByteArray(17, '\x5A')));
    decodeThroughput("chunk frames (1033 B)", FakeErgometer::encodeFrame(0xE6, 1, QByteArray(1026, '\x5A')));

    std::printf("Live answers nobody asked for, one poll out (ScmIndoor)\n");
    unaskedFlood();

    DeviceThread device;
    const quint16 port = device.start();
    Link link;
    if (port == 0 || !link.connectTo(port)) {
        std::fprintf(stderr, "bench_link: cannot reach FakeErgometer on 127.0.0.1\n");
        // The thread is joined before returning, even when the fake could not listen.
        device.stop();
        return 1;
    }

    std::printf("Poll round trip over loopback (%d sequential polls)\n", kRoundTrips);
    pollRoundTrip(link);

    std::printf("Live polling at 10 Hz with a control parameter each second (%d s)\n", kLiveSeconds);
    livePolling(link);

    device.stop();
    return 0;
}
