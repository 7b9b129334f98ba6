#pragma once

#include <cstdint>

// Where each FIT field of a message lives in its record: field number, the
// member's width, the base type the writer declares and the member's offset.
// The fields stand in the order the writer emits them; the reader looks them
// up by number.
class FitMessageLayout
{
public:
    enum GlobalNumber : uint16_t {
        FileId = 0,
        DeviceSettings = 2,
        UserProfile = 3,
        HrmProfile = 4,
        BikeProfile = 6,
        ZonesTarget = 7,
        HrZone = 8,
        PowerZone = 9,
        Session = 18,
        Lap = 19,
        Record = 20,
        Event = 21,
        DeviceInfo = 23,
        Workout = 26,
        WorkoutStep = 27,
        WeightScale = 30,
        Activity = 34,
        FileCreator = 49,
        ZavFirst = 0xFF00, // the maker's range starts here
        ZavComment = 0xFF03,
        ZavUserProfile = 0xFF04,
        ZavBikeProfile = 0xFF05,
        ZavDisplayProfile = 0xFF07,
        ZavWdtProfile = 0xFF08,
        ZavTotals = 0xFF0C,
        ZavSession = 0xFF0D,
        ZavCompat = 0xFF0E,
        ZavIndoorSet = 0xFF0F,
        ZavIndoorGearOffset = 0xFF10,
        ZavWorkoutStep = 0xFF11,
        ZavWorkoutInfo = 0xFF12,
    };

    enum Kind : uint8_t {
        Number,    // an integer of 1, 2 or 4 bytes
        Bytes,     // a text or byte array, copied as stored
        WriteOnly, // written, but the reader leaves the member alone
    };

    struct Field {
        uint8_t number;
        uint8_t width;
        uint8_t baseType;
        uint8_t kind;
        uint16_t offset;
    };

    uint16_t globalNumber;
    const Field *fields;
    int fieldCount;

    // The field the reader fills for this number, or nullptr.
    const Field *readableField(uint8_t number) const;

    // nullptr for a message the system does not know.
    static const FitMessageLayout *forGlobal(uint16_t globalNumber);

    // Element size of a FIT base type (its low five bits), 0 if unknown.
    static int baseTypeSize(uint8_t baseType);
};
