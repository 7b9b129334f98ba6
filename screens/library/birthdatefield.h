#pragma once

#include <QDate>

class QDateEdit;

// A date of birth in a date edit, where a missing one (a row whose date
// cannot be read) shows as missing. QDateEdit::setDate ignores an invalid
// date, so the edit would go on showing the date shown before it, another
// athlete's, and hand that back as the athlete's own.
class BirthDateField
{
public:
    static void show(QDateEdit *edit, const QDate &date);
    // The date shown, or an invalid date while it shows as missing.
    static QDate date(const QDateEdit *edit);
};
