#pragma once

#include <QImage>
#include <QObject>
#include <QString>
#include <QStringList>

class QVideoWidget;

// The cameras the athlete dialog can take a photo with: one camera at a
// time shown in a live view, and snapshots of it. Tests put a fake in its
// place; the program uses MultimediaCamera.
class PhotoCamera : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    // One description per camera, in the order start() takes them.
    virtual QStringList deviceDescriptions() const = 0;
    // Where the running camera's picture goes; set once.
    virtual void setVideoOutput(QVideoWidget *view) = 0;
    // Runs the camera of that index, switching from another one.
    virtual void start(int deviceIndex) = 0;
    virtual void stop() = 0;
    virtual bool isActive() const = 0;
    virtual bool isReadyForCapture() const = 0;
    // Takes a snapshot: the request id, or -1 when none could be requested
    // (the reason comes through errorOccurred).
    virtual int capture() = 0;

signals:
    void readyForCaptureChanged(bool ready);
    void imageCaptured(int id, const QImage &image);
    void errorOccurred(const QString &message);
};
