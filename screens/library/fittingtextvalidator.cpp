#include "screens/library/fittingtextvalidator.h"

#include "training/fixedtext.h"

FittingTextValidator::FittingTextValidator(int maxCharacters, int maxBytes, QObject *parent)
    : QValidator(parent), maxCharacters(maxCharacters), maxBytes(maxBytes)
{
}

QValidator::State FittingTextValidator::validate(QString &input, int &pos) const
{
    const QString tail = input.mid(pos);
    const int tailCharacters = FixedText::characterCount(tail);
    const int tailBytes = int(tail.toUtf8().size());
    if (tailCharacters > maxCharacters || tailBytes > maxBytes)
        return Invalid;
    const QString head = QString::fromUtf8(
        FixedText::cut(input.left(pos), maxCharacters - tailCharacters, maxBytes - tailBytes));
    input = head + tail;
    pos = int(head.size());
    return Acceptable;
}
