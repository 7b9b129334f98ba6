#pragma once

#include "training/formats/fitstream.h"
#include "training/formats/zavfilemessages.h"

#include <QObject>
#include <QString>

class QIODevice;

// Reads one binary activity file (versions '5', '6', '7' and '9') and
// announces its header, markers, block headers, calibration and records as
// signals, in file order. Signals are delivered synchronously, so every slot
// has run when decodeFile returns; the status tells whether to keep it.
class ZAVZavDecoder : public QObject
{
    Q_OBJECT

public:
    enum Status {
        StatusOk = 0,
        StatusBadHeader = 1,        // unreadable file, short or foreign header
        StatusTooManyRecords = 2,   // more records than a ride holds
        StatusShortMarker = 3,
        StatusShortBlockHeader = 4,
        StatusShortCalibration = 5,
        StatusShortData = 6,        // the data count or a record is cut short
    };

    static constexpr int kStagingSize = 255;
    static constexpr int kHeaderSize = 86;
    static constexpr int kCommentSize = 70;
    // Records in one file, as for a FIT ride: a day at 10 Hz is 864,000.
    static constexpr uint32_t kMaxRecords = 1000000;

    ZAVZavDecoder();

    // What a status other than StatusOk says of the file, as words that
    // follow its name ("is cut short: it ends inside its markers").
    static QString statusText(int status);

    int decodeFile(const QString &path);
    // The same for an open device positioned at the file's first byte.
    int decodeDevice(QIODevice *device);

    static bool isKnownVersion(char version);
    // Bytes of one data record in a version; 0 for an unknown one.
    static int recordSize(int versionNumber);
    static int markerCommentSize(int versionNumber);
    static int indexSize(int versionNumber);

signals:
    void sig_zavHeaderMsg(ZAV_FILE_HEADER_MSG msg);
    void sig_zavMarkerMsg(ZAV_FILE_MARKER_MSG msg);
    void sig_zavFileBlockHeaderMsg(ZAV_FILE_BLOCK_HEADER_MSG msg);
    void sig_zavFileCalibrationDataMsg(ZAV_FILE_CALIBRATION_DATA_MSG msg);
    void sig_zavFileBlockMsg(ZAV_FILE_BLOCK_MSG msg);

private:
    int readHeader();
    int readMarkers();
    int readMarker();
    int readBlocks();
    int readCalibration();
    int readData();
    ZAV_FILE_BLOCK_MSG decodeRecord();
    ZAV_FILE_BLOCK_MSG decodeFiveByteRecord();
    uint32_t readIndex();
    // Reads count bytes from the file into the staging buffer and points the
    // stream at them; false when the file ends first.
    bool readPiece(int count);

    QIODevice *input = nullptr;
    uint8_t staging[kStagingSize] = {};
    FITStream stream;
    ZAV_FILE_HEADER_MSG header;
    uint64_t blockRecordSum = 0;
};
