#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

class ErgoTestModel;
class QXmlStreamWriter;

// Writes a workout as an XML workout file ("*.erg"): the root
// "ZAVErgoFile", a commentary variable with the name and one "Section" per
// step whose values are scaled integers.
class WorkoutErgFileExporter : public QObject
{
    Q_OBJECT

public:
    static constexpr uint32_t kTimeScale = 100;
    static constexpr uint32_t kPowerScale = 8;
    static constexpr uint32_t kHeartRateScale = 64;
    static constexpr uint32_t kCadenceScale = 32;

    explicit WorkoutErgFileExporter(QObject *parent = nullptr);

    // True on failure: no model, or a file that could not be written whole
    // (an older file at path is then kept).
    bool exportWorkout(const QString &path, const ErgoTestModel *model);

    // The whole file as it is written.
    static QByteArray document(const ErgoTestModel *model);

private:
    static void writeSection(QXmlStreamWriter &writer, const ErgoTestModel *model, int step);
    static void writeValue(QXmlStreamWriter &writer, const QString &element, uint32_t value, bool checked);
    static void writeVariable(QXmlStreamWriter &writer, const QString &name, const QString &value);
    static QByteArray withPlainDeclaration(const QByteArray &xml);
    static QString xmlCharactersOnly(const QString &text);
};
