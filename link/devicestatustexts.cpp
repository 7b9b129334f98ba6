/*
 * Maps the device's numeric status codes to fixed texts. There are two tables, one for
 * file-transfer results and one for bootloader steps, and lookUp searches each in order. A code is
 * looked up only in the table of its own kind: 16 gives the upload-success text as a file-transfer
 * result, but the undefined text as a bootloader code.
 */
#include "link/devicestatustexts.h"

namespace {
const QString kUndefinedText = QStringLiteral("SC_DBG: String not defined!");

// One code and its text. Codes are unique within each table, so the first match is the only one.
struct StatusText {
    uint16_t code;
    QString text;
};

// The texts are the device's own wording, kept as it stands.
const StatusText kFileTransferTexts[] = {
    {1, QStringLiteral("File Transfer: Download success")},
    {2, QStringLiteral("File Transfer: Download timed out")},
    {3, QStringLiteral("File Transfer: Invalid file key")},
    {4, QStringLiteral("File Transfer: Error!")},
    {16, QStringLiteral("File Transfer: Upload success")},
    {17, QStringLiteral("File Transfer: Upload timed out")},
    {18, QStringLiteral("File Transfer: Upload error")},
};

// The two progress texts end in a blank: callers append the value.
const StatusText kBootloaderTexts[] = {
    {128, QStringLiteral("Main Bootloader: Started")},
    {129, QStringLiteral("Main Bootloader: Scanning new files folder")},
    {130, QStringLiteral("Main Bootloader: Progress: ")},
    {131, QStringLiteral("Main Bootloader: Signature correct")},
    {132, QStringLiteral("Main Bootloader: Signature wrong")},
    {133, QStringLiteral("Main Bootloader: No Firmware found")},
    {134, QStringLiteral("Main Bootloader: Erasing Flash")},
    {135, QStringLiteral("Main Bootloader: Writing Flash")},
    {136, QStringLiteral("Main Bootloader: Flash CRC wrong")},
    {137, QStringLiteral("Main Bootloader: Update Done")},
    {138, QStringLiteral("Main Bootloader: Booting Application...")},
    {139, QStringLiteral("Main Bootloader: Sub System Product Code wrong")},
    {140, QStringLiteral("Main Bootloader: In File Transfer Mode...")},
    {192, QStringLiteral("Sub Bootloader: Started")},
    {193, QStringLiteral("Sub Bootloader: Progress: ")},
    {194, QStringLiteral("Sub Bootloader: Signature correct")},
    {195, QStringLiteral("Sub Bootloader: Signature wrong")},
    {196, QStringLiteral("Sub Bootloader: No Firmware found")},
    {197, QStringLiteral("Sub Bootloader: Erasing Flash")},
    {198, QStringLiteral("Sub Bootloader: Writing Flash")},
    {199, QStringLiteral("Sub Bootloader: Flash CRC wrong")},
    {200, QStringLiteral("Sub Bootloader: Update Done")},
    {201, QStringLiteral("Sub Bootloader: Does not respond!")},
    {202, QStringLiteral("Sub Bootloader: Updatefailed!")},
};

// N is deduced from the array passed in, so the loop covers exactly that table. Any code not in
// it, such as 0 or 141, gives kUndefinedText.
template<size_t N>
QString lookUp(const StatusText (&table)[N], uint16_t code)
{
    for (const StatusText &entry : table)
        if (entry.code == code)
            return entry.text;
    return kUndefinedText;
}
} // namespace

QString fileTransferStatusText(uint16_t code)
{
    return lookUp(kFileTransferTexts, code);
}

// Main bootloader codes run from 128 to 140 and sub bootloader codes from 192 to 202, so a code
// between them, such as 150, gives the undefined text.
QString bootloaderStatusText(uint16_t code)
{
    return lookUp(kBootloaderTexts, code);
}
