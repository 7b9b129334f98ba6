#pragma once

#include "screens/library/photocamera.h"

#include <QCameraDevice>
#include <QList>
#include <memory>

class QCamera;
class QImageCapture;
class QMediaCaptureSession;

// The computer's cameras through Qt Multimedia: one capture session, one
// still-image capture attached to it for the object's life, and a camera
// made for the device chosen. Without any video input nothing of Qt
// Multimedia is made: its back end would complain on the terminal.
class MultimediaCamera : public PhotoCamera
{
    Q_OBJECT

public:
    explicit MultimediaCamera(QObject *parent = nullptr);
    ~MultimediaCamera() override;

    QStringList deviceDescriptions() const override;
    void setVideoOutput(QVideoWidget *view) override;
    void start(int deviceIndex) override;
    void stop() override;
    bool isActive() const override;
    bool isReadyForCapture() const override;
    int capture() override;

private:
    void useDevice(int deviceIndex);

    const QList<QCameraDevice> devices;
    std::unique_ptr<QMediaCaptureSession> session;
    QImageCapture *imageCapture = nullptr;
    QCamera *camera = nullptr;
    int cameraIndex = -1;
};
