#pragma once

#include <QDialog>
#include <QImage>
#include <functional>

class Athlete;
class PhotoCamera;

namespace Ui {
class AthleteDialog;
}

// Enters or changes an athlete: names, gender, date of birth, crank length
// and a photo taken with one of the computer's cameras. It edits the record
// it is given and reports through the caller's flag whether Ok was pressed.
// A camera runs only while its live view is shown.
class AthleteDialog : public QDialog
{
    Q_OBJECT

public:
    // The dialog owns the camera; without one it uses the computer's.
    AthleteDialog(QWidget *parent, Athlete *athlete, bool *accepted,
                  PhotoCamera *camera = nullptr);
    ~AthleteDialog() override;

    // Stores the athlete Ok wrote; true on failure. A failed save is warned
    // of and the dialog stays open with what was typed, to try again or cancel.
    using Save = std::function<bool(Athlete *athlete)>;
    void setSave(Save save) { saveAthlete = std::move(save); }

    void done(int result) override;

private slots:
    void on_okButtonClicked();
    void on_cancelButtonClicked();
    void on_takeImageButtonClicked();
    void on_cameraChanged(int idx);
    void on_imageCptured(int idx, QImage img);
    void on_readyForCaptureChanged(bool ready);
    void on_cameraError(const QString &message);

private:
    enum class Snapshot { None, WaitingForReady, Requested };

    void connectCamera();
    void showAthlete();
    void listCameras();
    void showLiveView(bool live);
    void requestSnapshot();
    void captureNow();
    void endSnapshot();

    Ui::AthleteDialog *ui;
    bool *accepted = nullptr;
    Athlete *athlete = nullptr;
    PhotoCamera *camera = nullptr;
    Save saveAthlete;
    // The photo Ok stores: the athlete's own until a snapshot replaces it.
    QImage photo;
    int chosenCamera = -1;
    Snapshot snapshot = Snapshot::None;
    bool liveView = false;
};
