#pragma once

#include <QWidget>

namespace Ui {
class LandingPageForm;
}

// The page shown after start: the logo above one large button per main
// page. It holds no state; each button only announces itself.
class LandingPageForm : public QWidget
{
    Q_OBJECT

public:
    explicit LandingPageForm(QWidget *parent);
    ~LandingPageForm() override;

signals:
    void sig_enterAthleteWindow();
    void sig_enterWorkoutWindow();
    void sig_enterTestWindow();
    void sig_enterFileTransferWindow();
    void sig_enterSettingsWindow();
    void sig_enterActivitiesWindow();

private slots:
    void on_athletesWindowButtonClicked();
    void on_workoutWindowButtonClicked();
    void on_testWindowButtonClicked();
    void on_settingsWindowButtonClicked();
    void on_fileTransferWindowButtonClicked();
    void on_activitiesWindowButtonClicked();

private:
    Ui::LandingPageForm *ui;
};
