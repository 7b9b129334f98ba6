#pragma once

#include <QValidator>

class QLineEdit;

// Holds a field's text to what a file keeps of it: at most so many
// characters and so many UTF-8 bytes. What was just typed or pasted (the
// text before the cursor) is cut from its end at a character boundary, so
// the field never shows more than is stored.
class FittingTextValidator : public QValidator
{
    Q_OBJECT

public:
    FittingTextValidator(int maxCharacters, int maxBytes, QObject *parent = nullptr);

    // Holds the field to as many characters as its form's length limit says
    // and to maxBytes. The field's own limit counts UTF-16 units and would
    // cut a character outside the basic plane in half before the validator
    // sees it: it is raised to what that many characters can take up.
    static void install(QLineEdit *field, int maxBytes);

    State validate(QString &input, int &pos) const override;

private:
    int maxCharacters;
    int maxBytes;
};
