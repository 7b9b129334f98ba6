#pragma once

#include "training/formats/fitstream.h"
#include "training/formats/zavfilemessages.h"

#include <QFile>
#include <QList>
#include <QObject>
#include <QString>

// Writes one binary activity file piece by piece, in file order: header,
// every marker, every block, calibration, data. The version of the last
// header written decides the sizes of the later pieces.
class ZAVZavEncoder : public QObject
{
    Q_OBJECT

public:
    enum Status {
        StatusOk = 0,
        StatusOpenFailed = 1,
        StatusShortWrite = 7,      // the file took fewer bytes than assembled
        StatusNotOpened = 8,       // close without open
        StatusDoesNotFit = 9,      // beyond the version's fields, or records of version 5 or 6
    };

    static constexpr int kStagingSize = 255;

    ZAVZavEncoder();

    int open(const QString &path);
    int writeHeader(const ZAV_FILE_HEADER_MSG &header);
    int writeMarker(const ZAV_FILE_MARKER_MSG &marker);
    int writeBlock(uint32_t startTimeMs, uint32_t recordCount);
    int writeCalibration(uint16_t zeroOffset, uint16_t slope);
    int writeData(const QList<ZAV_FILE_BLOCK_MSG> &records);
    int close();
    // The system's words for the last failure of the file.
    QString errorString() const { return writeFault.isEmpty() ? file.errorString() : writeFault; }

    // Whether an index or count fits the fields of a version.
    static bool fitsIndex(int versionNumber, uint64_t value);

private:
    void stageIndex(uint32_t value);
    void stageRecord(const ZAV_FILE_BLOCK_MSG &record);
    int writeStaged();
    void noteWriteFault();

    QFile file;
    QString writeFault;
    uint8_t staging[kStagingSize] = {};
    FITStream stream;
    ZAV_FILE_HEADER_MSG header;
};
