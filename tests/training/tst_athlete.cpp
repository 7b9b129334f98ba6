/*
 * Checks Athlete's defaults, setters and getters, age calculation, gender text and copyFrom, each
 * slot on a fresh object. The data-driven age cases pin how birthdays, 29 February, future dates,
 * missing dates and very old dates are counted.
 */
#include "training/athlete.h"
#include "tests/support/testmain.h"

class TstAthlete : public QObject
{
    Q_OBJECT

private slots:
    void defaults();
    void fields();
    void age_data();
    void age();
    void genderString_data();
    void genderString();
    void copyFrom();
};

void TstAthlete::defaults()
{
    Athlete athlete;
    QCOMPARE(athlete.athleteID(), 0u);
    QCOMPARE(athlete.lastName(), QString(""));
    QCOMPARE(athlete.firstName(), QString(""));
    QCOMPARE(athlete.gender(), uint8_t(1));
    QCOMPARE(athlete.genderString(), QString("Male"));
    QCOMPARE(athlete.birthDate(), QDate(1982, 1, 1));
    QCOMPARE(athlete.crankLength(), 0.0f);
    QVERIFY(athlete.image().isNull());
    QCOMPARE(athlete.parent(), nullptr);
}

void TstAthlete::fields()
{
    Athlete athlete;
    QImage photo(4, 3, QImage::Format_RGB32);
    photo.fill(Qt::red);
    // An ID above INT_MAX checks that the whole unsigned 32-bit range survives the setter and the
    // getter.
    athlete.setAthleteID(4000000000u);
    athlete.setLastName("Mustermann");
    athlete.setFirstName("Erika");
    athlete.setGender(0);
    athlete.setBirthDate(QDate(1990, 12, 31));
    athlete.setCrankLength(172.5f);
    athlete.setImage(photo);

    QCOMPARE(athlete.athleteID(), 4000000000u);
    QCOMPARE(athlete.lastName(), QString("Mustermann"));
    QCOMPARE(athlete.firstName(), QString("Erika"));
    QCOMPARE(athlete.gender(), uint8_t(0));
    QCOMPARE(athlete.birthDate(), QDate(1990, 12, 31));
    QCOMPARE(athlete.crankLength(), 172.5f);
    // QImage equality compares size, format and pixels, so the 4 by 3 red image must come back
    // unchanged.
    QCOMPARE(athlete.image(), photo);
}

void TstAthlete::age_data()
{
    QTest::addColumn<QDate>("born");
    QTest::addColumn<QDate>("today");
    QTest::addColumn<int>("expected");

    // Age counts whole years only: on 14 June 2024, someone born on 15 June 2000 is still 23, and
    // turns 24 on the birthday itself.
    QTest::newRow("day before the birthday") << QDate(2000, 6, 15) << QDate(2024, 6, 14) << 23;
    QTest::newRow("on the birthday") << QDate(2000, 6, 15) << QDate(2024, 6, 15) << 24;
    QTest::newRow("month after") << QDate(2000, 6, 15) << QDate(2024, 7, 1) << 24;
    QTest::newRow("month before, later day") << QDate(2000, 6, 15) << QDate(2024, 5, 20) << 23;
    // A 29 February birthday is reached on 1 March in a common year, not on 28 February: 22 on 28
    // February 2023, 23 the next day. In a leap year, 28 February still comes before it.
    QTest::newRow("29 Feb, on 28 Feb of a common year") << QDate(2000, 2, 29) << QDate(2023, 2, 28) << 22;
    QTest::newRow("29 Feb, on 1 Mar of a common year") << QDate(2000, 2, 29) << QDate(2023, 3, 1) << 23;
    QTest::newRow("29 Feb, on 28 Feb of a leap year") << QDate(2000, 2, 29) << QDate(2024, 2, 28) << 23;
    QTest::newRow("29 Feb, on 29 Feb") << QDate(2000, 2, 29) << QDate(2024, 2, 29) << 24;
    // A birth date on or after the given day, or no birth date at all, gives 0 instead of a
    // negative age.
    QTest::newRow("born today") << QDate(2024, 3, 3) << QDate(2024, 3, 3) << 0;
    QTest::newRow("born tomorrow") << QDate(2024, 3, 4) << QDate(2024, 3, 3) << 0;
    QTest::newRow("born next year") << QDate(2030, 1, 1) << QDate(2024, 3, 3) << 0;
    QTest::newRow("no birth date") << QDate() << QDate(2024, 3, 3) << 0;
    // From 1700 to 2024 is 324 years; the result is held at 255, the largest value a byte holds,
    // instead of wrapping to 68.
    QTest::newRow("older than a byte holds") << QDate(1700, 1, 1) << QDate(2024, 3, 3) << 255;
}

void TstAthlete::age()
{
    QFETCH(QDate, born);
    QFETCH(QDate, today);
    QFETCH(int, expected);

    Athlete athlete;
    athlete.setBirthDate(born);
    // ageOn takes the reference day as an argument, so none of the cases depend on the clock.
    QCOMPARE(int(athlete.ageOn(today)), expected);
}

void TstAthlete::genderString_data()
{
    QTest::addColumn<int>("gender");
    QTest::addColumn<QString>("text");
    QTest::newRow("male") << 1 << "Male";
    QTest::newRow("female") << 0 << "Female";
    // Any code other than 0 and 1 gives an empty string.
    QTest::newRow("2") << 2 << "";
    QTest::newRow("255") << 255 << "";
}

void TstAthlete::genderString()
{
    QFETCH(int, gender);
    QFETCH(QString, text);
    Athlete athlete;
    athlete.setGender(uint8_t(gender));
    QCOMPARE(athlete.genderString(), text);
}

void TstAthlete::copyFrom()
{
    Athlete source;
    QImage photo(2, 2, QImage::Format_RGB32);
    photo.fill(Qt::blue);
    source.setAthleteID(7);
    source.setLastName("Doe");
    source.setFirstName("Jane");
    source.setGender(0);
    source.setBirthDate(QDate(1975, 5, 5));
    source.setCrankLength(170.0f);
    source.setImage(photo);

    Athlete copy;
    // copyFrom takes every field, the image included.
    copy.copyFrom(&source);
    QCOMPARE(copy.athleteID(), 7u);
    QCOMPARE(copy.lastName(), QString("Doe"));
    QCOMPARE(copy.firstName(), QString("Jane"));
    QCOMPARE(copy.gender(), uint8_t(0));
    QCOMPARE(copy.birthDate(), QDate(1975, 5, 5));
    QCOMPARE(copy.crankLength(), 170.0f);
    QCOMPARE(copy.image(), photo);

    // A null source leaves the copy as it was.
    copy.copyFrom(nullptr);
    QCOMPARE(copy.athleteID(), 7u);
    QCOMPARE(copy.lastName(), QString("Doe"));
    QCOMPARE(copy.image(), photo);
}

ZAV_TEST_MAIN(TstAthlete)
#include "tst_athlete.moc"
