#include "screens/library/birthdatefield.h"

#include <QDateEdit>

namespace {
// Shown in place of the edit's minimum date, which stands for "missing".
const char16_t *const kMissingText = u"\u2013";
} // namespace

void BirthDateField::show(QDateEdit *edit, const QDate &date)
{
    edit->setSpecialValueText(QString::fromUtf16(kMissingText));
    edit->setDate(date.isValid() ? date : edit->minimumDate());
}

QDate BirthDateField::date(const QDateEdit *edit)
{
    const bool missing =
        !edit->specialValueText().isEmpty() && edit->date() == edit->minimumDate();
    return missing ? QDate() : edit->date();
}
