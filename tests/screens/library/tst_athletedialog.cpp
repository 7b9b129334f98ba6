/*
 * Qt Test cases drive an AthleteDialog the way a user does. Each test builds an Athlete and opens
 * the dialog through OpenDialog, either with a FakePhotoCamera or with no camera so the machine's
 * own video inputs are used. It then changes widgets found by object name, clicks buttons, and
 * checks both the widgets and the Athlete afterwards. The camera tests step the fake through
 * ready, deliver and fail to pin down the order between live view, capture, the photo label and
 * the Ok button. The two tests without a camera are skipped on a machine that has a video input.
 */
#include "screens/library/athletedialog.h"
#include "tests/screens/library/fakephotocamera.h"
#include "tests/screens/library/testphotos.h"
#include "tests/support/testmain.h"
#include "training/athlete.h"

#include <QCameraDevice>
#include <QComboBox>
#include <QDateEdit>
#include <QDoubleSpinBox>
#include <QImageCapture>
#include <QLabel>
#include <QLineEdit>
#include <QMediaDevices>
#include <QProcess>
#include <QPushButton>
#include <QVideoWidget>
#include <memory>

namespace {
// A dialog shown on its own, as a user sees it, on an athlete of the test's.
struct OpenDialog {
    // The dialog is given the address of accepted. accepted is declared before dialog, so it is
    // initialised first and destroyed after the dialog, and the address stays valid for the
    // dialog's whole life. Tests pass a freshly allocated camera and keep only a raw pointer to
    // it.
    explicit OpenDialog(Athlete *athlete, PhotoCamera *camera = nullptr)
        : dialog(new AthleteDialog(nullptr, athlete, &accepted, camera))
    {
        // The dialog is shown at once so that isVisible checks and keyboard focus behave as they
        // do for a user; on a hidden dialog every child would report not visible.
        dialog->show();
    }
    template <typename T>
    T *child(const char *name) const
    {
        // Widgets are looked up by object name and type; findChild returns nullptr when no child
        // matches both.
        return dialog->findChild<T *>(name);
    }
    void click(const char *button) const
    {
        QTest::mouseClick(child<QPushButton>(button), Qt::LeftButton);
    }
    // This is the photo as the image label currently displays it. It is a null image while the
    // label holds no pixmap, which is what a new athlete without a photo must show.
    QImage shownPhoto() const { return child<QLabel>("imageLabel")->pixmap().toImage(); }

    bool accepted = false;
    std::unique_ptr<AthleteDialog> dialog;
};
} // namespace

class TstAthleteDialog : public QObject
{
    Q_OBJECT

private slots:
    void newAthleteShowsTheRecord();
    void opensOnTheFirstNameField();
    void okWritesTheFields_data();
    void okWritesTheFields();
    void leavingChangesNothing_data();
    void leavingChangesNothing();
    void cameraRunsOnlyWithTheLiveView();
    void snapshotWaitsUntilReady();
    void cameraErrorsShownAsText();
    void withoutCameraThePhotoStays();
    void withoutCameraNothingOnTheTerminal();
};

// A default Athlete shows ID 0 in a read-only field, Male as gender, the date 1982-01-01 and no
// photo. The viewfinder stays hidden until a snapshot is asked for.
void TstAthleteDialog::newAthleteShowsTheRecord()
{
    Athlete athlete;
    athlete.setCrankLength(175.0f);
    OpenDialog open(&athlete, new FakePhotoCamera({}));

    QCOMPARE(open.dialog->windowTitle(), QString("Athlete Editor"));
    QCOMPARE(open.child<QLineEdit>("athleteIdLineEdit")->text(), QString("0"));
    QVERIFY(open.child<QLineEdit>("athleteIdLineEdit")->isReadOnly());
    QCOMPARE(open.child<QDoubleSpinBox>("crankLengthDoubleSpinBox")->text(), QString("175.0"));
    auto *gender = open.child<QComboBox>("genderComboBox");
    QCOMPARE(gender->count(), 2);
    QCOMPARE(gender->itemText(0), QString("Female"));
    QCOMPARE(gender->currentText(), QString("Male"));
    QCOMPARE(open.child<QDateEdit>("dateOfBirthDateEdit")->date(), QDate(1982, 1, 1));
    QVERIFY(open.shownPhoto().isNull());
    QVERIFY(!open.child<QVideoWidget>("cameraViewFinder")->isVisible());
}

// The dialog opens where the athlete's name is typed, not on the camera
// list made first in the form, whose arrow keys would switch cameras; Tab
// then goes the fields' way down.
void TstAthleteDialog::opensOnTheFirstNameField()
{
    Athlete athlete;
    OpenDialog open(&athlete, new FakePhotoCamera({"Front camera", "Rear camera"}));
    open.dialog->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(open.dialog.get()));
    QCOMPARE(QApplication::focusWidget(), open.child<QLineEdit>("lastNameLineEdit"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), open.child<QLineEdit>("firstNameLineEdit"));
}

void TstAthleteDialog::okWritesTheFields_data()
{
    QTest::addColumn<float>("storedCrank");
    QTest::addColumn<float>("writtenCrank");
    QTest::newRow("below the range") << 145.0f << 150.0f;
    QTest::newRow("above the range") << 210.0f << 200.0f;
    QTest::newRow("inside") << 172.5f << 172.5f;
}

// No snapshot is taken, so the stored red photo must come back unchanged. The ID is read-only and
// stays 7, and a cleared last name is stored as an empty string. Gender index 0 is Female.
void TstAthleteDialog::okWritesTheFields()
{
    QFETCH(float, storedCrank);
    QFETCH(float, writtenCrank);
    Athlete athlete;
    athlete.setAthleteID(7);
    athlete.setLastName("Huber");
    athlete.setFirstName("Tom");
    athlete.setCrankLength(storedCrank);
    athlete.setImage(photoOf({20, 10}, Qt::red));
    OpenDialog open(&athlete, new FakePhotoCamera({}));

    open.child<QLineEdit>("lastNameLineEdit")->clear();
    open.child<QLineEdit>("firstNameLineEdit")->setText("Eva");
    open.child<QComboBox>("genderComboBox")->setCurrentIndex(0);
    open.child<QDateEdit>("dateOfBirthDateEdit")->setDate(QDate(1990, 12, 31));
    open.click("okButton");

    QVERIFY(open.accepted);
    QVERIFY(!open.dialog->isVisible());
    QCOMPARE(athlete.athleteID(), 7u);
    QCOMPARE(athlete.lastName(), QString());
    QCOMPARE(athlete.firstName(), QString("Eva"));
    QCOMPARE(athlete.gender(), Athlete::kFemale);
    QCOMPARE(athlete.birthDate(), QDate(1990, 12, 31));
    QCOMPARE(athlete.crankLength(), writtenCrank);
    QCOMPARE(comparable(athlete.image()), photoOf({20, 10}, Qt::red));
}

void TstAthleteDialog::leavingChangesNothing_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("cancel") << "cancel";
    QTest::newRow("escape") << "escape";
    QTest::newRow("window closed") << "close";
}

void TstAthleteDialog::leavingChangesNothing()
{
    QFETCH(QString, how);
    Athlete athlete;
    athlete.setLastName("Huber");
    athlete.setCrankLength(180.0f);
    auto *camera = new FakePhotoCamera({"Front camera"});
    OpenDialog open(&athlete, camera);
    open.child<QLineEdit>("lastNameLineEdit")->setText("Changed");
    // The live view is started before leaving, so each way out must also stop the camera, not only
    // drop the typed name.
    open.click("takeImageButton");
    QVERIFY(camera->isActive());

    // The "close" row uses QWidget::close, the same path as the window's close button.
    if (how == "cancel")
        open.click("cancelButton");
    else if (how == "escape")
        QTest::keyClick(open.dialog.get(), Qt::Key_Escape);
    else
        open.dialog->close();

    QVERIFY(!open.dialog->isVisible());
    QVERIFY(!open.accepted);
    QVERIFY(!camera->isActive());
    QCOMPARE(athlete.lastName(), QString("Huber"));
    QCOMPARE(athlete.crankLength(), 180.0f);
}

void TstAthleteDialog::cameraRunsOnlyWithTheLiveView()
{
    Athlete athlete;
    auto *camera = new FakePhotoCamera({"Front camera", "USB camera"});
    OpenDialog open(&athlete, camera);
    auto *cameras = open.child<QComboBox>("cameraComboBox");
    auto *view = open.child<QVideoWidget>("cameraViewFinder");
    auto *photo = open.child<QLabel>("imageLabel");
    auto *snapshot = open.child<QPushButton>("takeImageButton");
    QCOMPARE(cameras->count(), 2);
    QCOMPARE(cameras->itemText(1), QString("USB camera"));
    // The camera's outputs are set once, when the dialog is built, while the camera itself stays
    // off.
    QCOMPARE(camera->outputsSet, 1);
    QVERIFY(!camera->isActive());

    cameras->setCurrentIndex(1); // only recorded while the photo shows
    QVERIFY(!camera->isActive());
    open.click("takeImageButton");
    // The running value follows the chosen camera entry: it is 1 after starting with entry 1
    // chosen, and 0 after switching to entry 0 during the live view.
    QCOMPARE(camera->running, 1);
    QVERIFY(view->isVisible() && !photo->isVisible());
    QCOMPARE(snapshot->text(), QString("Set Picture"));
    cameras->setCurrentIndex(0);
    QCOMPARE(camera->running, 0);

    // Posted layout events are flushed so that view->size() is the live view's final size, which
    // is the target the shown photo is scaled to.
    QCoreApplication::sendPostedEvents(); // the live view takes its place in the frame
    const QSize viewSize = view->size();
    // The camera is ready before the click, so the capture happens at once (captures 1) instead of
    // being held back.
    camera->setReady(true);
    open.click("takeImageButton");
    QCOMPARE(camera->captures, 1);
    QVERIFY(!view->isVisible() && photo->isVisible());
    QCOMPARE(snapshot->text(), QString("Take new Snapshot"));
    const QImage frame = photoOf({640, 480}, Qt::blue);
    camera->deliver(frame);
    QVERIFY(!camera->isActive());

    // The 640×480 frame is scaled to fit the view while keeping its aspect ratio. For a 320×320
    // view that gives 320×240. Ok stores exactly this scaled image.
    const QImage expected = frame.scaled(viewSize, Qt::KeepAspectRatio, Qt::FastTransformation);
    QCOMPARE(comparable(open.shownPhoto()), expected);
    open.click("okButton");
    QVERIFY(open.accepted);
    QCOMPARE(comparable(athlete.image()), expected);
}

void TstAthleteDialog::snapshotWaitsUntilReady()
{
    Athlete athlete;
    athlete.setImage(photoOf({30, 30}, Qt::red));
    auto *camera = new FakePhotoCamera({"Front camera"});
    OpenDialog open(&athlete, camera);
    auto *ok = open.child<QPushButton>("okButton");
    // The first click starts the live view. The second asks for a snapshot while the camera is not
    // yet ready.
    open.click("takeImageButton");
    open.click("takeImageButton");

    // Not ready yet: nothing captured, Ok held back, the camera still runs.
    QCOMPARE(camera->captures, 0);
    QVERIFY(!ok->isEnabled());
    QVERIFY(camera->isActive());
    QCOMPARE(comparable(open.shownPhoto()), photoOf({30, 30}, Qt::red));

    // Readiness alone triggers the held capture. Ok stays disabled until the frame is delivered,
    // and delivery also stops the camera.
    camera->setReady(true);
    QCOMPARE(camera->captures, 1);
    QVERIFY(!ok->isEnabled());
    camera->deliver(photoOf({40, 40}, Qt::green));
    QVERIFY(ok->isEnabled());
    QVERIFY(!camera->isActive());
    QCOMPARE(open.shownPhoto().pixelColor(0, 0), QColor(Qt::green));
}

void TstAthleteDialog::cameraErrorsShownAsText()
{
    Athlete athlete;
    athlete.setImage(photoOf({30, 30}, Qt::red));
    auto *camera = new FakePhotoCamera({"Front camera"});
    OpenDialog open(&athlete, camera);
    auto *message = open.child<QLabel>("cameraMessageLabel");
    QVERIFY(!message->isVisible());

    open.click("takeImageButton");
    camera->fail("Camera <b>busy</b>");
    QVERIFY(message->isVisible());
    QCOMPARE(message->text(), QString("Camera <b>busy</b>"));
    // The message is shown as plain text, so markup inside a back-end error appears literally.
    QCOMPARE(message->textFormat(), Qt::PlainText);

    // A refused capture ends the snapshot: Ok again, camera off, photo kept.
    camera->ready = true;
    camera->refuseCapture = true;
    open.click("takeImageButton");
    camera->fail("No camera available.");
    QCOMPARE(camera->captures, 1);
    QCOMPARE(message->text(), QString("No camera available."));
    QVERIFY(open.child<QPushButton>("okButton")->isEnabled());
    QVERIFY(!camera->isActive());
    open.click("okButton");
    QCOMPARE(comparable(athlete.image()), photoOf({30, 30}, Qt::red));
}

void TstAthleteDialog::withoutCameraThePhotoStays()
{
    // With a real device the camera list would not be empty, so the checks below only hold on a
    // machine without a camera.
    if (!QMediaDevices::videoInputs().isEmpty())
        QSKIP("This computer has a camera.");
    Athlete athlete;
    athlete.setImage(photoOf({30, 20}, Qt::yellow));
    // No camera is passed here, so the dialog works from the machine's video inputs.
    OpenDialog open(&athlete);
    QVERIFY(QTest::qWaitForWindowExposed(open.dialog.get()));

    QCOMPARE(open.child<QComboBox>("cameraComboBox")->count(), 0);
    QVERIFY(!open.child<QPushButton>("takeImageButton")->isEnabled());
    QVERIFY(open.child<QLabel>("imageLabel")->isVisible());
    // Without a video input no capture is made at all.
    QCOMPARE(open.dialog->findChildren<QImageCapture *>().size(), 0);
    open.click("okButton");
    QVERIFY(open.accepted);
    QCOMPARE(comparable(athlete.image()), photoOf({30, 20}, Qt::yellow));
}

// The multimedia back end writes straight to the terminal, past Qt's
// message handler: the dialog is opened in a child and its output read.
void TstAthleteDialog::withoutCameraNothingOnTheTerminal()
{
    // When this variable is set, the process is the child run. It opens the dialog, starts a
    // snapshot, cancels, and returns; a failed check there makes the child's exit code non-zero.
    const char *const childVariable = "ZAV_ATHLETE_DIALOG_CHILD";
    if (qEnvironmentVariableIsSet(childVariable)) {
        Athlete athlete;
        OpenDialog open(&athlete);
        QVERIFY(QTest::qWaitForWindowExposed(open.dialog.get()));
        open.click("takeImageButton");
        open.click("cancelButton");
        return;
    }
    if (!QMediaDevices::videoInputs().isEmpty())
        QSKIP("This computer has a camera.");
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(childVariable, "1");
    child.setProcessEnvironment(environment);
    // The same test binary is rerun with only this test function selected, inheriting the
    // environment plus the child marker.
    child.start(QCoreApplication::applicationFilePath(), {"withoutCameraNothingOnTheTerminal"});
    // The parent waits at most 60 seconds for the child to finish.
    QVERIFY(child.waitForFinished(60000));
    const QString output = QString::fromLocal8Bit(child.readAllStandardOutput());
    const QString terminal = QString::fromLocal8Bit(child.readAllStandardError());

    // Standard output carries the child's test log and is printed if the child failed. Standard
    // error, which receives the back end's direct writes, must not mention CRITICAL or GStreamer.
    QVERIFY2(child.exitCode() == 0, qPrintable(output));
    QVERIFY2(!terminal.contains("CRITICAL") && !terminal.contains("GStreamer"), qPrintable(terminal));
}

ZAV_TEST_MAIN(TstAthleteDialog)
#include "tst_athletedialog.moc"
