#pragma once

#include "training/formats/workoutsteplists.h"

#include <QObject>
#include <QString>
#include <QStringDecoder>

class ErgoTestModel;
class QDomDocument;
class QDomElement;
class QDomNamedNodeMap;
class QDomNode;

// Reads an XML workout file ("*.erg") into a workout. The file is only read:
// the repair of an unclosed commentary tag happens in memory.
class WorkoutErgFileImporter : public QObject
{
    Q_OBJECT

public:
    static constexpr int kMaxNameCharacters = 90;
    // A workout file is four levels deep (root, section, value, variable);
    // a deeper document is no workout and is refused before it is built.
    static constexpr int kMaxElementDepth = 32;
    // The largest file the pages hand over: about 3,700 steps as written
    // here (565 bytes each), a whole day of 30-second steps. Reading takes
    // some 70 times the file's size in memory (bench_importcaps).
    static constexpr qint64 kMaxFileBytes = 2LL * 1024 * 1024;

    explicit WorkoutErgFileImporter(QObject *parent = nullptr);

    // True on failure: no model, a file that cannot be read, is in an
    // encoding that cannot be read or does not parse as XML, or one of more
    // sections than a workout holds; the model is changed only on success.
    bool importWorkout(const QString &path, ErgoTestModel *model);
    // Why the last import failed, as words that follow the file's name
    // ("is not XML: ..."); empty after a success or where none is known.
    const QString &failureReason() const { return reason; }
    // After a success: the first step value beyond what a workout step
    // takes, below 0 or written as no number, which the workout holds cut
    // to fit or as 0 (WorkoutStepLists::problem); empty when the workout is
    // the file's.
    const QString &stepProblem() const { return steps.problem(); }

    // The file's text with every unclosed commentary tag closed.
    static QString repairedText(const QString &text);

private:
    // A scaled value as written: a number (a decimal or an exponent form
    // rounded to a whole one, held at kHeldMagnitude past it), no number at
    // all (no digits: 0), or digits that read as no number.
    struct WrittenNumber {
        int64_t value = 0;
        bool unreadable = false;
        bool beyondAll = false;
        QString text;
    };
    static constexpr int64_t kHeldMagnitude = 1000000000000000000LL;

    struct SectionValues {
        WrittenNumber time;
        WrittenNumber power;
        WrittenNumber heartRate;
        WrittenNumber cadence;
        uint8_t controlBy = 0;
    };

    // How the variables of an element are logged while read.
    enum class VariableLog { None, Attributes, NameAndValue };

    bool readDocument(const QString &path, QDomDocument &document);
    static QStringDecoder decoderFor(const QByteArray &fileBytes, QString *declared);
    static bool isNestedDeeperThan(const QString &text, int maxDepth);
    void readName(const QDomDocument &document);
    void readSection(const QDomElement &section);
    static void readScaledValue(const QDomNode &element, WrittenNumber &value, bool *checked, VariableLog log);
    static WrittenNumber writtenNumber(const QString &text);
    static int64_t roundedMagnitude(const QString &digits, qsizetype pointAt, const QString &exponent);
    uint64_t stepValue(const WorkoutStepLists::Place &place, const WrittenNumber &number, uint32_t scale,
                       const char *unit, const char *what);
    static void logVariable(const QDomNamedNodeMap &attributes, VariableLog log);
    static bool pairedValue(const QDomNode &variable, const QString &key, QString *other);

    QString workoutName;
    WorkoutStepLists steps;
    QString reason;
};
