/*
 * Stands in for a camera in tests. The test reads the public fields to see what the code under
 * test asked for, and calls setReady, deliver and fail to send the signals a real camera would.
 */
#pragma once

#include "screens/library/photocamera.h"

// A camera the test drives: it runs when started, becomes ready for capture
// when told, and delivers snapshots and errors on demand.
class FakePhotoCamera : public PhotoCamera
{
    Q_OBJECT

public:
    explicit FakePhotoCamera(QStringList descriptions) : descriptions(std::move(descriptions)) {}

    QStringList deviceDescriptions() const override { return descriptions; }
    void setVideoOutput(QVideoWidget *) override { ++outputsSet; }
    void start(int deviceIndex) override
    {
        // An index outside the descriptions leaves the camera as it was, so isActive stays false
        // unless an earlier start succeeded.
        if (deviceIndex < 0 || deviceIndex >= descriptions.size())
            return;
        running = deviceIndex;
    }
    void stop() override { running = -1; }
    bool isActive() const override { return running >= 0; }
    bool isReadyForCapture() const override { return ready; }
    int capture() override
    {
        ++captures;
        // Each call is counted even when refused. With refuseCapture set the answer is -1;
        // otherwise it is the running count, 1 for the first capture.
        return refuseCapture ? -1 : captures;
    }

    void setReady(bool isReady)
    {
        ready = isReady;
        emit readyForCaptureChanged(isReady);
    }
    // Sends the id of the latest capture, so a test calls deliver after capture() to match the id
    // that capture returned.
    void deliver(const QImage &image) { emit imageCaptured(captures, image); }
    void fail(const QString &message) { emit errorOccurred(message); }

    QStringList descriptions;
    int running = -1;
    bool ready = false;
    bool refuseCapture = false;
    int captures = 0;
    int outputsSet = 0;
};
