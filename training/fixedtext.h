#pragma once

#include <QByteArray>
#include <QString>

// Texts in FIT and binary activity files live in fixed-size byte fields:
// UTF-8, zero-terminated when shorter than the field.
class FixedText
{
public:
    // The text of a field: its bytes up to the first zero, at most size of
    // them, without a character cut at their end.
    static QString read(const char *field, int size);

    // The UTF-8 bytes of text, cut to at most maxBytes at a character boundary,
    // so a cut never leaves half a character behind.
    static QByteArray utf8Prefix(const QString &text, int maxBytes);

    // The text cut to maxCharacters characters and then to the whole
    // characters whose UTF-8 form fits into maxBytes.
    static QByteArray cut(const QString &text, int maxCharacters, int maxBytes);

    // Characters are code points, so a surrogate pair counts once.
    static int characterCount(const QString &text);

    // The first maxCharacters characters of text.
    static QString left(const QString &text, int maxCharacters);

    // Stores bytes in a field of size bytes, zero-filled behind them; the
    // caller keeps bytes shorter than the field when a terminator is due.
    static void store(char *field, int size, const QByteArray &bytes);

private:
    // The length of bytes without the start of a character cut at their end.
    static int wholeCharactersLength(const char *bytes, int length);
    // Where the character that starts at index ends.
    static qsizetype characterEnd(const QString &text, qsizetype index);
};
