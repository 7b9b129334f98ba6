/*
 * Turns each of the landing page's six buttons into one navigation signal. The constructor builds
 * the form and wires each button's click to a slot that only emits its matching sig_enter signal.
 * Switching pages is left to whoever listens.
 */
#include "screens/library/landingpageform.h"

#include "ui_landingpageform.h"

LandingPageForm::LandingPageForm(QWidget *parent) : QWidget(parent), ui(new Ui::LandingPageForm)
{
    // The buttons exist only after setupUi, so it must run before any connect below.
    ui->setupUi(this);
    connect(ui->athletesButton, &QToolButton::clicked, this,
            &LandingPageForm::on_athletesWindowButtonClicked);
    // Each connect goes to the slot of its own page; a button wired to the wrong slot opens the
    // wrong page.
    connect(ui->workoutButton, &QToolButton::clicked, this,
            &LandingPageForm::on_workoutWindowButtonClicked);
    connect(ui->testWindowButton, &QToolButton::clicked, this,
            &LandingPageForm::on_testWindowButtonClicked);
    connect(ui->settingsWindowButton, &QToolButton::clicked, this,
            &LandingPageForm::on_settingsWindowButtonClicked);
    connect(ui->fileTransferButton, &QToolButton::clicked, this,
            &LandingPageForm::on_fileTransferWindowButtonClicked);
    connect(ui->activitiesWindowButton, &QToolButton::clicked, this,
            &LandingPageForm::on_activitiesWindowButtonClicked);
}

LandingPageForm::~LandingPageForm()
{
    // The form object was created with new in the constructor and is freed here; the widgets it
    // set up belong to this widget.
    delete ui;
}

void LandingPageForm::on_athletesWindowButtonClicked()
{
    emit sig_enterAthleteWindow();
}

void LandingPageForm::on_workoutWindowButtonClicked()
{
    emit sig_enterWorkoutWindow();
}

void LandingPageForm::on_testWindowButtonClicked()
{
    emit sig_enterTestWindow();
}

void LandingPageForm::on_settingsWindowButtonClicked()
{
    emit sig_enterSettingsWindow();
}

void LandingPageForm::on_fileTransferWindowButtonClicked()
{
    emit sig_enterFileTransferWindow();
}

void LandingPageForm::on_activitiesWindowButtonClicked()
{
    emit sig_enterActivitiesWindow();
}
