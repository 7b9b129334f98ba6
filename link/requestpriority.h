#pragma once

#include <QByteArray>
#include <QString>

// What a full send queue may do with a finished request frame. The test
// commands (stop, suspend, resume, control parameter) must reach the device;
// a poll or a read is asked again by its page anyway, so it may give way.
enum class RequestPriority { Replaceable, Normal, Urgent };

RequestPriority requestPriority(const QByteArray &frame);

// "0x21 set 2": the frame's message and set id, for the log.
QString requestIdText(const QByteArray &frame);
