// Feeds arbitrary (message id, set id, payload) triples into every protocol
// module, as the transport delivers them, mixed with requests built from
// arbitrary values and with response time-outs.
//
// Input: a sequence of records [selector][set id][length][length bytes].
// A selector other than 0 is a message id and the record a received frame.
// Selector 0 is an operation: the set id picks a request (or running the
// time-outs) and the bytes are its arguments.
#include "link/scmdevinfo.h"
#include "link/scmfiletransfer.h"
#include "link/scmindoor.h"
#include "link/scmplaintext.h"
#include "link/scmsysctl.h"

#include <QCoreApplication>
#include <QDateTime>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <type_traits>

namespace {
// Volatile, so the compiler cannot drop the reads that feed it.
volatile double sink = 0;

void consume(double value)
{
    sink = sink + value;
}

void consume(const QByteArray &bytes)
{
    for (char c : bytes)
        consume(double(uint8_t(c)));
}

void consume(const QString &text)
{
    for (QChar c : text)
        consume(double(c.unicode()));
}

// An invalid date counts as -1 instead of asking it for a Julian day.
void consume(const QDate &date)
{
    consume(date.isValid() ? double(date.toJulianDay()) : -1.0);
}

// Each listed field is read once. Adding a field to OnlineData means adding it here to have it
// touched.
void consume(const OnlineData &d)
{
    for (double v : {double(d.deviceStatus), double(d.power), double(d.cadence), double(d.speed),
                     double(d.heartRate), double(d.temperature), double(d.auxByte),
                     double(d.auxWord1), double(d.auxWord2), double(d.statusFlag),
                     double(d.torque), double(d.cadenceEvents)})
        consume(v);
}

void consume(const QList<uint32_t> &keys)
{
    for (uint32_t key : keys)
        consume(double(key));
}

// Touches every argument, so a value read from outside the payload shows up
// under the sanitizers.
struct Touch {
    // A fold over the arguments: each goes through convert and then the matching consume overload.
    // Any signal whose argument types all have an overload can connect to Touch.
    template <typename... Args> void operator()(const Args &...args) const
    {
        (consume(convert(args)), ...);
    }
    template <typename T> static auto convert(const T &value)
    {
        // Enums and numbers become double. Any other type is passed on unchanged to its own
        // consume overload.
        if constexpr (std::is_enum_v<T> || std::is_arithmetic_v<T>)
            return double(value);
        else
            return value;
    }
};

void quiet(QtMsgType, const QMessageLogContext &, const QString &) {}

// Reads typed values from an operation's argument bytes. Past the end each byte reads as 0, so an
// argument list of any length, even an empty one, yields a value for every parameter.
class Cursor
{
public:
    explicit Cursor(const QByteArray &bytes) : bytes(bytes) {}
    uint8_t u8() { return pos < bytes.size() ? uint8_t(bytes.at(pos++)) : 0; }
    uint16_t u16() { return uint16_t(u8() << 8 | u8()); }
    uint32_t u32() { return uint32_t(u16()) << 16 | u16(); }
    // Copies the 32 bits into a float unchanged, so NaN, infinities and denormals reach the
    // requests too.
    float f32()
    {
        const uint32_t raw = u32();
        float value;
        std::memcpy(&value, &raw, sizeof value);
        return value;
    }
    // The bytes not read yet. This is empty once pos has passed the end.
    QByteArray rest() { return bytes.mid(pos); }

private:
    QByteArray bytes;
    int pos = 0;
};

class Harness
{
public:
    Harness()
    {
        // Zero windows let the time-out step fire every open request.
        indoor.setResponseTimeout(0);
        devInfo.setResponseTimeout(0);
        connectAnswers();
        // Only the indoor module's requests are checked against a fixed layout; the other modules'
        // requests are only touched.
        QObject::connect(&indoor, &ScmIndoor::sig_encodeFrame, &checkRequest);
        QObject::connect(&devInfo, &ScmDevInfo::sig_encodeFrame, Touch());
        QObject::connect(&fileTransfer, &ScmFileTransfer::sig_encodeFrame, Touch());
    }

    // Every frame goes to all five modules, whatever its message id, so each module also meets
    // answers meant for the others.
    void deliver(uint8_t msgId, uint8_t setId, const QByteArray &payload)
    {
        // The order in which the program's transport delivers a frame.
        fileTransfer.on_frameReceived(msgId, setId, payload);
        indoor.on_frameReceived(msgId, setId, payload);
        sysCtl.on_frameReceived(msgId, setId, payload);
        plainText.on_frameReceived(msgId, setId, payload);
        devInfo.on_frameReceived(msgId, setId, payload);
    }

    void operate(uint8_t which, const QByteArray &arguments)
    {
        Cursor in(arguments);
        // Wraps the choice into 19 cases. For example, 200 % 19 is 10, which suspends the test.
        // Case 18 runs queued events, which is when the zero-length time-outs fire.
        switch (which % 19) {
        case 0: indoor.zeroOffsetGetReq(); break;
        case 1: indoor.slopeGetReq(); break;
        case 2: indoor.slopeSetReq(in.u8(), in.f32()); break;
        case 3: indoor.circumferenceGetReq(); break;
        case 4: indoor.circumferenceSetReq(in.u16()); break;
        case 5: indoor.isoRatioGetReq(); break;
        case 6: indoor.isoRatioSetReq(in.u8(), in.u8(), in.u8()); break;
        case 7: start(in); break;
        case 8: indoor.stopErgoTestReq(); break;
        // Only the lowest bit of the first byte is used as the flag. The control kind takes any
        // byte, including values no enumerator names.
        case 9: indoor.controlParamSetReq(in.u8() & 1, ScmIndoor::ControlBy(in.u8()), in.u16()); break;
        case 10: indoor.suspendErgoTestReq(); break;
        case 11: indoor.resumeErgoTestReq(); break;
        case 12: indoor.slowdownErgoTestReq(); break;
        case 13: indoor.controlLoopParamGetReq(); break;
        case 14:
            indoor.controlLoopParamSetReq(in.f32(), in.f32(), in.f32(), in.f32(), in.u8());
            break;
        case 15: indoor.ergoOnlineDataReq(); break;
        case 16: deviceInfoRequest(in.u8()); break;
        case 17: fileTransfer.actFileListReq(); break;
        default: QCoreApplication::processEvents(); break;
        }
    }

private:
    // The seconds are a signed 32-bit count, times 1000, plus up to 65535 ms, so dates before 1970
    // occur too. The rest splits in half: the first half is read as UTF-16 with half/2 units, the
    // second half as UTF-8. With 10 bytes, half is 5, the workout comes from bytes 0–3, byte 4
    // goes unused and the athlete comes from bytes 5–9.
    void start(Cursor &in)
    {
        const qint64 msecs = qint64(int32_t(in.u32())) * 1000 + in.u16();
        const QByteArray bytes = in.rest();
        const int half = bytes.size() / 2;
        const QString workout = QString::fromUtf16(
            reinterpret_cast<const char16_t *>(bytes.constData()), half / 2);
        const QString athlete = QString::fromUtf8(bytes.mid(half));
        indoor.startErgoTestReq(QDateTime::fromMSecsSinceEpoch(msecs), workout, athlete);
    }

    void deviceInfoRequest(uint8_t which)
    {
        switch (which % 4) {
        case 0: devInfo.hwInfoGetReq(); break;
        case 1: devInfo.mainFwInfoGetReq(); break;
        case 2: devInfo.subFwInfoGetReq(); break;
        default: devInfo.mainSysInfoGetReq(); break;
        }
    }

    // Requests with a fixed layout must keep it for every argument.
    static void checkRequest(uint8_t msgId, uint8_t setId, const QByteArray &payload)
    {
        // Message 0x21 with set 1 must be 68 bytes long, with zero at offsets 36, 66 and 67.
        // Unlike the two checks below, an empty payload fails this one.
        if (msgId == 0x21 && setId == 1
            && (payload.size() != 68 || payload.at(36) != 0 || payload.at(66) != 0
                || payload.at(67) != 0))
            abort();
        // These two requests may be empty; otherwise they must be exactly 17 and 3 bytes long.
        if (msgId == 0x21 && setId == 7 && !payload.isEmpty() && payload.size() != 17)
            abort();
        if (msgId == 0x20 && setId == 2 && !payload.isEmpty() && payload.size() != 3)
            abort();
        consume(payload);
    }

    // Each answer signal of every module is connected to Touch, so every value a decoder emits is
    // read at once.
    void connectAnswers()
    {
        QObject::connect(&indoor, &ScmIndoor::sig_zeroOffsetResp, Touch());
        QObject::connect(&indoor, &ScmIndoor::sig_slopeResp, Touch());
        QObject::connect(&indoor, &ScmIndoor::sig_circResp, Touch());
        QObject::connect(&indoor, &ScmIndoor::sig_isoRatioResp, Touch());
        QObject::connect(&indoor, &ScmIndoor::sig_gearRatioResp, Touch());
        QObject::connect(&indoor, &ScmIndoor::sig_powerStepResp, Touch());
        QObject::connect(&indoor, &ScmIndoor::sig_startErgoTestResp, Touch());
        QObject::connect(&indoor, &ScmIndoor::sig_stopErgoTestResp, Touch());
        QObject::connect(&indoor, &ScmIndoor::sig_controlParamResp, Touch());
        QObject::connect(&indoor, &ScmIndoor::sig_suspendErgoTestResp, Touch());
        QObject::connect(&indoor, &ScmIndoor::sig_resumeErgoTestResp, Touch());
        QObject::connect(&indoor, &ScmIndoor::sig_slowdownErgoTestResp, Touch());
        QObject::connect(&indoor, &ScmIndoor::sig_ergoOnlineDataResp, Touch());
        QObject::connect(&indoor, &ScmIndoor::sig_pcKeyPressedResp, Touch());
        QObject::connect(&indoor, &ScmIndoor::sig_gearCountResp, Touch());
        QObject::connect(&indoor, &ScmIndoor::sig_gearOffsetResp, Touch());
        QObject::connect(&indoor, &ScmIndoor::sig_controlLoopParamResp, Touch());
        QObject::connect(&devInfo, &ScmDevInfo::sig_hwInfoGetResp, Touch());
        QObject::connect(&devInfo, &ScmDevInfo::sig_mainFwInfoGetResp, Touch());
        QObject::connect(&devInfo, &ScmDevInfo::sig_subFwInfoGetResp, Touch());
        QObject::connect(&devInfo, &ScmDevInfo::sig_mainSysInfoResp, Touch());
        QObject::connect(&sysCtl, &ScmSysCtl::sig_sysStatusResp, Touch());
        QObject::connect(&plainText, &ScmPlainText::sig_textResp, Touch());
        QObject::connect(&fileTransfer, &ScmFileTransfer::sig_actFileListResp, Touch());
        QObject::connect(&fileTransfer, &ScmFileTransfer::sig_downloadFileResp, Touch());
        QObject::connect(&fileTransfer, &ScmFileTransfer::sig_readChunkResp, Touch());
        QObject::connect(&fileTransfer, &ScmFileTransfer::sig_pushChunkReq, Touch());
        QObject::connect(&fileTransfer, &ScmFileTransfer::sig_sessionResp, Touch());
        QObject::connect(&fileTransfer, &ScmFileTransfer::sig_deleteFileResp, Touch());
    }

    ScmFileTransfer fileTransfer;
    ScmIndoor indoor;
    ScmSysCtl sysCtl;
    ScmPlainText plainText;
    ScmDevInfo devInfo;
};
} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    static QCoreApplication app(*argc, *argv);
    qInstallMessageHandler(quiet);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // Static, so the modules' state, such as open requests, carries over from one input into the
    // next.
    static Harness harness;
    size_t pos = 0;
    // A record needs its three header bytes, so one or two bytes left at the end are ignored. A
    // length that runs past the end is cut: the header {5, 2, 200} with 4 bytes after it gives a
    // 4-byte payload.
    while (pos + 3 <= size) {
        const uint8_t selector = data[pos];
        const uint8_t setId = data[pos + 1];
        const size_t length = std::min<size_t>(data[pos + 2], size - pos - 3);
        const QByteArray payload(reinterpret_cast<const char *>(data + pos + 3), int(length));
        pos += 3 + length;
        if (selector == 0)
            harness.operate(setId, payload);
        else
            harness.deliver(selector, setId, payload);
    }
    return 0;
}
