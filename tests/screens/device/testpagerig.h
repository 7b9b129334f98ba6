#pragma once

#include "screens/device/testform.h"
#include "storage/activitiestablemodel.h"
#include "storage/appsettings.h"
#include "tests/support/databasefolder.h"
#include "tests/support/fakeergometer.h"
#include "tests/support/fakeindoordevice.h"
#include "tests/support/programlink.h"
#include "tests/training/formats/workoutfixture.h"
#include "training/athlete.h"
#include "training/ergotestmodel.h"
#include "training/testcontroller.h"

#include <QTimer>
#include <QtTest>
#include <memory>

// A test page wired as the program wires it, to the fake ergometer over a
// real socket on 127.0.0.1, with a library of its own. Its test time can
// run faster than the wall clock: every timer of the ride shortens by the
// same factor, so a second of ride still holds ten live samples.
class TestPageRig
{
public:
    struct Step {
        uint32_t seconds;
        uint16_t power;
        uint8_t cadence;
        uint8_t controlBy;
        QString comment = QString();
    };

    TestPageRig() : indoorDevice(&device)
    {
        workout = new ErgoTestModel;
        controller = std::make_unique<TestController>(nullptr, workout, &indoor);
        // Made before the folder opens, so it creates its table then.
        activities = std::make_unique<ActivitiesTableModel>(folder.db());
        folder.open();
        form = std::make_unique<TestForm>(nullptr, workout, &settings, &indoor, controller.get(),
                                          activities.get());
        // As the main window wires it: the controller hears the link go down.
        QObject::connect(&link.network, &NetworkInterface::sig_netDisconnected, controller.get(),
                         &TestController::on_linkLost);
        settings.resetToDefaults();
        athlete.setFirstName("Erika");
        athlete.setLastName("Mustermann");
        athlete.setBirthDate(QDate(1990, 5, 17));
        athlete.setGender(Athlete::kFemale);
    }

    ~TestPageRig()
    {
        // The page owns the workout the controller still points at.
        form.reset();
        controller.reset();
    }

    bool connect()
    {
        if (!device.start())
            return false;
        link.startConnecting(device.port());
        return QTest::qWaitFor([this] { return link.isConnected(); }, 3000);
    }

    // Test time then advances by exactly one tick per tick of the test
    // clock, and during a test each tick polls once: a simulated clock
    // against which every tenth of a second holds one live sample.
    void speedUp(int factor)
    {
        speed = factor;
        QTimer *testClock = controller->findChild<QTimer *>();
        testClock->setInterval(TestController::kTickMs / factor);
        // Connected after the controller's own slot, so a tick reads the
        // time before it is counted.
        QObject::connect(testClock, &QTimer::timeout, testClock, [this] { ++ticks; });
        controller->setClock([this] { return (ticks + 1) * TestController::kTickMs; });
        QTimer *poll = form->findChild<QTimer *>("onlineDataTimer");
        QTimer *realtime = form->findChild<QTimer *>("realtimeTimer");
        poll->setInterval(TestForm::kTimerIntervalMs / factor);
        realtime->setInterval(TestForm::kTimerIntervalMs / factor);
        QObject::connect(testClock, &QTimer::timeout, form.get(),
                         &TestForm::on_onlineDataTimerTimeout);
        QObject::connect(controller.get(), &TestController::sig_startTest, poll, &QTimer::stop);
        QObject::connect(controller.get(), &TestController::sig_stopTest, poll,
                         qOverload<>(&QTimer::start));
    }

    // Waits this long in test time.
    void ride(int testMs) { QTest::qWait(testMs / speed); }

    void setWorkout(const QList<Step> &steps, const QString &name = QStringLiteral("Ramp"))
    {
        QList<StepValues> values;
        for (const Step &s : steps)
            values << StepValues{s.seconds, s.power, s.cadence, 0, 0.0f, s.controlBy, s.comment};
        QVERIFY(fillWorkout(*workout, name, values));
    }

    QList<FakeFrame> framesOf(uint8_t msgId, uint8_t setId) const
    {
        QList<FakeFrame> frames;
        for (const FakeFrame &frame : device.received())
            if (frame.msgId == msgId && frame.setId == setId)
                frames.append(frame);
        return frames;
    }
    int startFrames() const { return int(framesOf(ScmIndoor::kMsgErgoTest, 1).size()); }
    int stopFrames() const { return int(framesOf(ScmIndoor::kMsgErgoTest, 2).size()); }

    QString activityFile(int row) const
    {
        const QString uuid = DatabaseFolder::uuidOf(folder.db()->activitiesDb(), "Activities",
                                                    activities->data(activities->index(row, 0),
                                                                     Qt::EditRole));
        return folder.db()->activitiesPath() + "/" + uuid + ".zav";
    }

    template <typename T>
    T *find(const char *name) const
    {
        return form->findChild<T *>(QString::fromLatin1(name));
    }

    FakeErgometer device;
    FakeIndoorDevice indoorDevice;
    ProgramLink link{ScmIndoor::kResponseTimeoutMs};
    ScmIndoor &indoor = link.indoor;
    AppSettings settings;
    ErgoTestModel *workout = nullptr;
    std::unique_ptr<TestController> controller;
    mutable DatabaseFolder folder;
    std::unique_ptr<ActivitiesTableModel> activities;
    std::unique_ptr<TestForm> form;
    Athlete athlete;
    int speed = 1;
    qint64 ticks = 0;
};
