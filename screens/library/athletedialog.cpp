/*
 * Edits one Athlete record in a modal dialog and records in the caller's flag whether Ok closed
 * it. The fields are filled from the athlete, and Ok writes them back and hands the record to the
 * save function. The take-image button toggles the live view. The first press starts the chosen
 * camera; the second hides the view and asks for a snapshot. A snapshot moves from WaitingForReady
 * to Requested. It ends through endSnapshot when the image arrives, an error is reported or the
 * capture is refused. endSnapshot enables Ok again and stops the camera once the view is hidden.
 */
#include "screens/library/athletedialog.h"

#include "screens/common/formtextwidths.h"
#include "screens/common/messagebox.h"
#include "screens/library/birthdatefield.h"
#include "screens/library/multimediacamera.h"
#include "training/athlete.h"
#include "ui_athletedialog.h"

#include <QPixmap>

namespace {
// The button reads kSetPictureText while the live view shows, because the next press takes the
// picture.
const char *const kTakeSnapshotText = "Take new Snapshot";
const char *const kSetPictureText = "Set Picture";
const char *const kSaveFailedText = "Athlete could not be saved!";
} // namespace

AthleteDialog::AthleteDialog(QWidget *parent, Athlete *athlete, bool *accepted,
                             PhotoCamera *camera)
    : QDialog(parent), ui(new Ui::AthleteDialog), accepted(accepted), athlete(athlete),
      camera(camera ? camera : new MultimediaCamera)
{
    // Every later step reaches the widgets through ui, so the form is built first.
    ui->setupUi(this);
    connect(ui->okButton, &QPushButton::clicked, this, &AthleteDialog::on_okButtonClicked);
    connect(ui->cancelButton, &QPushButton::clicked, this, &AthleteDialog::on_cancelButtonClicked);
    connect(ui->takeImageButton, &QPushButton::clicked, this,
            &AthleteDialog::on_takeImageButtonClicked);
    connect(ui->cameraComboBox, &QComboBox::currentIndexChanged, this,
            &AthleteDialog::on_cameraChanged);
    // Makes the camera a child of the dialog and draws its frames into the view finder. The
    // destructor still deletes it explicitly, so it goes before ui's widgets.
    connectCamera();

    ui->cameraViewFinder->hide();
    ui->cameraMessageLabel->hide();
    ui->genderComboBox->addItems({"Female", "Male"});
    // Cleared before showAthlete, so with no athlete given no picture shows.
    ui->imageLabel->setPixmap(QPixmap());
    showAthlete();
    // Filling the list moves the combo box to its first item, and on_cameraChanged takes that as
    // chosenCamera.
    listCameras();
    FormTextWidths::fit(this);
    // The camera list comes first in the form: it would take the first
    // focus, and its arrow keys switch cameras.
    ui->lastNameLineEdit->setFocus();
}

AthleteDialog::~AthleteDialog()
{
    // The capture session goes before the live view it draws into.
    delete camera;
    delete ui;
}

void AthleteDialog::connectCamera()
{
    camera->setParent(this);
    ui->cameraViewFinder->setAspectRatioMode(Qt::KeepAspectRatio);
    camera->setVideoOutput(ui->cameraViewFinder);
    connect(camera, &PhotoCamera::imageCaptured, this, &AthleteDialog::on_imageCptured);
    connect(camera, &PhotoCamera::readyForCaptureChanged, this,
            &AthleteDialog::on_readyForCaptureChanged);
    connect(camera, &PhotoCamera::errorOccurred, this, &AthleteDialog::on_cameraError);
}

void AthleteDialog::showAthlete()
{
    if (!athlete)
        return;
    ui->athleteIdLineEdit->setText(QString::number(athlete->athleteID()));
    ui->lastNameLineEdit->setText(athlete->lastName());
    ui->firstNameLineEdit->setText(athlete->firstName());
    // Item 0 is Female and item 1 is Male, in the order the items were added. Any gender other
    // than kFemale selects Male.
    ui->genderComboBox->setCurrentIndex(athlete->gender() == Athlete::kFemale ? 0 : 1);
    BirthDateField::show(ui->dateOfBirthDateEdit, athlete->birthDate());
    // The spin box holds the length within its range.
    ui->crankLengthDoubleSpinBox->setValue(athlete->crankLength());
    // Kept separately so Ok stores the athlete's own image unless a snapshot replaced it.
    photo = athlete->image();
    ui->imageLabel->setPixmap(QPixmap::fromImage(photo));
}

void AthleteDialog::listCameras()
{
    // The first camera becomes the choice; none starts before the live view shows.
    ui->cameraComboBox->clear();
    ui->cameraComboBox->addItems(camera->deviceDescriptions());
    // With no camera listed no live view can start, so the button stays disabled.
    ui->takeImageButton->setEnabled(ui->cameraComboBox->count() > 0);
}

void AthleteDialog::done(int result)
{
    // Ok, Cancel, Escape and the window's close all end here, so the camera is stopped on each way
    // out.
    camera->stop();
    QDialog::done(result);
}

void AthleteDialog::on_okButtonClicked()
{
    if (athlete) {
        athlete->setLastName(ui->lastNameLineEdit->text());
        athlete->setFirstName(ui->firstNameLineEdit->text());
        // Mirrors showAthlete: index 0 is female, any other index is male.
        athlete->setGender(ui->genderComboBox->currentIndex() != 0 ? Athlete::kMale
                                                                    : Athlete::kFemale);
        athlete->setBirthDate(BirthDateField::date(ui->dateOfBirthDateEdit));
        athlete->setCrankLength(float(ui->crankLengthDoubleSpinBox->value()));
        athlete->setImage(photo);
        // The save function returns true on failure. Then the warning shows, the flag is left as
        // it was and the dialog stays open. With no save function set, nothing is stored but the
        // dialog still accepts.
        if (saveAthlete && saveAthlete(athlete)) {
            showWarningBox(kSaveFailedText);
            return;
        }
    }
    // The caller may pass no flag.
    if (accepted)
        *accepted = true;
    accept();
}

void AthleteDialog::on_cancelButtonClicked()
{
    if (accepted)
        *accepted = false;
    reject();
}

void AthleteDialog::on_cameraChanged(int idx)
{
    // Clearing the list reports index -1. Ignoring it keeps the last choice until the new first
    // item arrives.
    if (idx < 0)
        return;
    chosenCamera = idx;
    // A running live view switches cameras at once. Otherwise the choice only waits for the next
    // start.
    if (liveView)
        camera->start(chosenCamera);
}

void AthleteDialog::on_takeImageButtonClicked()
{
    // The first press shows the live view and starts the camera, then returns, leaving the button
    // reading kSetPictureText.
    if (!liveView) {
        showLiveView(true);
        camera->start(chosenCamera);
        return;
    }
    showLiveView(false);
    // If the camera never became active (for example it failed to start), no snapshot is asked
    // for. The camera is just stopped and Ok stays enabled.
    if (camera->isActive())
        requestSnapshot();
    else
        camera->stop();
}

void AthleteDialog::showLiveView(bool live)
{
    liveView = live;
    ui->cameraViewFinder->setVisible(live);
    ui->imageLabel->setVisible(!live);
    ui->takeImageButton->setText(live ? kSetPictureText : kTakeSnapshotText);
}

void AthleteDialog::requestSnapshot()
{
    // Ok is disabled until the snapshot ends, so it cannot store the old photo while the new one
    // is pending.
    snapshot = Snapshot::WaitingForReady;
    ui->okButton->setEnabled(false);
    // If the camera is not ready yet, on_readyForCaptureChanged captures once it becomes ready.
    if (camera->isReadyForCapture())
        captureNow();
}

void AthleteDialog::on_readyForCaptureChanged(bool ready)
{
    // Readiness without a pending request is ignored, and a request already sent is not sent
    // twice.
    if (ready && snapshot == Snapshot::WaitingForReady)
        captureNow();
}

void AthleteDialog::captureNow()
{
    snapshot = Snapshot::Requested;
    // A refused request reports its reason through the error signal.
    if (camera->capture() < 0)
        endSnapshot();
}

void AthleteDialog::on_imageCptured(int, QImage img)
{
    // Scaled to the area the live view fills in its frame.
    const QSize viewSize =
        ui->frame->contentsRect().marginsRemoved(ui->frameLayout->contentsMargins()).size();
    // Keeps the aspect ratio inside the view's area. The scaled image is also what Ok stores.
    photo = img.scaled(viewSize, Qt::KeepAspectRatio, Qt::FastTransformation);
    ui->imageLabel->setPixmap(QPixmap::fromImage(photo));
    ui->cameraMessageLabel->hide();
    endSnapshot();
}

void AthleteDialog::on_cameraError(const QString &message)
{
    ui->cameraMessageLabel->setText(message);
    ui->cameraMessageLabel->show();
    // An error outside a snapshot only shows its message. During one it ends the snapshot, so Ok
    // comes back.
    if (snapshot != Snapshot::None)
        endSnapshot();
}

void AthleteDialog::endSnapshot()
{
    snapshot = Snapshot::None;
    ui->okButton->setEnabled(true);
    // A snapshot from the take-image button runs with the live view hidden, so the camera stops
    // here. If the view was shown again meanwhile, the camera keeps running for it.
    if (!liveView)
        camera->stop();
}
