/*
 * Drives the computer's video inputs for still photos through Qt Multimedia. The device list is
 * read once; a capture session and one QImageCapture, whose signals are passed on as
 * PhotoCamera's, exist only if the list is not empty. start makes a QCamera for the chosen index
 * and attaches it to the session, and capture asks the QImageCapture for a snapshot.
 */
#include "screens/library/multimediacamera.h"

#include <QCamera>
#include <QImageCapture>
#include <QMediaCaptureSession>
#include <QMediaDevices>
#include <QVideoWidget>

MultimediaCamera::MultimediaCamera(QObject *parent)
    : PhotoCamera(parent), devices(QMediaDevices::videoInputs())
{
    // With no devices the session and capture stay null; every method below checks for that or, as
    // start does, returns at its range check.
    if (devices.isEmpty())
        return;
    session = std::make_unique<QMediaCaptureSession>();
    imageCapture = new QImageCapture(this);
    session->setImageCapture(imageCapture);
    connect(imageCapture, &QImageCapture::readyForCaptureChanged, this,
            &PhotoCamera::readyForCaptureChanged);
    connect(imageCapture, &QImageCapture::imageCaptured, this, &PhotoCamera::imageCaptured);
    connect(imageCapture, &QImageCapture::errorOccurred, this,
            [this](int, QImageCapture::Error, const QString &message) {
                emit errorOccurred(message);
            });
}

MultimediaCamera::~MultimediaCamera()
{
    stop();
    // The session lets go of its camera and output before either is gone.
    if (session) {
        session->setCamera(nullptr);
        session->setVideoOutput(nullptr);
    }
}

QStringList MultimediaCamera::deviceDescriptions() const
{
    QStringList descriptions;
    for (const QCameraDevice &device : devices)
        descriptions << device.description();
    return descriptions;
}

void MultimediaCamera::setVideoOutput(QVideoWidget *view)
{
    if (session)
        session->setVideoOutput(view);
}

void MultimediaCamera::start(int deviceIndex)
{
    // An index outside the list is ignored without any error signal.
    if (deviceIndex < 0 || deviceIndex >= devices.size())
        return;
    // Asking again for the running device reuses its camera; only a new index builds one.
    if (deviceIndex != cameraIndex)
        useDevice(deviceIndex);
    camera->start();
}

void MultimediaCamera::useDevice(int deviceIndex)
{
    // The old camera is stopped and taken out of the session before it is deleted, so the session
    // never holds a deleted camera.
    if (camera) {
        camera->stop();
        session->setCamera(nullptr);
        delete camera;
    }
    camera = new QCamera(devices.at(deviceIndex), this);
    cameraIndex = deviceIndex;
    connect(camera, &QCamera::errorOccurred, this,
            [this](QCamera::Error, const QString &message) { emit errorOccurred(message); });
    session->setCamera(camera);
}

void MultimediaCamera::stop()
{
    if (camera)
        camera->stop();
}

bool MultimediaCamera::isActive() const
{
    return camera && camera->isActive();
}

bool MultimediaCamera::isReadyForCapture() const
{
    return imageCapture && imageCapture->isReadyForCapture();
}

int MultimediaCamera::capture()
{
    // Without a capture object there is nothing to request, so -1.
    return imageCapture ? imageCapture->capture() : -1;
}
