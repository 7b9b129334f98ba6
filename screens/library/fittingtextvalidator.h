#pragma once

#include <QValidator>

// Holds a field's text to what a file keeps of it: at most so many
// characters and so many UTF-8 bytes. What was just typed or pasted (the
// text before the cursor) is cut from its end at a character boundary, so
// the field never shows more than is stored.
class FittingTextValidator : public QValidator
{
    Q_OBJECT

public:
    FittingTextValidator(int maxCharacters, int maxBytes, QObject *parent = nullptr);

    State validate(QString &input, int &pos) const override;

private:
    int maxCharacters;
    int maxBytes;
};
