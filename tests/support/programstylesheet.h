#pragma once

#include <QFile>
#include <QString>
#include <QtGlobal>

// The program's own style sheet, read from the source folder the test runs
// for; empty when it cannot be read.
inline QString programStyleSheet()
{
    QFile style(qEnvironmentVariable("ZAV_SOURCE_DIR") + "/style/stylesheets/styleSheet.css");
    return style.open(QIODevice::ReadOnly) ? QString::fromUtf8(style.readAll()) : QString();
}
