#pragma once

#include <QDate>
#include <QModelIndex>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <memory>

class AppDatabase;
class Athlete;
class AthleteItemDelegate;
class AthleteTableModel;

namespace Ui {
class AthleteForm;
}

// The library of athletes: a searchable table, the chosen athlete's details
// and photo, add, edit and delete through the athlete dialog. It owns the
// system's current athlete and announces it by pointer; the pointer stays
// the same for the page's life.
class AthleteForm : public QWidget
{
    Q_OBJECT

public:
    AthleteForm(QWidget *parent, AppDatabase *db);
    ~AthleteForm() override;

    bool eventFilter(QObject *watched, QEvent *event) override;

    // While a test runs its athlete stays current: one stored or deleted
    // meanwhile (a dialog left open) changes the library, and the current
    // athlete after the test.
    void setTestRunning(bool running);

signals:
    // The current athlete after each load; nullptr once it was deleted.
    void sig_athleteChanged(Athlete *athlete);
    void sig_nextPage();

private slots:
    void on_tableViewClicked(QModelIndex index);
    void on_tableViewDoubleClicked(QModelIndex index);
    void on_tableViewSelectionChanged(QModelIndex current, QModelIndex previous);
    void on_addAthleteButtonClicked();
    void on_deleteAthleteButtonClicked();
    void on_nextButtonClicked();
    void on_searchLineEditReturnPressed();
    void on_searchLineEditTextChanged();

private:
    void setUpTable();
    void setDescription();
    // True once the dialog stored the athlete through save.
    bool runDialog(Athlete *athlete, std::function<bool(Athlete *)> save);
    void selectAndShow(uint32_t athleteId);
    void showDetails();
    void resetCurrentAthlete();
    void clearDetails();
    void dropCurrentAthlete();

    Ui::AthleteForm *ui;
    AppDatabase *database = nullptr;
    std::unique_ptr<AthleteTableModel> athleteTableModel;
    const std::unique_ptr<Athlete> currentAthlete;
    AthleteItemDelegate *delegate = nullptr;
    // What the detail fields show before any athlete was loaded.
    QDate emptyBirthDate;
    double emptyCrankLength = 0.0;
    bool testRunning = false;
    // What becomes of the current athlete once the test has ended.
    enum class AfterTest { Keep, Load, Drop };
    AfterTest afterTest = AfterTest::Keep;
    uint32_t athleteAfterTest = 0;
};
