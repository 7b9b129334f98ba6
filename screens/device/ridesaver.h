#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <cstdint>

class ActivitiesTableModel;
class AppSettings;
class FitActivityModel;
class QMessageBox;

// Keeps each finished ride until it is stored in the library, written to a
// file the user chose, or knowingly discarded: nothing else ends a ride. The
// rides wait in their own models, in the order they were ridden; every box
// opens from the event loop, never inside the slot that handed a ride over.
class RideSaver : public QObject
{
    Q_OBJECT

public:
    static constexpr const char *kFitFilter = "FIT activity (*.fit)";
    static constexpr const char *kZavFilter = "ZAV activity (*.zav)";

    RideSaver(QObject *parent, ActivitiesTableModel *activities, AppSettings *settings);

    // Takes the stopped ride over. It is stored at once when the settings
    // say so, else after the save question; a ride without samples is
    // dropped with a notice that nothing is stored. A notice about the ride
    // (how its test ended) is shown once, before the question, or after the
    // ride was stored.
    void take(FitActivityModel *ride, const QString &notice = QString());
    // A ride awaits its answer, or its failed store is unresolved.
    bool isHolding() const { return !rides.isEmpty(); }
    // For closing the program: every ride held or still to come is stored
    // without a question, also one whose question is open.
    void storeWithoutAsking();

signals:
    void sig_rideStored(uint32_t id);
    // No ride is held any more.
    void sig_allSettled();

private:
    void settleRides();
    void showNotices();
    void showNoticesQueued();
    bool mustAsk() const;
    void askQueued();
    void resolveFailureQueued();
    bool resolveFailure();
    bool storeFirst();
    bool saveFirstAs();
    void dropFirst();

    ActivitiesTableModel *activities = nullptr;
    AppSettings *settings = nullptr;
    QList<FitActivityModel *> rides;
    QStringList notices;
    // A box about the first ride is queued or open.
    bool boxPending = false;
    bool withoutAsking = false;
    // Why the first ride's last store failed, for the box that offers the ways out.
    QString storeFailure;
    QPointer<QMessageBox> question;
};
