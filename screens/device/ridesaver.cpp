/*
 * Holds finished rides and settles them first to last. Each ride is stored in the activities
 * model, after a save question unless the settings or a closing program skip it. A failed store
 * offers retry, saving to a FIT or ZAV file, or discarding. take() appends the ride and runs
 * settleRides() unless a box is pending. Every box opens from a queued lambda that sets
 * boxPending, shows the box, clears the flag and resumes settling. Notices for the rider queue up
 * and show before the next question or after all rides are settled.
 */
#include "screens/device/ridesaver.h"

#include "screens/common/localfile.h"
#include "screens/common/messagebox.h"
#include "storage/activitiestablemodel.h"
#include "storage/appsettings.h"
#include "training/fitactivitymodel.h"
#include "training/formats/activityfitfileexporter.h"
#include "training/formats/activityzavfileexporter.h"

#include <QAbstractButton>
#include <QDebug>
#include <QFileDialog>
#include <memory>

namespace {
QString withSuffix(const QString &path, const QString &suffix)
{
    // The check ignores case, so "ride.FIT" stays as it is and "ride" becomes "ride.fit".
    return path.endsWith(suffix, Qt::CaseInsensitive) ? path : path + suffix;
}

// Why an export failed, in the words of the library's box: the ride, or
// the file and the system's words.
template <typename Exporter>
QString exportProblem(Exporter &exporter, const QString &path, const FitActivityModel *ride)
{
    // Zero from the exporter means written. Otherwise the ride's problem is reported before the
    // file's.
    if (exporter.exportActivity(path, ride) == 0)
        return QString();
    if (!exporter.rideProblem().isEmpty())
        return QStringLiteral("The ride %1.").arg(exporter.rideProblem());
    return QStringLiteral("The file %1.").arg(exporter.fileProblem());
}
} // namespace

RideSaver::RideSaver(QObject *parent, ActivitiesTableModel *activitiesModel,
                     AppSettings *appSettings)
    : QObject(parent), activities(activitiesModel), settings(appSettings)
{
}

void RideSaver::take(FitActivityModel *ride, const QString &notice)
{
    if (!notice.isEmpty())
        notices.append(notice);
    // A stop without one live value has nothing to store or to ask about;
    // the rider is told so.
    if (ride->sampleCount() == 0) {
        qDebug() << "Activity without samples, not stored";
        delete ride;
        notices.append(QStringLiteral("The test recorded no values.\nNothing is stored."));
    } else {
        // Parented to the saver, so a ride still held is deleted with it; dropFirst() deletes it
        // otherwise.
        ride->setParent(this);
        rides.append(ride);
    }
    // While a box is queued or open, its lambda resumes settleRides() afterwards. Settling here as
    // well would open a second box for the same first ride.
    if (!boxPending)
        settleRides();
}

// Notices are information only: closing the program skips them.
void RideSaver::showNotices()
{
    // The list empties even when the boxes are skipped, so no notice carries over into a later
    // box.
    while (!notices.isEmpty()) {
        const QString notice = notices.takeFirst();
        if (!withoutAsking)
            showWarningBox(notice);
    }
}

void RideSaver::showNoticesQueued()
{
    if (notices.isEmpty())
        return;
    // Set before the box opens, so a take() during the box only queues its ride and the lambda
    // settles it afterwards.
    boxPending = true;
    openFromEventLoop(this, [this] {
        showNotices();
        boxPending = false;
        settleRides();
    });
}

void RideSaver::storeWithoutAsking()
{
    withoutAsking = true;
    // An open save question is ended as Yes, so its lambda stores the ride. A question not yet
    // opened sees withoutAsking and is skipped.
    if (question)
        question->done(QMessageBox::Yes);
}

bool RideSaver::mustAsk() const
{
    return !withoutAsking && !settings->saveDataAtTestEnd();
}

void RideSaver::settleRides()
{
    // The loop stores ride after ride. It leaves at the first ride that needs a question or whose
    // store failed, and the queued box resumes settling later.
    while (!rides.isEmpty()) {
        if (mustAsk()) {
            askQueued();
            return;
        }
        if (!storeFirst()) {
            resolveFailureQueued();
            return;
        }
    }
    // Emitted only once the list is empty; any remaining notices then show from the event loop.
    emit sig_allSettled();
    showNoticesQueued();
}

void RideSaver::askQueued()
{
    boxPending = true;
    openFromEventLoop(this, [this] {
        // What the rider is told about the ride comes before the question on it.
        showNotices();
        // Defaults to Yes, so with withoutAsking set the ride is stored without any box.
        int answer = QMessageBox::Yes;
        if (!withoutAsking) {
            const std::unique_ptr<QMessageBox> box(newMessageBox(
                QMessageBox::Question, QStringLiteral("Information"),
                QStringLiteral("Do you want to save the Activity?"),
                QMessageBox::Yes | QMessageBox::No, QMessageBox::No));
            // The QPointer lets storeWithoutAsking() end this box, and it turns null when the box
            // is destroyed at the end of the block.
            question = box.get();
            answer = box->exec();
        }
        boxPending = false;
        // Any answer other than Yes discards the ride; Yes stores it, and a failed store leads to
        // the failure box instead of settling further.
        if (answer != QMessageBox::Yes)
            dropFirst();
        else if (!storeFirst()) {
            resolveFailureQueued();
            return;
        }
        settleRides();
    });
}

void RideSaver::resolveFailureQueued()
{
    boxPending = true;
    openFromEventLoop(this, [this] {
        const bool resolved = resolveFailure();
        boxPending = false;
        // A box left without a choice is offered again from the event loop, so the ride is never
        // dropped without a decision.
        if (resolved)
            settleRides();
        else
            resolveFailureQueued();
    });
}

// True once the ride is stored, saved or discarded; false when the box
// ended without a choice (the program quitting under it).
bool RideSaver::resolveFailure()
{
    // Loops until one way out succeeds. A failed retry shows the box again with the new failure
    // text, and a cancelled Save As or a declined discard also return to it.
    for (;;) {
        const std::unique_ptr<QMessageBox> box(newMessageBox(
            QMessageBox::Warning, QStringLiteral("Warning"),
            QStringLiteral("The Activity could not be saved to the library.\n%1\n"
                           "Retry, save it to a file of your choice, or discard it.")
                .arg(storeFailure),
            QMessageBox::Retry | QMessageBox::Save | QMessageBox::Discard, QMessageBox::Retry));
        box->button(QMessageBox::Save)->setText(QStringLiteral("Save As..."));
        const int choice = box->exec();
        if (choice == QMessageBox::Retry) {
            if (storeFirst())
                return true;
        } else if (choice == QMessageBox::Save) {
            if (saveFirstAs()) {
                dropFirst();
                return true;
            }
        } else if (choice == QMessageBox::Discard) {
            if (askQuestion(QStringLiteral("Do you really want to discard the Activity?\n"
                                           "The ride will be lost."))) {
                dropFirst();
                return true;
            }
        } else {
            return false;
        }
    }
}

bool RideSaver::storeFirst()
{
    uint32_t id = 0;
    // addActivity returns nonzero on failure and writes the reason into storeFailure. On success,
    // id holds the stored ride's id for sig_rideStored.
    if (activities->addActivity(rides.first(), &id, &storeFailure))
        return false;
    dropFirst();
    emit sig_rideStored(id);
    return true;
}

bool RideSaver::saveFirstAs()
{
    const QString fitFilter = QString::fromLatin1(kFitFilter);
    QString filter = fitFilter;
    // filter is passed by pointer and receives the filter the user picked in the dialog.
    const QString path = QFileDialog::getSaveFileName(
        nullptr, QStringLiteral("Save Activity As"), documentsFolder(),
        fitFilter + QStringLiteral(";;") + QString::fromLatin1(kZavFilter), &filter);
    if (path.isEmpty())
        return false;
    // The chosen filter picks the format, as on the library pages.
    const bool asFit = filter == fitFilter;
    // The suffix follows the chosen format: "ride" saved with the ZAV filter becomes "ride.zav".
    const QString target =
        withSuffix(path, asFit ? QStringLiteral(".fit") : QStringLiteral(".zav"));
    const FitActivityModel *ride = rides.first();
    ActivityFitFileExporter fitExporter;
    ActivityZavFileExporter zavExporter;
    const QString problem = asFit ? exportProblem(fitExporter, target, ride)
                                  : exportProblem(zavExporter, target, ride);
    if (!problem.isEmpty()) {
        showWarningBox(QStringLiteral("The Activity could not be written to\n%1\n%2")
                           .arg(target, problem));
        // The warning has already been shown; false sends the rider back to the failure box.
        return false;
    }
    return true;
}

void RideSaver::dropFirst()
{
    // Deletes the ride as well as removing it, since the saver owns every ride it holds.
    delete rides.takeFirst();
}
