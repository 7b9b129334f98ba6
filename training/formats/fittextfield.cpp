/*
 * Moves texts between fixed-size FIT fields and QString, counting characters as code points and
 * cutting UTF-8 only at whole characters, so a stored field never ends inside a character.
 */
#include "training/formats/fittextfield.h"

#include <cstring>

QString FitTextField::read(const char *field, int size)
{
    // memchr looks at no more than size bytes, so a full field with no zero yields all of them.
    const void *zero = std::memchr(field, 0, size_t(size));
    const int length = zero ? int(static_cast<const char *>(zero) - field) : size;
    return QString::fromUtf8(field, length);
}

int FitTextField::characterCount(const QString &text)
{
    int count = 0;
    // e.g. "a😀" has size 3 but counts 2, because the emoji's surrogate pair counts once.
    for (qsizetype i = 0; i < text.size(); ++i, ++count) {
        if (text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate())
            ++i;
    }
    return count;
}

QString FitTextField::left(const QString &text, int maxCharacters)
{
    qsizetype end = 0;
    for (int count = 0; end < text.size() && count < maxCharacters; ++count, ++end) {
        if (text.at(end).isHighSurrogate() && end + 1 < text.size() && text.at(end + 1).isLowSurrogate())
            ++end;
    }
    return text.left(end);
}

QByteArray FitTextField::cut(const QString &text, int maxCharacters, int maxBytes)
{
    QByteArray bytes = left(text, maxCharacters).toUtf8();
    if (bytes.size() <= maxBytes)
        return bytes;
    // Back up over continuation bytes to the start of the character cut.
    int end = maxBytes;
    while (end > 0 && (uchar(bytes.at(end)) & 0xC0) == 0x80)
        --end;
    bytes.truncate(end);
    return bytes;
}

void FitTextField::store(char *field, int size, const QByteArray &bytes)
{
    std::memset(field, 0, size_t(size));
    // Bytes past size are dropped, so passing cut's result with maxBytes no larger than size keeps
    // the text whole.
    std::memcpy(field, bytes.constData(), size_t(qMin(int(bytes.size()), size)));
}
