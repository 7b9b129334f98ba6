/*
 * Moves text between QString and fixed-size UTF-8 byte fields. read stops at the first zero or at
 * the field's end, and drops a character cut at the end. cut limits the text first to a number of
 * code points, then to a number of bytes. store zero-fills the field before copying the bytes in.
 */
#include "training/fixedtext.h"

#include <cstring>

QString FixedText::read(const char *field, int size)
{
    const void *zero = std::memchr(field, 0, size_t(size));
    // No zero within size bytes means the text fills the whole field, unterminated.
    const int length = zero ? int(static_cast<const char *>(zero) - field) : size;
    return QString::fromUtf8(field, wholeCharactersLength(field, length));
}

// A writer that cut a text to its field by bytes may have left the first
// bytes of a character at the end: they are no character, and are dropped.
int FixedText::wholeCharactersLength(const char *bytes, int length)
{
    int start = length;
    while (start > 0 && length - start < 4 && (uchar(bytes[start - 1]) & 0xC0) == 0x80)
        --start;
    if (start == 0)
        return length;
    const uchar lead = uchar(bytes[start - 1]);
    const int needed = lead >= 0xF0 && lead <= 0xF7 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
    const int present = length - start + 1;
    // For a field ending in C3, needed is 2 and present is 1, so that byte goes; for one ending in
    // E2 82, both bytes go.
    return lead >= 0xC0 && lead <= 0xF7 && present < needed ? start - 1 : length;
}

QByteArray FixedText::utf8Prefix(const QString &text, int maxBytes)
{
    QByteArray bytes = text.toUtf8();
    if (bytes.size() <= maxBytes)
        return bytes;
    // Back up over continuation bytes to the start of the character cut.
    int cut = maxBytes;
    // For "aé" (61 C3 A9) and 2 bytes, at(2) is A9, so cut backs up to 1 and keeps only "a".
    while (cut > 0 && (uchar(bytes.at(cut)) & 0xC0) == 0x80)
        --cut;
    bytes.truncate(cut);
    return bytes;
}

QByteArray FixedText::cut(const QString &text, int maxCharacters, int maxBytes)
{
    return utf8Prefix(left(text, maxCharacters), maxBytes);
}

int FixedText::characterCount(const QString &text)
{
    int count = 0;
    for (qsizetype i = 0; i < text.size(); i = characterEnd(text, i))
        ++count;
    return count;
}

QString FixedText::left(const QString &text, int maxCharacters)
{
    qsizetype end = 0;
    for (int count = 0; end < text.size() && count < maxCharacters; ++count)
        end = characterEnd(text, end);
    return text.left(end);
}

void FixedText::store(char *field, int size, const QByteArray &bytes)
{
    std::memset(field, 0, size_t(size));
    // Bytes as long as the field, or longer, leave no terminating zero.
    std::memcpy(field, bytes.constData(), size_t(qMin(int(bytes.size()), size)));
}

qsizetype FixedText::characterEnd(const QString &text, qsizetype index)
{
    // A high surrogate with no low one after it counts as one character.
    const bool pair = text.at(index).isHighSurrogate() && index + 1 < text.size()
                      && text.at(index + 1).isLowSurrogate();
    return index + (pair ? 2 : 1);
}
