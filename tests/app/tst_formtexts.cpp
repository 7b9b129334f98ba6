#include "app/mainwindow.h"
#include "link/scmsysctl.h"
#include "screens/device/bootloaderdialog.h"
#include "screens/device/mymessagehandler.h"
#include "screens/library/athletedialog.h"
#include "screens/library/workouteditdialog.h"
#include "storage/appsettings.h"
#include "tests/support/combotextroom.h"
#include "tests/support/testmain.h"
#include "tests/support/textcontrast.h"
#include "training/athlete.h"
#include "training/ergotestmodel.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QComboBox>
#include <QFileDialog>
#include <QLabel>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTableView>
#include <QTimeEdit>
#include <memory>

namespace {
// The width a text widget needs to show its text whole: its size hint,
// which comes from the font's metrics, the icon and the style sheet's
// padding and borders. 0 for widgets without a text of their own.
int neededWidth(QWidget *widget, QString *text)
{
    if (auto *label = qobject_cast<QLabel *>(widget)) {
        if (label->wordWrap() || !label->pixmap().isNull())
            return 0;
        *text = label->text();
    } else if (auto *button = qobject_cast<QAbstractButton *>(widget)) {
        *text = button->text();
    } else if (auto *time = qobject_cast<QTimeEdit *>(widget)) {
        *text = time->text();
    }
    return text->isEmpty() ? 0 : widget->sizeHint().width();
}

// The items of a combo box it would cut when chosen: wider than the room
// beside its arrow.
QStringList cutItems(const QComboBox *combo)
{
    QStringList cut;
    const int room = comboTextRoom(combo);
    for (int i = 0; i < combo->count(); ++i) {
        const int needed = combo->fontMetrics().horizontalAdvance(combo->itemText(i));
        if (room < needed)
            cut << QStringLiteral("%1 item \"%2\": %3 of %4 pixels")
                       .arg(combo->objectName(), combo->itemText(i))
                       .arg(room)
                       .arg(needed);
    }
    return cut;
}

// The texts of the widgets shown in form that are narrower than their text.
QStringList cutTexts(QWidget *form)
{
    QStringList cut;
    for (QWidget *widget : form->findChildren<QWidget *>()) {
        if (!widget->isVisibleTo(form))
            continue;
        if (auto *combo = qobject_cast<QComboBox *>(widget)) {
            cut << cutItems(combo);
            continue;
        }
        QString text;
        const int needed = neededWidth(widget, &text);
        if (widget->width() < needed)
            cut << QStringLiteral("%1 \"%2\": %3 of %4 pixels")
                       .arg(widget->objectName(), text)
                       .arg(widget->width())
                       .arg(needed);
    }
    return cut;
}

// As cutTexts, on every tab of the form's tab widgets in turn.
QStringList cutTextsOnEveryTab(QWidget *form)
{
    QStringList cut = cutTexts(form);
    for (QTabWidget *tabs : form->findChildren<QTabWidget *>()) {
        if (!tabs->isVisibleTo(form))
            continue;
        for (int tab = 0; tab < tabs->count(); ++tab) {
            tabs->setCurrentIndex(tab);
            QCoreApplication::processEvents();
            cut << cutTexts(tabs->currentWidget());
        }
    }
    cut.removeDuplicates();
    return cut;
}
} // namespace

// Every form under the program's style sheet, in the fonts of this computer
// (the forms were drawn for Segoe UI, which Linux does not have; the face
// that stands in is wider).
class TstFormTexts : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void pagesShowTextsWhole_data();
    void pagesShowTextsWhole();
    void dialogsShowTextsWhole_data();
    void dialogsShowTextsWhole();
    void stepDurationShownWholeWhileTyped();
    void controlSelectorKeepsItsColumn();
    void fileDialogsReadable_data();
    void fileDialogsReadable();

private:
    MainWindow *window = nullptr;
};

void TstFormTexts::initTestCase()
{
    // The window sets the program's style sheet on the application.
    window = new MainWindow(nullptr, qApp);
    QVERIFY(!qApp->styleSheet().isEmpty());
    window->setWindowState(Qt::WindowNoState);
    window->resize(1600, 1000);
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window));
}

void TstFormTexts::cleanupTestCase()
{
    delete window;
    MyMessageHandler::uninstall();
}

void TstFormTexts::pagesShowTextsWhole_data()
{
    QTest::addColumn<int>("page");
    QTest::newRow("landing") << int(MainWindow::LandingPage);
    QTest::newRow("athletes") << int(MainWindow::AthletesPage);
    QTest::newRow("workouts") << int(MainWindow::WorkoutsPage);
    QTest::newRow("test") << int(MainWindow::TestPage);
    QTest::newRow("activities") << int(MainWindow::ActivitiesPage);
    QTest::newRow("file transfer") << int(MainWindow::FileTransferPage);
    QTest::newRow("settings") << int(MainWindow::SettingsPage);
    QTest::newRow("log") << int(MainWindow::LogPage);
    QTest::newRow("analysis") << int(MainWindow::AnalysisPage);
}

void TstFormTexts::pagesShowTextsWhole()
{
    QFETCH(int, page);
    auto *pages = window->findChild<QStackedWidget *>();
    QVERIFY(pages);
    pages->setCurrentIndex(page);
    QCoreApplication::processEvents();

    const QStringList cut = cutTextsOnEveryTab(window);
    QVERIFY2(cut.isEmpty(), qPrintable(cut.join("\n")));
}

void TstFormTexts::dialogsShowTextsWhole_data()
{
    QTest::addColumn<QString>("dialog");
    QTest::newRow("athlete dialog") << "athlete";
    QTest::newRow("workout editor") << "workout";
    QTest::newRow("bootloader dialog") << "bootloader";
}

void TstFormTexts::dialogsShowTextsWhole()
{
    QFETCH(QString, dialog);
    Athlete athlete;
    ErgoTestModel workout;
    workout.insertRow(0);
    AppSettings settings;
    ScmSysCtl sysCtl;
    bool accepted = false;
    std::unique_ptr<QDialog> shown;
    if (dialog == "athlete")
        shown = std::make_unique<AthleteDialog>(nullptr, &athlete, &accepted);
    else if (dialog == "workout")
        shown = std::make_unique<WorkoutEditDialog>(nullptr, &workout, &settings, &accepted);
    else
        shown = std::make_unique<BootloaderDialog>(nullptr, &sysCtl);
    shown->show();
    QVERIFY(QTest::qWaitForWindowExposed(shown.get()));

    const QStringList cut = cutTextsOnEveryTab(shown.get());
    QVERIFY2(cut.isEmpty(), qPrintable(cut.join("\n")));
}

// The cell editor of a step's duration is as wide as its column: the first
// digit must not scroll out of sight while the seconds are typed.
void TstFormTexts::stepDurationShownWholeWhileTyped()
{
    ErgoTestModel workout;
    workout.insertRow(0);
    AppSettings settings;
    bool accepted = false;
    WorkoutEditDialog dialog(nullptr, &workout, &settings, &accepted);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    auto *table = dialog.findChild<QTableView *>("workoutTableView");
    const QModelIndex duration = workout.index(0, ErgoTestModel::TimeColumn);
    table->setCurrentIndex(duration);
    table->edit(duration);
    auto *editor = qobject_cast<QTimeEdit *>(table->indexWidget(duration));
    QVERIFY(editor);
    QTest::keyClicks(editor, "45");

    QCOMPARE(editor->text(), QString("00:00:45"));
    QVERIFY2(editor->width() >= editor->sizeHint().width(),
             qPrintable(QStringLiteral("%1 of %2 pixels")
                            .arg(editor->width())
                            .arg(editor->sizeHint().width())));
}

// The selector shows "Control by Idle" whole at the width of the tool
// buttons above it, so it keeps their column.
void TstFormTexts::controlSelectorKeepsItsColumn()
{
    auto *pages = window->findChild<QStackedWidget *>();
    pages->setCurrentIndex(int(MainWindow::TestPage));
    QCoreApplication::processEvents();
    auto *selector = window->findChild<QComboBox *>("switchControlByComboBox");
    auto *start = window->findChild<QAbstractButton *>("startTestToolButton");
    QVERIFY(selector && start);
    QCOMPARE(selector->currentText(), QString("Control by Idle"));

    QCOMPARE(selector->width(), start->width());
    QCOMPARE(selector->mapTo(window, QPoint()).x(), start->mapTo(window, QPoint()).x());
    const int idle = selector->fontMetrics().horizontalAdvance(selector->currentText());
    QVERIFY(comboTextRoom(selector) >= idle);
}

void TstFormTexts::fileDialogsReadable_data()
{
    QTest::addColumn<int>("acceptMode");
    QTest::newRow("open") << int(QFileDialog::AcceptOpen);
    QTest::newRow("save") << int(QFileDialog::AcceptSave);
}

// The pages' file dialogs are Qt's own on Linux and wear the style sheet:
// their lists must show names, not white on white.
void TstFormTexts::fileDialogsReadable()
{
    QFETCH(int, acceptMode);
    QFileDialog dialog;
    dialog.setAcceptMode(QFileDialog::AcceptMode(acceptMode));
    dialog.setNameFilters({"*.erg", "*.fit"});
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));

    const QList<QAbstractItemView *> views = dialog.findChildren<QAbstractItemView *>();
    QVERIFY(!views.isEmpty());
    for (QAbstractItemView *view : views) {
        if (!view->isVisibleTo(&dialog))
            continue;
        const QPalette colours = view->palette();
        const double ratio =
            TextContrast::ratio(colours.color(QPalette::Text), colours.color(QPalette::Base));
        QVERIFY2(ratio >= 4.5, qPrintable(QStringLiteral("%1 (%2): text %3 on %4")
                                              .arg(view->objectName(),
                                                   view->metaObject()->className(),
                                                   colours.color(QPalette::Text).name(),
                                                   colours.color(QPalette::Base).name())));
    }
}

ZAV_TEST_MAIN(TstFormTexts)
#include "tst_formtexts.moc"
