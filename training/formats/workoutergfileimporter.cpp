#include "training/formats/workoutergfileimporter.h"

#include "link/scmindoor.h"
#include "training/ergotestmodel.h"
#include "training/fixedtext.h"
#include "training/formats/workoutergfileexporter.h"

#include <QDebug>
#include <QDomDocument>
#include <QFile>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QXmlStreamReader>
#include <algorithm>
#include <limits>

namespace {

QString attributeText(const QDomNode &attribute)
{
    return attribute.nodeName() + QLatin1Char(' ') + attribute.nodeValue();
}

// The encoding the XML declaration names, or an empty text. The reader is
// given the bytes as Latin-1 text, which it does not decode again, so it
// names an encoding it could not read as well.
QString declaredEncoding(const QByteArray &fileBytes)
{
    QXmlStreamReader reader(QString::fromLatin1(fileBytes));
    reader.readNext();
    return reader.documentEncoding().toString();
}

bool isWideEncoding(QStringConverter::Encoding encoding)
{
    using C = QStringConverter;
    return encoding == C::Utf16 || encoding == C::Utf16LE || encoding == C::Utf16BE || encoding == C::Utf32
           || encoding == C::Utf32LE || encoding == C::Utf32BE;
}
} // namespace

WorkoutErgFileImporter::WorkoutErgFileImporter(QObject *parent)
    : QObject(parent)
{
}

bool WorkoutErgFileImporter::importWorkout(const QString &path, ErgoTestModel *model)
{
    workoutName.clear();
    steps.clear();
    reason.clear();
    QDomDocument document;
    if (!model || !readDocument(path, document))
        return true;
    readName(document);
    const QDomNodeList sections = document.elementsByTagName(QStringLiteral("Section"));
    // More sections than a workout holds are refused before the model is touched.
    if (!ErgoTestModel::canHold(sections.size())) {
        reason = QStringLiteral("holds more than %1 sections, the steps a workout holds")
                     .arg(ErgoTestModel::kMaxSteps);
        return true;
    }
    for (int i = 0; i < sections.size(); ++i)
        readSection(sections.at(i).toElement());
    model->clear();
    if (!steps.applyTo(model))
        return true;
    model->setWorkoutName(workoutName);
    return false;
}

bool WorkoutErgFileImporter::readDocument(const QString &path, QDomDocument &document)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        qDebug().noquote() << " Cannot open file: " + file.errorString();
        reason = QStringLiteral("cannot be opened: %1").arg(file.errorString());
        return false;
    }
    const QByteArray bytes = file.readAll();
    file.close();
    QString declared;
    QStringDecoder decoder = decoderFor(bytes, &declared);
    if (!decoder.isValid()) {
        qDebug().noquote() << QStringLiteral("XML workout in the encoding %1; not read.").arg(declared);
        reason = QStringLiteral("is written in %1, an encoding this program cannot read").arg(declared);
        return false;
    }
    const QString text = repairedText(decoder.decode(bytes));
    // The DOM parser recurses per level and slows with the square of the
    // depth: a deeply nested file would freeze the page, then overflow the stack.
    if (isNestedDeeperThan(text, kMaxElementDepth)) {
        qDebug().noquote() << QStringLiteral("XML workout nested deeper than %1 levels; not read.")
                                  .arg(kMaxElementDepth);
        reason = QStringLiteral("is nested deeper than %1 levels").arg(kMaxElementDepth);
        return false;
    }
    // Qt's DOM parser neither fetches external entities nor expands
    // entities without limit; no resolver is set on purpose.
    QString error;
    int line = 0;
    int column = 0;
    if (!document.setContent(text, &error, &line, &column)) {
        qDebug() << "Cannot set DOM Document! \n";
        reason = QStringLiteral("is not XML: %1 (line %2, column %3)")
                     .arg(error)
                     .arg(line)
                     .arg(column);
        return false;
    }
    return true;
}

// One pass of the stream reader, which keeps no stack of its own calls; it
// stops at the first level too deep. A document it cannot parse is left to
// the DOM parser to refuse.
bool WorkoutErgFileImporter::isNestedDeeperThan(const QString &text, int maxDepth)
{
    QXmlStreamReader reader(text);
    int depth = 0;
    while (!reader.atEnd()) {
        const QXmlStreamReader::TokenType token = reader.readNext();
        if (token == QXmlStreamReader::StartElement && ++depth > maxDepth)
            return true;
        if (token == QXmlStreamReader::EndElement)
            --depth;
    }
    return false;
}

// Files of other tools may come in UTF-16 or UTF-32, told by their byte-order
// mark or their first '<'; every other file is in the encoding its XML
// declaration names (declared), UTF-8 without one. The decoder is invalid
// for an encoding that cannot be read.
QStringDecoder WorkoutErgFileImporter::decoderFor(const QByteArray &fileBytes, QString *declared)
{
    if (const std::optional<QStringConverter::Encoding> shape =
            QStringConverter::encodingForData(fileBytes, u'<'))
        return QStringDecoder(*shape);
    *declared = declaredEncoding(fileBytes);
    const QByteArray name = declared->toLatin1();
    const std::optional<QStringConverter::Encoding> builtIn =
        QStringConverter::encodingForName(name.constData());
    // A file whose declaration reads as 8-bit text is in no UTF-16 or UTF-32
    // it may claim: read as UTF-8, as such files always were.
    if (declared->isEmpty() || (builtIn && isWideEncoding(*builtIn)))
        return QStringDecoder(QStringConverter::Utf8);
    return QStringDecoder(name.constData());
}

QString WorkoutErgFileImporter::repairedText(const QString &text)
{
    QStringList lines = text.split(QLatin1Char('\n'));
    for (QString &line : lines) {
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        if (line.contains(QLatin1String("<Variable Name=\"Commentary\"")))
            line.replace(QLatin1String("\">"), QLatin1String("\"/>"));
    }
    return lines.join(QLatin1Char('\n'));
}

void WorkoutErgFileImporter::readName(const QDomDocument &document)
{
    const QDomNodeList variables = document.elementsByTagName(QStringLiteral("Variable"));
    qDebug().noquote() << "Comment Node List size: " + QString::number(variables.size());
    if (variables.isEmpty())
        return;
    QString name;
    if (pairedValue(variables.at(0), QStringLiteral("Commentary"), &name)) {
        logVariable(variables.at(0).attributes(), VariableLog::Attributes);
        workoutName = FixedText::left(name, kMaxNameCharacters);
    }
}

void WorkoutErgFileImporter::readSection(const QDomElement &section)
{
    qDebug() << "-------------------- New Section --------------------";
    SectionValues values;
    for (QDomNode child = section.firstChild(); !child.isNull(); child = child.nextSibling()) {
        bool checked = false;
        const QString name = child.nodeName();
        if (name == QLatin1String("Time")) {
            qDebug() << "--- Time ---";
            readScaledValue(child, values.time, nullptr, VariableLog::Attributes);
        } else if (name == QLatin1String("Power")) {
            qDebug() << "--- Power ---";
            readScaledValue(child, values.power, &checked, VariableLog::Attributes);
            if (checked)
                values.controlBy = ScmIndoor::Power;
        } else if (name == QLatin1String("Heartrate")) {
            readScaledValue(child, values.heartRate, nullptr, VariableLog::None);
        } else if (name == QLatin1String("Cadence")) {
            qDebug() << "--- Cadence ---";
            readScaledValue(child, values.cadence, &checked, VariableLog::NameAndValue);
            if (checked)
                values.controlBy = ScmIndoor::Cadence;
        }
    }
    using E = WorkoutErgFileExporter;
    const WorkoutStepLists::Place place = steps.nextPlace();
    const uint64_t seconds = stepValue(place, values.time, E::kTimeScale, "s", "time");
    const uint64_t power = stepValue(place, values.power, E::kPowerScale, "W", "power");
    const uint64_t heartRate = stepValue(place, values.heartRate, E::kHeartRateScale, "bpm", "heart rate");
    const uint64_t cadence = stepValue(place, values.cadence, E::kCadenceScale, "rpm", "cadence");
    steps.append(place, seconds, power, cadence, heartRate, 0.0f, values.controlBy, QString());
}

// The value in the element's unit (whole ones, cut); one below 0 or
// written as no number is a problem of the step, which holds 0.
uint64_t WorkoutErgFileImporter::stepValue(const WorkoutStepLists::Place &place, const WrittenNumber &number,
                                           uint32_t scale, const char *unit, const char *what)
{
    const QString asWritten = QStringLiteral("\"%1\" as its %2").arg(number.text, QLatin1String(what));
    if (number.unreadable) {
        steps.noteProblem(place, asWritten, QStringLiteral("that is no number this program reads"));
        return 0;
    }
    // A number held past every bound is named as written, not as held.
    if (number.beyondAll)
        steps.noteProblem(place, asWritten, QStringLiteral("that is beyond every value a workout step takes"));
    if (number.value < 0) {
        steps.noteProblem(place,
                          QStringLiteral("%1 %2").arg(QString::number(double(number.value) / scale),
                                                      QLatin1String(unit)),
                          QStringLiteral("a workout step takes at least 0 %1").arg(QLatin1String(unit)));
        return 0;
    }
    return uint64_t(number.value) / scale;
}

// Reads the "Value" variable of a scaled element and whether its "Checked"
// variable is "1".
void WorkoutErgFileImporter::readScaledValue(const QDomNode &element, WrittenNumber &value, bool *checked,
                                             VariableLog log)
{
    for (QDomNode variable = element.firstChild(); !variable.isNull(); variable = variable.nextSibling()) {
        const QDomNamedNodeMap attributes = variable.attributes();
        if (attributes.size() != 2)
            continue;
        logVariable(attributes, log);
        QString other;
        if (pairedValue(variable, QStringLiteral("Value"), &other))
            value = writtenNumber(other);
        if (checked && pairedValue(variable, QStringLiteral("Checked"), &other) && other == QLatin1String("1"))
            *checked = true;
    }
}

// Other programs write decimals, with a point or a comma ("9000.0",
// "9000,0"), and exponents ("9e3", "2.0E3"): rounded to the whole unit the
// value counts in, half away from 0. A text without digits is no number and
// reads 0, as it always did; digits in any other form are named.
WorkoutErgFileImporter::WrittenNumber WorkoutErgFileImporter::writtenNumber(const QString &text)
{
    static const QRegularExpression decimal(
        QStringLiteral("^\\s*([+-]?)(\\d*)(?:[.,](\\d*))?(?:[eE]([+-]?\\d+))?\\s*$"));
    WrittenNumber number;
    number.text = text;
    const QRegularExpressionMatch match = decimal.match(text);
    const QString whole = match.captured(2);
    const QString fraction = match.captured(3);
    if (!match.hasMatch() || (whole.isEmpty() && fraction.isEmpty())) {
        number.unreadable = std::any_of(text.cbegin(), text.cend(), [](QChar c) { return c.isDigit(); });
        return number;
    }
    const int64_t magnitude = roundedMagnitude(whole + fraction, whole.size(), match.captured(4));
    number.beyondAll = magnitude == kHeldMagnitude;
    number.value = match.captured(1) == QLatin1String("-") ? -magnitude : magnitude;
    return number;
}

// The digits with the point after pointAt of them and moved by the written
// exponent, rounded half up. Past 32 bits every value is beyond every
// bound; held at kHeldMagnitude so that it stays a 64-bit number.
int64_t WorkoutErgFileImporter::roundedMagnitude(const QString &digits, qsizetype pointAt, const QString &exponent)
{
    // An exponent of more digits than this moves every digit out of reach.
    constexpr int kLongestExponent = 9;
    const QString exponentDigits = exponent.startsWith(QLatin1Char('+')) || exponent.startsWith(QLatin1Char('-'))
                                       ? exponent.mid(1) : exponent;
    const QString significant = QString(exponentDigits).remove(QRegularExpression(QStringLiteral("^0+")));
    const bool negative = exponent.startsWith(QLatin1Char('-'));
    if (significant.size() > kLongestExponent)
        pointAt = negative ? -1 : std::numeric_limits<qsizetype>::max() / 2;
    else
        pointAt += negative ? -significant.toLongLong() : significant.toLongLong();
    const auto digitAt = [&digits](qsizetype i) { return i >= 0 && i < digits.size() ? digits.at(i).digitValue() : 0; };
    int64_t magnitude = 0;
    for (qsizetype i = 0; i < pointAt && magnitude < kHeldMagnitude; ++i) {
        // Only zeros follow the digits: a magnitude of 0 stays 0.
        if (i >= digits.size() && magnitude == 0)
            break;
        magnitude = magnitude >= kHeldMagnitude / 10 ? kHeldMagnitude : magnitude * 10 + digitAt(i);
    }
    if (magnitude < kHeldMagnitude && digitAt(pointAt) >= 5)
        ++magnitude;
    return magnitude;
}

void WorkoutErgFileImporter::logVariable(const QDomNamedNodeMap &attributes, VariableLog log)
{
    if (log == VariableLog::Attributes) {
        qDebug().noquote() << "attribute1: " + attributeText(attributes.item(0));
        qDebug().noquote() << "attribute2: " + attributeText(attributes.item(1));
    } else if (log == VariableLog::NameAndValue) {
        qDebug().noquote() << "value: nameAttribute: " + attributeText(attributes.item(0));
        qDebug().noquote() << "value: valueAttribute: " + attributeText(attributes.item(1));
    }
}

// For a node of exactly two attributes of which one has the value key:
// true, with the other attribute's value. Attribute names do not count.
bool WorkoutErgFileImporter::pairedValue(const QDomNode &variable, const QString &key, QString *other)
{
    const QDomNamedNodeMap attributes = variable.attributes();
    if (attributes.size() != 2)
        return false;
    const QString first = attributes.item(0).nodeValue();
    const QString second = attributes.item(1).nodeValue();
    if (first == key)
        *other = second;
    else if (second == key)
        *other = first;
    else
        return false;
    return true;
}
