/*
 * Keeps one row identifier until the watched model resets.
 */
#include "screens/library/lastrowhandled.h"

#include <QAbstractItemModel>

LastRowHandled::LastRowHandled(QObject *parent) : QObject(parent) {}

void LastRowHandled::watch(QAbstractItemModel *model)
{
    connect(model, &QAbstractItemModel::modelReset, this, &LastRowHandled::forget);
}

bool LastRowHandled::isLast(const QVariant &identifier) const
{
    // An invalid identifier never matches, so nothing remembered or a row without one is never the
    // last.
    return last.isValid() && identifier.isValid() && last == identifier;
}

void LastRowHandled::remember(const QVariant &identifier)
{
    last = identifier;
}

void LastRowHandled::forget()
{
    last = QVariant();
}
