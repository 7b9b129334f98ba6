// Feeds arbitrary byte chunks into the frame decoder. The first byte of each
// chunk header gives the chunk's length, so the fuzzer also explores frames
// split across reads.
#include "link/sctransport.h"

#include <QCoreApplication>
#include <algorithm>
#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    static QCoreApplication app(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static ScTransport plain(ScTransport::kFrameKindPlain, 0);
    static ScTransport addressed(ScTransport::kFrameKindAddressed, 1);
    static bool connected = false;
    if (!connected) {
        // Touch every delivered payload so a bad size shows up under ASan.
        auto sink = [](uint8_t, uint8_t, const QByteArray &payload) {
            volatile uint8_t sum = 0;
            for (char c : payload)
                sum = sum + uint8_t(c);
        };
        QObject::connect(&plain, &ScTransport::sig_frameReceived, sink);
        QObject::connect(&addressed, &ScTransport::sig_frameReceived, sink);
        connected = true;
    }
    size_t pos = 0;
    while (pos < size) {
        const size_t chunk = std::min<size_t>(size - pos - 1, data[pos] + 1u);
        const QByteArray bytes(reinterpret_cast<const char *>(data + pos + 1), int(chunk));
        plain.on_dataReceived(bytes);
        addressed.on_dataReceived(bytes);
        pos += chunk + 1;
    }
    return 0;
}
