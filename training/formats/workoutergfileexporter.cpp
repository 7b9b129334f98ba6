/*
 * Turns a workout model into the bytes of an XML workout file and writes them in place of the file
 * at a path. document builds the tree through a QXmlStreamWriter into a memory buffer: the name as
 * a Commentary variable, then writeSection for each model row, each value going through writeValue
 * and writeVariable. The writer's declaration is then swapped for one without an encoding.
 * exportWorkout logs the result line by line and hands it to StagedFile::replaceFile, so an older
 * file is replaced only when every byte was written.
 */
#include "training/formats/workoutergfileexporter.h"

#include "training/ergotestmodel.h"
#include "training/formats/stagedfile.h"

#include <QBuffer>
#include <QDebug>
#include <QXmlStreamWriter>

namespace {
const char kDeclaration[] = "<?xml version=\"1.0\"?>";
// Bit 0 of a step's controlBy marks power as the controlled value, bit 1 cadence.
constexpr uint8_t kControlByPowerBit = 1;
constexpr uint8_t kControlByCadenceShift = 1;

bool isXmlCharacter(char32_t c)
{
    return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF)
           || (c >= 0xE000 && c <= 0xFFFD) || (c >= 0x10000 && c <= 0x10FFFF);
}
} // namespace

WorkoutErgFileExporter::WorkoutErgFileExporter(QObject *parent)
    : QObject(parent)
{
}

bool WorkoutErgFileExporter::exportWorkout(const QString &path, const ErgoTestModel *model)
{
    // True means failure: nothing is written without a model, nor when the writer failed and
    // document came back empty.
    if (!model)
        return true;
    const QByteArray bytes = document(model);
    if (bytes.isEmpty())
        return true;
    for (const QByteArray &line : bytes.split('\n')) {
        if (!line.isEmpty())
            qDebug().noquote() << QString::fromUtf8(line);
    }
    return !StagedFile::replaceFile(path, bytes);
}

QByteArray WorkoutErgFileExporter::document(const ErgoTestModel *model)
{
    QByteArray xml;
    QBuffer buffer(&xml);
    buffer.open(QIODevice::WriteOnly);
    QXmlStreamWriter writer(&buffer);
    writer.setAutoFormatting(true);
    writer.writeStartDocument(QStringLiteral("1.0"));
    writer.writeStartElement(QStringLiteral("ZAVErgoFile"));
    writeVariable(writer, QStringLiteral("Commentary"), xmlCharactersOnly(model->workoutName()));
    for (int step = 0; step < model->rowCount(); ++step)
        writeSection(writer, model, step);
    writer.writeEndElement();
    writer.writeEndDocument();
    // A writer error yields no bytes at all rather than a partial document.
    if (writer.hasError())
        return QByteArray();
    return withPlainDeclaration(xml);
}

void WorkoutErgFileExporter::writeSection(QXmlStreamWriter &writer, const ErgoTestModel *model, int step)
{
    // Each value is the model's unit times its scale: a 30 s, 200 W step is written as Time 3000
    // and Power 1600. Time and heart rate are never marked checked.
    const uint16_t index = uint16_t(step);
    const uint8_t controlBy = model->stepControlBy(index);
    writer.writeStartElement(QStringLiteral("Section"));
    writeValue(writer, QStringLiteral("Time"), uint32_t(model->stepDuration(index)) * kTimeScale, false);
    writeValue(writer, QStringLiteral("Power"), uint32_t(model->stepPower(index)) * kPowerScale,
               controlBy & kControlByPowerBit);
    writeValue(writer, QStringLiteral("Heartrate"), uint32_t(model->stepHeartrate(index)) * kHeartRateScale,
               false);
    writeValue(writer, QStringLiteral("Cadence"), uint32_t(model->stepCadence(index)) * kCadenceScale,
               (controlBy >> kControlByCadenceShift) & 1);
    writer.writeEndElement();
}

void WorkoutErgFileExporter::writeValue(QXmlStreamWriter &writer, const QString &element, uint32_t value,
                                        bool checked)
{
    writer.writeStartElement(element);
    writeVariable(writer, QStringLiteral("Value"), QString::number(value));
    writeVariable(writer, QStringLiteral("Checked"), checked ? QStringLiteral("1") : QStringLiteral("0"));
    writer.writeEndElement();
}

void WorkoutErgFileExporter::writeVariable(QXmlStreamWriter &writer, const QString &name, const QString &value)
{
    writer.writeEmptyElement(QStringLiteral("Variable"));
    writer.writeAttribute(QStringLiteral("Name"), name);
    writer.writeAttribute(QStringLiteral("Value"), value);
}

// Other tools expect the declaration without an encoding.
QByteArray WorkoutErgFileExporter::withPlainDeclaration(const QByteArray &xml)
{
    // Everything from the first newline on is kept, so only the writer's own declaration line is
    // replaced.
    const qsizetype firstLineEnd = xml.indexOf('\n');
    return QByteArray(kDeclaration) + (firstLineEnd < 0 ? QByteArray("\n") : xml.mid(firstLineEnd));
}

// Characters XML 1.0 cannot carry would make the file unreadable.
QString WorkoutErgFileExporter::xmlCharactersOnly(const QString &text)
{
    QString kept;
    kept.reserve(text.size());
    // Each code point is tested whole, so a character beyond the Basic Multilingual Plane is kept
    // or dropped as one.
    for (char32_t c : text.toUcs4()) {
        if (isXmlCharacter(c))
            kept.append(QString::fromUcs4(&c, 1));
    }
    return kept;
}
