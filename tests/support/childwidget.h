#pragma once

#include <QObject>
#include <QtGlobal>

// A form's widget by object name; a missing one is named in the output,
// so a renamed widget shows as such and not as a crash in a later line.
template <typename T> T *childWidget(const QObject *parent, const char *name)
{
    T *widget = parent->findChild<T *>(QString::fromLatin1(name));
    if (!widget)
        qWarning("no widget %s of the expected kind", name);
    return widget;
}
