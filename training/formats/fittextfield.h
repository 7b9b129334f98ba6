#pragma once

#include <QByteArray>
#include <QString>

// Texts in the fixed-size fields of FIT files: UTF-8, zero-filled behind the
// text, read up to the first zero byte.
class FitTextField
{
public:
    // The text of a field: its bytes up to the first zero, at most size of them.
    static QString read(const char *field, int size);

    // Characters are code points, so a surrogate pair counts once.
    static int characterCount(const QString &text);

    // The text cut to maxCharacters characters and then to the whole
    // characters whose UTF-8 form fits into maxBytes.
    static QByteArray cut(const QString &text, int maxCharacters, int maxBytes);

    // The first maxCharacters characters of text.
    static QString left(const QString &text, int maxCharacters);

    // Stores bytes in a field of size bytes, zero-filled behind them.
    static void store(char *field, int size, const QByteArray &bytes);
};
