#pragma once

#include "training/formats/zavzavdecoder.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QObject>
#include <QString>
#include <QTime>
#include <algorithm>

// Places the records of a binary activity file the way another program
// does that reads the format word for word: the ride starts at the first
// block's start, records follow one interval apart, and a block is left
// when the records counted in it reach its record count. "Reach" is read
// either as "equal" or as "at least"; a file whose blocks all hold records
// reads the same both ways.
namespace LiteralZavReader {

enum class Reach { Equals, AtLeast };

struct Placed {
    int status = -1;
    QList<ZAV_FILE_BLOCK_HEADER_MSG> blocks;
    QList<QDateTime> recordTimes; // every record's moment, to the millisecond
};

inline Placed read(const QString &path, Reach reach)
{
    Placed placed;
    ZAVZavDecoder decoder;
    ZAV_FILE_HEADER_MSG header{};
    int records = 0;
    QObject::connect(&decoder, &ZAVZavDecoder::sig_zavHeaderMsg, [&](ZAV_FILE_HEADER_MSG m) { header = m; });
    QObject::connect(&decoder, &ZAVZavDecoder::sig_zavFileBlockHeaderMsg,
                     [&](ZAV_FILE_BLOCK_HEADER_MSG m) { placed.blocks << m; });
    QObject::connect(&decoder, &ZAVZavDecoder::sig_zavFileBlockMsg, [&](ZAV_FILE_BLOCK_MSG) { ++records; });
    placed.status = decoder.decodeFile(path);
    if (placed.status != 0 || placed.blocks.isEmpty() || header.intervalDenominator == 0)
        return placed;

    const qint64 intervalMs = qint64(header.intervalNumerator) * 1000 / header.intervalDenominator;
    const QDateTime start = QDateTime(QDate(1880, 1, 1).addDays(header.date), QTime(0, 0))
                                .addMSecs(placed.blocks.first().startTime);
    qint64 runningMs = 0;
    int block = 0;
    qint64 counted = 0;
    for (int i = 0; i < records; ++i) {
        placed.recordTimes << start.addMSecs(runningMs);
        ++counted;
        const qint64 count = placed.blocks.at(block).recordCount;
        const bool reached = reach == Reach::Equals ? counted == count : counted >= count;
        if (reached && block + 1 < placed.blocks.size()) {
            const qint64 thisStart = placed.blocks.at(block).startTime;
            const qint64 nextStart = placed.blocks.at(block + 1).startTime;
            runningMs += std::max(intervalMs, nextStart - (thisStart + counted * intervalMs) + intervalMs);
            ++block;
            counted = 0;
        } else {
            runningMs += intervalMs;
        }
    }
    return placed;
}

} // namespace LiteralZavReader
