// Writes a workout file of the maker (manufacturer 6) with the FIT SDK's
// encoder, in standard workout and workout_step messages only. Prints, as
// JSON, the steps as the workout should read them (durations in seconds).
// Usage: node fitsdk_encode_workout.mjs OUTPUT_FILE
import { Encoder, Profile } from '@garmin/fitsdk';
import { writeFileSync } from 'node:fs';

const M = Profile.MesgNum;
const encoder = new Encoder();
encoder.onMesg(M.FILE_ID, { type: 5, manufacturer: 6, product: 14000, serialNumber: 10000, timeCreated: 1000000000 });
encoder.onMesg(M.WORKOUT, { wktName: 'SDK Stufen', numValidSteps: 6, sport: 2 });
// durationValue is the raw field: milliseconds for a time duration. A target
// value of 0, or none, leaves the target to the custom range, whose power
// values are watts plus 1000.
const steps = [
    { wktStepName: 'Power', durationType: 0, durationValue: 300000, targetType: 4, targetValue: 180 },
    { wktStepName: 'Cadence', durationType: 0, durationValue: 90000, targetType: 3, targetValue: 95 },
    { wktStepName: 'Distance', durationType: 1, durationValue: 100000, targetType: 4, targetValue: 200 },
    { wktStepName: 'Pulse', durationType: 0, durationValue: 45400, targetType: 1, targetValue: 140 },
    { wktStepName: 'Power range', durationType: 0, durationValue: 120000, targetType: 4, targetValue: 0,
      customTargetValueLow: 1200, customTargetValueHigh: 1250 },
    { wktStepName: 'Cadence range', durationType: 0, durationValue: 60000, targetType: 3,
      customTargetValueLow: 80, customTargetValueHigh: 90 },
];
for (const step of steps)
    encoder.onMesg(M.WORKOUT_STEP, step);
writeFileSync(process.argv[2], encoder.close());
process.stdout.write(JSON.stringify({
    name: 'SDK Stufen',
    steps: [
        { seconds: 300, power: 180, cadence: 0, heartRate: 0, controlBy: 1, comment: 'Power' },
        { seconds: 90, power: 0, cadence: 95, heartRate: 0, controlBy: 2, comment: 'Cadence' },
        { seconds: 45, power: 0, cadence: 0, heartRate: 140, controlBy: 3, comment: 'Pulse' },
        { seconds: 120, power: 225, cadence: 0, heartRate: 0, controlBy: 1, comment: 'Power range' },
        { seconds: 60, power: 0, cadence: 85, heartRate: 0, controlBy: 2, comment: 'Cadence range' },
    ],
}));
