#pragma once

#include <QObject>
#include <QVariant>

class QAbstractItemModel;

// The library tables' rule for a click on the row handled last: it is
// remembered by the row's identifier, not its number, and forgotten on every
// reset of the model (search, add, delete, reload), so a click after one of
// those always loads its row.
class LastRowHandled : public QObject
{
    Q_OBJECT

public:
    explicit LastRowHandled(QObject *parent = nullptr);

    // Forgets the row whenever this model resets.
    void watch(QAbstractItemModel *model);

    bool isLast(const QVariant &identifier) const;
    void remember(const QVariant &identifier);
    void forget();
    QVariant identifier() const { return last; }

private:
    QVariant last;
};
