#pragma once

#include "training/formats/fitcrc.h"

#include <QByteArray>
#include <QList>
#include <cstdint>

// Assembles small FIT files by hand (14-byte header, little-endian
// definitions and data messages, file CRC), for messages our encoder does
// not write or values it would not write.
class FitFileBuilder
{
public:
    struct Field {
        uint8_t number;
        uint8_t size;
        uint8_t baseType;
    };

    static void appendInt(QByteArray &bytes, uint32_t value, int width)
    {
        for (int i = 0; i < width; ++i)
            bytes.append(char(value >> (8 * i)));
    }

    static QByteArray text(const QByteArray &utf8, int size)
    {
        QByteArray field = utf8.left(size);
        field.append(QByteArray(size - field.size(), '\0'));
        return field;
    }

    FitFileBuilder &definition(uint8_t localType, uint16_t global, const QList<Field> &fields)
    {
        records.append(char(0x40 | localType)).append('\0').append('\0');
        appendInt(records, global, 2);
        records.append(char(fields.size()));
        for (const Field &f : fields)
            records.append(char(f.number)).append(char(f.size)).append(char(f.baseType));
        return *this;
    }

    FitFileBuilder &data(uint8_t localType, const QByteArray &body)
    {
        records.append(char(localType)).append(body);
        return *this;
    }

    // The fields of a standard workout_step (global 27) as workoutStep writes them.
    static QList<Field> workoutStepFields()
    {
        return {{0, 16, 0x07}, {1, 1, 0x00}, {2, 4, 0x86}, {3, 1, 0x00}, {4, 4, 0x86}};
    }

    // A workout_step body: name, duration type and value, target type and value.
    static QByteArray workoutStep(const char *name, uint8_t durationType, uint32_t durationValue,
                                  uint8_t targetType, uint32_t targetValue)
    {
        QByteArray body = text(name, 16);
        body.append(char(durationType));
        appendInt(body, durationValue, 4);
        body.append(char(targetType));
        appendInt(body, targetValue, 4);
        return body;
    }

    // A file_id of the given manufacturer and file type, local type 0.
    FitFileBuilder &fileId(uint16_t manufacturer, uint8_t type)
    {
        definition(0, 0, {{1, 2, 0x84}, {0, 1, 0x00}});
        QByteArray body;
        appendInt(body, manufacturer, 2);
        body.append(char(type));
        return data(0, body);
    }

    QByteArray bytes() const
    {
        QByteArray file;
        file.append(char(14)).append(char(0x10));
        appendInt(file, 1100, 2);
        appendInt(file, uint32_t(records.size()), 4);
        file.append(".FIT");
        appendInt(file, crcOf(file), 2);
        file.append(records);
        appendInt(file, crcOf(file), 2);
        return file;
    }

    static uint16_t crcOf(const QByteArray &bytes)
    {
        return fitCrc16(0, reinterpret_cast<const uint8_t *>(bytes.constData()), size_t(bytes.size()));
    }

private:
    QByteArray records;
};
