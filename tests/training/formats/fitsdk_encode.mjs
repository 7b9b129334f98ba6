// Writes FIT files with the FIT SDK's encoder: an activity (with a developer
// field on its records and more than six local message types) and a workout,
// each with a 14-byte header and again with a 12-byte header, and a ride
// recorded only when a value changed. Prints, as
// JSON, the raw values that were written, for the reader under test to match.
// Usage: node fitsdk_encode.mjs OUTPUT_FOLDER
import { CrcCalculator, Encoder, Profile } from '@garmin/fitsdk';
import { writeFileSync } from 'node:fs';
import { join } from 'node:path';

const outDir = process.argv[2];
const START = 1000000000; // FIT time
const M = Profile.MesgNum;

// The SDK takes scaled values; these turn the raw values we expect into them.
const scaled = (raw, scale, offset = 0) => raw / scale - offset;

function activity() {
    const expected = { records: [] };
    const developerDataIdMesg = { developerDataIndex: 0, applicationVersion: 1 };
    const fieldDescriptionMesg = {
        developerDataIndex: 0, fieldDefinitionNumber: 0, fitBaseTypeId: 0x84,
        fieldName: 'Brake Temperature', units: 'C',
    };
    const encoder = new Encoder({ fieldDescriptions: { 0: { developerDataIdMesg, fieldDescriptionMesg } } });

    expected.fileId = { type: 4, manufacturer: 255, product: 42, serialNumber: 123456, timeCreated: START };
    encoder.onMesg(M.FILE_ID, { ...expected.fileId });
    encoder.onMesg(M.DEVELOPER_DATA_ID, developerDataIdMesg);
    encoder.onMesg(M.FIELD_DESCRIPTION, fieldDescriptionMesg);
    encoder.onMesg(M.DEVICE_INFO, { timestamp: START, deviceIndex: 0, manufacturer: 255, product: 42 });

    expected.userProfile = { friendlyName: 'Sdk Rider', gender: 1, age: 35, weight: 725, height: 180 };
    encoder.onMesg(M.USER_PROFILE, {
        friendlyName: 'Sdk Rider', gender: 1, age: 35,
        weight: scaled(725, 10), height: scaled(180, 100),
    });
    encoder.onMesg(M.EVENT, { timestamp: START, event: 0, eventType: 0 });

    for (let i = 0; i < 60; ++i) {
        const record = {
            timestamp: START + i, heartRate: 100 + i, cadence: 80 + (i % 10), power: 150 + 2 * i,
            speed: 8000 + 10 * i, distance: 850 * i, altitude: 2600 + i, temperature: (i % 5) - 2,
        };
        expected.records.push(record);
        encoder.onMesg(M.RECORD, {
            ...record,
            speed: scaled(record.speed, 1000),
            distance: scaled(record.distance, 100),
            altitude: scaled(record.altitude, 5, 500),
            developerFields: { 0: 40 + i },
        });
    }

    expected.session = {
        startTime: START, timestamp: START + 60, sport: 2, subSport: 58, totalElapsedTime: 60000,
        totalTimerTime: 60000, totalDistance: 50150, avgPower: 209, maxPower: 268, avgCadence: 84,
        avgHeartRate: 129, maxHeartRate: 159, numLaps: 1, firstLapIndex: 0, avgSpeed: 8295,
        avgTemperature: -1, thresholdPower: 250, event: 8, eventType: 1,
    };
    encoder.onMesg(M.LAP, {
        timestamp: START + 60, startTime: START, totalElapsedTime: 60, totalTimerTime: 60,
        avgPower: 209, maxPower: 268, event: 9, eventType: 1,
    });
    encoder.onMesg(M.SESSION, {
        ...expected.session,
        totalElapsedTime: scaled(60000, 1000), totalTimerTime: scaled(60000, 1000),
        totalDistance: scaled(50150, 100), avgSpeed: scaled(8295, 1000),
    });
    expected.activity = { timestamp: START + 60, numSessions: 1, type: 0, event: 26, eventType: 1,
                          totalTimerTime: 60000, localTimestamp: START + 3660 };
    encoder.onMesg(M.ACTIVITY, { ...expected.activity, totalTimerTime: scaled(60000, 1000) });
    return { bytes: encoder.close(), expected };
}

function workout() {
    const encoder = new Encoder();
    const expected = { steps: [] };
    expected.fileId = { type: 5, manufacturer: 255, product: 43, serialNumber: 7, timeCreated: START };
    encoder.onMesg(M.FILE_ID, { ...expected.fileId });
    expected.workout = { wktName: 'SDK Intervals', numValidSteps: 4, sport: 2, capabilities: 32 };
    encoder.onMesg(M.WORKOUT, { ...expected.workout });
    const steps = [
        { wktStepName: 'Warm up', durationType: 0, durationValue: 300000, targetType: 4, targetValue: 0,
          customTargetValueLow: 1150, customTargetValueHigh: 1200, intensity: 2 },
        { wktStepName: 'Spin', durationType: 0, durationValue: 60000, targetType: 3, targetValue: 0,
          customTargetValueLow: 95, customTargetValueHigh: 105, intensity: 0 },
        { wktStepName: 'Heart', durationType: 0, durationValue: 120000, targetType: 1, targetValue: 3,
          customTargetValueLow: 0, customTargetValueHigh: 0, intensity: 0 },
        { wktStepName: 'Cool down', durationType: 1, durationValue: 100000, targetType: 2, targetValue: 0,
          customTargetValueLow: 0, customTargetValueHigh: 0, intensity: 3 },
    ];
    for (const step of steps) {
        expected.steps.push(step);
        encoder.onMesg(M.WORKOUT_STEP, { ...step });
    }
    return { bytes: encoder.close(), expected };
}

// A ride as devices write it that record when a value changes: while the
// timer runs, records lie 1 to 4 s apart (the power says how long each
// held), and the timer stops for a minute half-way. Each 10 s holds four
// records, 150, 200, 250 and 300 W for 1, 2, 3 and 4 s.
function changesOnly() {
    const encoder = new Encoder();
    const expected = { records: 0 };
    encoder.onMesg(M.FILE_ID, { type: 4, manufacturer: 255, product: 44, serialNumber: 9, timeCreated: START });
    const stretches = [[0, 600], [660, 1260]];
    for (const [from, to] of stretches) {
        encoder.onMesg(M.EVENT, { timestamp: START + from, event: 0, eventType: 0 });
        for (let t = from; t < to;) {
            for (const held of [1, 2, 3, 4]) {
                encoder.onMesg(M.RECORD, {
                    timestamp: START + t, power: 100 + 50 * held, cadence: 80 + held, heartRate: 130 + held,
                    speed: scaled(8000 + held, 1000), distance: scaled(800 * t, 100),
                });
                ++expected.records;
                t += held;
            }
        }
        encoder.onMesg(M.EVENT, { timestamp: START + to, event: 0, eventType: to === 1260 ? 4 : 1 });
    }
    expected.session = { startTime: START, timestamp: START + 1260, totalElapsedTime: 1260000,
                         totalTimerTime: 1200000 };
    encoder.onMesg(M.SESSION, {
        ...expected.session, sport: 2, event: 8, eventType: 1, avgPower: 250, numLaps: 1,
        totalElapsedTime: scaled(1260000, 1000), totalTimerTime: scaled(1200000, 1000),
    });
    encoder.onMesg(M.ACTIVITY, { timestamp: START + 1260, numSessions: 1, type: 0, event: 26, eventType: 1,
                                 totalTimerTime: scaled(1200000, 1000) });
    return { bytes: encoder.close(), expected };
}

// The same file with a 12-byte header: no header CRC, and the file CRC
// computed over header and records as the protocol defines it.
function withTwelveByteHeader(bytes) {
    const body = bytes.subarray(14, bytes.length - 2);
    const out = new Uint8Array(12 + body.length + 2);
    out.set(bytes.subarray(0, 12), 0);
    out[0] = 12;
    out.set(body, 12);
    const crc = CrcCalculator.calculateCRC(out, 0, 12 + body.length);
    out[out.length - 2] = crc & 0xFF;
    out[out.length - 1] = crc >> 8;
    return out;
}

const manifest = {};
for (const [name, make] of [['activity', activity], ['workout', workout]]) {
    const { bytes, expected } = make();
    writeFileSync(join(outDir, `sdk_${name}_14.fit`), bytes);
    writeFileSync(join(outDir, `sdk_${name}_12.fit`), withTwelveByteHeader(bytes));
    manifest[name] = expected;
}
{
    const { bytes, expected } = changesOnly();
    writeFileSync(join(outDir, 'sdk_changes_only.fit'), bytes);
    manifest.changesOnly = expected;
}
process.stdout.write(JSON.stringify(manifest));
