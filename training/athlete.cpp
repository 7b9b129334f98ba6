/*
 * Implements the rider record: copyFrom takes over each stored field of another record, ageOn
 * counts the whole years up to a given day and holds them to a byte, and genderString turns the
 * gender code into a word.
 */
#include "training/athlete.h"

#include "training/clamp.h"

#include <algorithm>

Athlete::Athlete() = default;

void Athlete::copyFrom(const Athlete *other)
{
    if (!other)
        return;
    identifier = other->identifier;
    familyName = other->familyName;
    givenName = other->givenName;
    genderCode = other->genderCode;
    dateOfBirth = other->dateOfBirth;
    crankLengthMm = other->crankLengthMm;
    photo = other->photo;
}

uint8_t Athlete::age() const
{
    return ageOn(QDate::currentDate());
}

uint8_t Athlete::ageOn(const QDate &today) const
{
    // The age goes into a byte of the activity's user profile: a wrapped
    // value would be a plausible but wrong age.
    if (!dateOfBirth.isValid() || !today.isValid() || dateOfBirth > today)
        return 0;
    int years = today.year() - dateOfBirth.year();
    // Before the birthday in the year of today, one year less: born 1990-06-15, on 2024-06-14 the
    // year difference 34 becomes 33.
    if (today.month() < dateOfBirth.month()
        || (today.month() == dateOfBirth.month() && today.day() < dateOfBirth.day()))
        --years;
    // The checks above keep years at 0 or more, so the clamp only holds a value above 255 at 255.
    return clampTo<uint8_t>(qint64(years));
}

QString Athlete::genderString() const
{
    switch (genderCode) {
    case kMale:
        return QStringLiteral("Male");
    case kFemale:
        return QStringLiteral("Female");
    default:
        // A code other than kMale or kFemale has no name and gives an empty string.
        return QString();
    }
}
