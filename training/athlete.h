#pragma once

#include <QDate>
#include <QImage>
#include <QObject>
#include <QString>
#include <cstdint>

// One rider: the row identifier of the athletes table, names, gender, date
// of birth, crank length and photo.
class Athlete : public QObject
{
    Q_OBJECT

public:
    static constexpr uint8_t kFemale = 0;
    static constexpr uint8_t kMale = 1;

    Athlete();

    uint32_t athleteID() const { return identifier; }
    const QString &lastName() const { return familyName; }
    const QString &firstName() const { return givenName; }
    uint8_t gender() const { return genderCode; }
    const QDate &birthDate() const { return dateOfBirth; }
    float crankLength() const { return crankLengthMm; }
    const QImage &image() const { return photo; }

    void setAthleteID(uint32_t id) { identifier = id; }
    void setLastName(const QString &name) { familyName = name; }
    void setFirstName(const QString &name) { givenName = name; }
    void setGender(uint8_t gender) { genderCode = gender; }
    void setBirthDate(const QDate &date) { dateOfBirth = date; }
    void setCrankLength(float millimetres) { crankLengthMm = millimetres; }
    void setImage(const QImage &image) { photo = image; }

    // Copies every field; a null record leaves this one as it is.
    void copyFrom(const Athlete *other);

    // Whole years on today's date.
    uint8_t age() const;
    // Whole years on the given day: 0 for an unknown birth date or one after
    // that day, 255 at most.
    uint8_t ageOn(const QDate &today) const;
    QString genderString() const;

private:
    uint32_t identifier = 0;
    QString familyName;
    QString givenName;
    uint8_t genderCode = kMale;
    QDate dateOfBirth{1982, 1, 1};
    float crankLengthMm = 0.0f;
    QImage photo;
};
