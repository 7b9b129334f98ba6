/*
 * Builds the benchmark library in two phases: the four table models are constructed against the
 * database, and the path is set while they exist, so the folder's tables are in place before any
 * row is written. fill then makes every activity identifier and one photo up front, and runs five
 * batches through insert, joined by && so that the first failing batch stops the rest and fill
 * returns false. insert binds each row's values, produced by a callback from the row index, to one
 * prepared statement inside its own transaction. The identifiers link each activity to its
 * analysis rows.
 */
#pragma once

// Fills the real library tables with many rows for the benchmarks: the
// tables are created by the table models themselves, the rows go in with
// one transaction per table (set-up, not what is measured).
#include "storage/activitiestablemodel.h"
#include "storage/analysistablemodel.h"
#include "storage/appdatabase.h"
#include "storage/athletetablemodel.h"
#include "storage/workouttablemodel.h"

#include <QBuffer>
#include <QDateTime>
#include <QImage>
#include <QSqlQuery>
#include <QStringList>
#include <QVariant>
#include <cstdio>
#include <functional>

class BenchLibrary
{
public:
    // With these defaults the analysis batch writes 10000 × 10 = 100000 rows, and each photo is
    // 320 × 240 pixels.
    struct Counts {
        int athletes = 500;
        int photos = 500;
        int photoWidth = 320; // a 4:3 photo, PNG
        int workouts = 1000;
        int activities = 10000;
        int analysisPerActivity = 10;
    };

    // Eleven placeholders, filled in order by the eleven values the analysis lambda in fill
    // returns.
    static constexpr const char *kInsertAnalysis =
        "INSERT INTO Analysis (startTime, duration, description, avgpower, maxpower,"
        " avgcadence, maxcadence, avgheartrate, maxheartrate, comment, uuid)"
        " VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)";

    // Creates the tables in the folder's databases and fills them; the
    // activities' identifiers go to activityUuids when given.
    static bool fill(AppDatabase &database, const QString &folder, const Counts &counts,
                     QStringList *activityUuids = nullptr)
    {
        {
            // The models live only in this block, but they exist when the path is set on the next
            // lines.
            AthleteTableModel athletes(&database);
            WorkoutTableModel workouts(&database);
            ActivitiesTableModel activities(&database);
            AnalysisTableModel analysis(&database);
            database.on_setDatabasePath(folder);
        }
        // Made before any insert, because the Activities batch and the Analysis batch must share
        // the same identifiers.
        QStringList uuids;
        for (int i = 0; i < counts.activities; ++i)
            uuids << AppDatabase::newRowUuid();
        if (activityUuids)
            *activityUuids = uuids;
        // Encoded once; the same bytes are bound to every photo row.
        const QByteArray photo = png(counts.photoWidth);
        // Photo rows use athleteID i + 1, so with equal counts each photo points at the athlete
        // inserted at row i.
        return insert(database.athleteDb(),
                      "INSERT INTO Athletes (lastName, firstName, gender, birthDate, crankLength)"
                      " VALUES (?, ?, ?, ?, ?)",
                      counts.athletes,
                      [](int i) {
                          // Birth dates step 37 days from the start of 1960, and crank lengths
                          // cycle from 165.0 to 175.0 in half steps: i = 20 gives 165 + 20 × 0.5 =
                          // 175.0.
                          return QVariantList{
                              i % 10 == 0 ? QString("Mustermann %1").arg(i)
                                          : QString("Rider %1").arg(i),
                              QString("First %1").arg(i), i % 2 == 0,
                              QDate(1960, 1, 1).addDays(i * 37), 165.0f + float(i % 21) * 0.5f};
                      })
            && insert(database.athleteImageDb(),
                      "INSERT INTO AthleteImages (athleteID, img) VALUES (?, ?)", counts.photos,
                      [&photo](int i) { return QVariantList{i + 1, photo}; })
            && insert(database.workoutDb(),
                      "INSERT INTO Workouts (name, duration, uuid) VALUES (?, ?, ?)",
                      counts.workouts,
                      [](int i) {
                          // Durations run from 600 s to 600 + 60 × 119 s; i = 5 gives 900 s, a
                          // 15‑minute workout.
                          return QVariantList{QString("Ramp %1").arg(i),
                                              QTime(0, 0).addSecs(600 + 60 * (i % 120)),
                                              AppDatabase::newRowUuid()};
                      })
            && insert(database.activitiesDb(),
                      "INSERT INTO Activities (startTime, name, comment, duration, uuid)"
                      " VALUES (?, ?, ?, ?, ?)",
                      counts.activities,
                      [&uuids](int i) {
                          // Starts lie six hours apart (86400 / 4 s), four rides a day; the 64-bit
                          // literal keeps i × 86400 from being computed in int.
                          return QVariantList{
                              QDateTime(QDate(2020, 1, 1), QTime(10, 0)).addSecs(i * 86400LL / 4),
                              i % 10 == 0 ? QString("Erika Mustermann") : QString("Rider %1").arg(i % 500),
                              QString("Ramp %1").arg(i % 1000), QTime(1, 0), uuids.at(i)};
                      })
            && insert(database.activitiesDb(),
                      kInsertAnalysis,
                      counts.activities * counts.analysisPerActivity,
                      [&uuids, &counts](int i) {
                          // Row i is step i % analysisPerActivity of activity i /
                          // analysisPerActivity: with 10 per activity, i = 23 is step 3 of
                          // activity 2, starting at 900 s with "160 W".
                          const int step = i % counts.analysisPerActivity;
                          return QVariantList{QTime(0, 0).addSecs(step * 300), QTime(0, 5),
                                              QString("%1 W").arg(100 + step * 20), "180 W",
                                              "250 W", "90 rpm", "105 rpm", "140 bpm",
                                              "165 bpm", "",
                                              uuids.at(i / counts.analysisPerActivity)};
                      });
    }

    // Inserts rows of the statement's values in one transaction.
    static bool insert(const QSqlDatabase &db, const QString &statement, int rows,
                       const std::function<QVariantList(int)> &values)
    {
        // The callback must return as many values as the statement has placeholders; they are
        // added in placeholder order for each row.
        QSqlQuery query(db);
        if (!query.exec("BEGIN") || !query.prepare(statement))
            return failed(statement);
        for (int i = 0; i < rows; ++i) {
            for (const QVariant &value : values(i))
                query.addBindValue(value);
            if (!query.exec())
                return failed(statement);
        }
        // failed prints the statement and yields false, so a failed COMMIT also makes insert
        // return false.
        return query.exec("COMMIT") || failed("COMMIT");
    }

private:
    // A varying pixel pattern, so the encoded photo is not a single flat colour.
    static QByteArray png(int width)
    {
        QImage image(width, width * 3 / 4, QImage::Format_RGB32);
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                image.setPixel(x, y, qRgb(x % 256, y % 256, (x * y) % 256));
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        return bytes;
    }

    // Returns false so that callers can write return failed(...) at each point of failure.
    static bool failed(const QString &statement)
    {
        std::fprintf(stderr, "%s failed\n", qPrintable(statement));
        return false;
    }
};
