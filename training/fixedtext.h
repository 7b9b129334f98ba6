#pragma once

#include <QByteArray>
#include <QString>
#include <cstring>

// Texts in FIT and binary activity files live in fixed-size byte fields:
// UTF-8, zero-terminated when shorter than the field.
namespace FixedText {

// The text of a field: its bytes up to the first zero, at most size of them.
inline QString read(const char *field, int size)
{
    const void *zero = std::memchr(field, 0, size_t(size));
    const int length = zero ? int(static_cast<const char *>(zero) - field) : size;
    return QString::fromUtf8(field, length);
}

// The UTF-8 bytes of text, cut to at most maxBytes at a character boundary,
// so a cut never leaves half a character behind.
inline QByteArray utf8Prefix(const QString &text, int maxBytes)
{
    QByteArray bytes = text.toUtf8();
    if (bytes.size() <= maxBytes)
        return bytes;
    int cut = maxBytes;
    while (cut > 0 && (uchar(bytes.at(cut)) & 0xC0) == 0x80)
        --cut;
    bytes.truncate(cut);
    return bytes;
}

// Stores bytes in a field of size bytes, zero-filled behind them; the
// caller keeps bytes shorter than the field when a terminator is due.
inline void store(char *field, int size, const QByteArray &bytes)
{
    std::memset(field, 0, size_t(size));
    std::memcpy(field, bytes.constData(), size_t(qMin(int(bytes.size()), size)));
}

} // namespace FixedText
