// Writes a workout file of the maker (manufacturer 6) with the FIT SDK's
// encoder, in standard workout and workout_step messages only, in one of the
// forms training platforms and watches write. Prints, as JSON, the workout
// as it should read (durations in seconds) and the problem the reader names.
// Usage: node fitsdk_encode_workout.mjs OUTPUT_FILE [FORM]
// FORM: steps (the default), repeats, unordered, zones, conditional repeat
import { Encoder, Profile } from '@garmin/fitsdk';
import { writeFileSync } from 'node:fs';

const M = Profile.MesgNum;
const REPEAT_UNTIL_STEPS_COMPLETE = 6;
const REPEAT_UNTIL_TIME = 7;

const power = (seconds, watts, comment) => ({ seconds, power: watts, cadence: 0, heartRate: 0, controlBy: 1, comment });
const timeStep = (messageIndex, name, seconds, watts) => ({
    messageIndex, wktStepName: name, durationType: 0, durationValue: seconds * 1000, targetType: 4, targetValue: watts,
});
// Passes over the steps from the one of message_index from up to the repeat;
// the profile leaves a repeat without a name.
const repeat = (messageIndex, from, passes) => ({
    messageIndex, durationType: REPEAT_UNTIL_STEPS_COMPLETE, durationValue: from, targetValue: passes,
});

// durationValue is the raw field: milliseconds for a time duration. A target
// value of 0, or none, leaves the target to the custom range, whose power
// values are watts plus 1000.
function steps() {
    return {
        name: 'SDK Stufen',
        messages: [
            { wktStepName: 'Power', durationType: 0, durationValue: 300000, targetType: 4, targetValue: 180 },
            { wktStepName: 'Cadence', durationType: 0, durationValue: 90000, targetType: 3, targetValue: 95 },
            { wktStepName: 'Distance', durationType: 1, durationValue: 100000, targetType: 4, targetValue: 200 },
            { wktStepName: 'Pulse', durationType: 0, durationValue: 45400, targetType: 1, targetValue: 140 },
            { wktStepName: 'Power range', durationType: 0, durationValue: 120000, targetType: 4, targetValue: 0,
              customTargetValueLow: 1200, customTargetValueHigh: 1250 },
            { wktStepName: 'Cadence range', durationType: 0, durationValue: 60000, targetType: 3,
              customTargetValueLow: 80, customTargetValueHigh: 90 },
        ],
        steps: [
            power(300, 180, 'Power'),
            { seconds: 90, power: 0, cadence: 95, heartRate: 0, controlBy: 2, comment: 'Cadence' },
            { seconds: 45, power: 0, cadence: 0, heartRate: 140, controlBy: 3, comment: 'Pulse' },
            power(120, 225, 'Power range'),
            { seconds: 60, power: 0, cadence: 85, heartRate: 0, controlBy: 2, comment: 'Cadence range' },
        ],
    };
}

// Five passes of three minutes on with three sprints, two minutes off.
function repeats() {
    const passes = [];
    for (let i = 0; i < 5; ++i)
        passes.push(power(180, 300, 'On'), power(10, 800, 'Sprint'), power(10, 800, 'Sprint'),
                    power(10, 800, 'Sprint'), power(120, 100, 'Off'));
    return {
        name: 'SDK 5 x 3 min',
        messages: [
            timeStep(0, 'Warm up', 600, 150), timeStep(1, 'On', 180, 300), timeStep(2, 'Sprint', 10, 800),
            repeat(3, 2, 3), timeStep(4, 'Off', 120, 100), repeat(5, 1, 5), timeStep(6, 'Cool down', 300, 120),
        ],
        steps: [power(600, 150, 'Warm up'), ...passes, power(300, 120, 'Cool down')],
    };
}

// Steps whose message_index puts them in another order than the file's.
function unordered() {
    return {
        name: 'SDK order',
        messages: [timeStep(2, 'Third', 60, 200), timeStep(0, 'First', 60, 100), timeStep(1, 'Second', 60, 150)],
        steps: [power(60, 100, 'First'), power(60, 150, 'Second'), power(60, 200, 'Third')],
    };
}

function zones() {
    return {
        name: 'SDK zones',
        messages: [timeStep(0, 'Endurance', 1200, 2)],
        steps: [power(1200, 0, 'Endurance')],
        problem: 'sets step 1 "Endurance" to power zone 2; a workout step takes its target in W, '
            + 'and the program knows no power zones',
    };
}

function conditionalRepeat() {
    return {
        name: 'SDK until',
        messages: [timeStep(0, 'On', 60, 300), timeStep(1, 'Off', 60, 100),
                   { messageIndex: 2, durationType: REPEAT_UNTIL_TIME, durationValue: 0, targetValue: 1800000 }],
        steps: [power(60, 300, 'On'), power(60, 100, 'Off')],
        problem: 'sets step 3 to repeat until a time; the program lays out only repeats of a number of passes',
    };
}

const forms = { steps, repeats, unordered, zones, 'conditional repeat': conditionalRepeat };
const form = forms[process.argv[3] ?? 'steps']();
const encoder = new Encoder();
encoder.onMesg(M.FILE_ID, { type: 5, manufacturer: 6, product: 14000, serialNumber: 10000, timeCreated: 1000000000 });
encoder.onMesg(M.WORKOUT, { wktName: form.name, numValidSteps: form.messages.length, sport: 2 });
for (const message of form.messages)
    encoder.onMesg(M.WORKOUT_STEP, message);
writeFileSync(process.argv[2], encoder.close());
process.stdout.write(JSON.stringify({ name: form.name, steps: form.steps, problem: form.problem ?? '' }));
