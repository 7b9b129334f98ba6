// Feeds arbitrary bytes to the FIT decoder as a file would. Every record it
// announces is copied through a slot, so a record built from bytes outside
// the message shows up under ASan.
#include "training/formats/zavfitdecoder.h"

#include <QBuffer>
#include <QCoreApplication>
#include <cstddef>
#include <cstdint>

namespace {
template <typename Msg>
void sink(ZAVFitDecoder &decoder, void (ZAVFitDecoder::*signal)(Msg))
{
    QObject::connect(&decoder, signal, [](Msg msg) {
        volatile uint8_t sum = 0;
        const auto *bytes = reinterpret_cast<const uint8_t *>(&msg);
        for (size_t i = 0; i < sizeof msg; ++i)
            sum = sum + bytes[i];
    });
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    static QCoreApplication app(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static ZAVFitDecoder decoder;
    static bool connected = false;
    if (!connected) {
        using D = ZAVFitDecoder;
        sink(decoder, &D::sig_fitFileIdMsg);
        sink(decoder, &D::sig_fitRecordMsg);
        sink(decoder, &D::sig_fitUserProfileMsg);
        sink(decoder, &D::sig_fitSessionMsg);
        sink(decoder, &D::sig_fitLapMsg);
        sink(decoder, &D::sig_fitDeviceInfoMsg);
        sink(decoder, &D::sig_fitWorkoutStepMsg);
        sink(decoder, &D::sig_zavCommentMsg);
        sink(decoder, &D::sig_zavWorkoutStepMsg);
        sink(decoder, &D::sig_zavWorkoutInfoMsg);
        sink(decoder, &D::sig_zavUserProfileMsg);
        connected = true;
    }
    QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size));
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    decoder.decodeDevice(&buffer);
    return 0;
}
