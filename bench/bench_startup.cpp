// Start-up of the whole program on a large library (10,000 activities and
// the rest of bench/benchlibrary.h): each part of the main window's
// construction, and the time until the window is exposed. Run offscreen by
// default; under Xvfb with QT_QPA_PLATFORM=xcb for a real window. Settings and
// data live in a private temporary folder.
#include "app/mainwindow.h"
#include "bench/benchlibrary.h"
#include "screens/device/mymessagehandler.h"
#include "storage/appdatabase.h"
#include "storage/appsettings.h"
#include "tests/support/testenvironment.h"

#include <QApplication>
#include <QDir>
#include <QStandardPaths>
#include <QElapsedTimer>
#include <QTest>
#include <algorithm>
#include <cstdio>
#include <map>
#include <vector>

namespace {
constexpr int kRuns = 5;

bool fillLibrary()
{
    // The settings name the application, which places the default data folder.
    AppSettings settings;
    AppDatabase database(nullptr, nullptr);
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    return QDir().mkpath(folder)
           && BenchLibrary::fill(database, folder, BenchLibrary::Counts());
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}
} // namespace

int main(int argc, char **argv)
{
    TestEnvironment::setUp();
    QApplication app(argc, argv);
    if (!fillLibrary())
        return 1;

    std::map<std::string, std::vector<double>> steps;
    std::vector<std::string> order;
    std::vector<double> constructed, exposed;
    for (int run = 0; run < kRuns; ++run) {
        QElapsedTimer clock;
        clock.start();
        auto *window = new MainWindow(nullptr, &app);
        constructed.push_back(clock.nsecsElapsed() / 1e6);
        const bool shown = QTest::qWaitForWindowExposed(window, 10000);
        exposed.push_back(shown ? clock.nsecsElapsed() / 1e6 : -1);
        for (const MainWindow::StartupStep &step : window->startupSteps()) {
            if (steps.find(step.name) == steps.end())
                order.push_back(step.name);
            steps[step.name].push_back(step.milliseconds);
        }
        delete window;
        MyMessageHandler::uninstall();
    }
    std::printf("start-up on 10,000 activities (%s, median of %d runs)\n",
                qPrintable(QGuiApplication::platformName()), kRuns);
    for (const std::string &name : order)
        std::printf("  %-44s %8.1f ms\n", name.c_str(), median(steps[name]));
    std::printf("  %-44s %8.1f ms\n", "constructor in all", median(constructed));
    std::printf("  %-44s %8.1f ms\n", "until the window is exposed", median(exposed));
    return 0;
}
