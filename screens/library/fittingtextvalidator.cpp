/*
 * Keeps a line edit within a character count and a UTF-8 byte count: install hangs the validator
 * on the field, and validate keeps the text after the cursor whole while cutting what lies before
 * it to the room left.
 */
#include "screens/library/fittingtextvalidator.h"

#include "training/fixedtext.h"

#include <QLineEdit>

FittingTextValidator::FittingTextValidator(int maxCharacters, int maxBytes, QObject *parent)
    : QValidator(parent), maxCharacters(maxCharacters), maxBytes(maxBytes)
{
}

void FittingTextValidator::install(QLineEdit *field, int maxBytes)
{
    // Read before the limit is raised below, or the validator would allow twice as many
    // characters.
    const int maxCharacters = field->maxLength();
    field->setValidator(new FittingTextValidator(maxCharacters, maxBytes, field));
    // Two units a character: whatever the field cuts off lies beyond the
    // characters the validator keeps.
    field->setMaxLength(2 * maxCharacters);
}

QValidator::State FittingTextValidator::validate(QString &input, int &pos) const
{
    const QString tail = input.mid(pos);
    const int tailCharacters = FixedText::characterCount(tail);
    const int tailBytes = int(tail.toUtf8().size());
    // A tail that alone is too long cannot be fitted by cutting the head, so the edit is refused.
    if (tailCharacters > maxCharacters || tailBytes > maxBytes)
        return Invalid;
    const QString head = QString::fromUtf8(
        FixedText::cut(input.left(pos), maxCharacters - tailCharacters, maxBytes - tailBytes));
    input = head + tail;
    // The cursor lands at the end of what was kept of the head.
    pos = int(head.size());
    return Acceptable;
}
