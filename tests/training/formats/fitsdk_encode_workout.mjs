// Writes a workout file of the maker (manufacturer 6) with the FIT SDK's
// encoder, in standard workout and workout_step messages only, in one of the
// forms training platforms and watches write; with "ride", a minute's ride of
// another maker that carries the workout instead. Prints, as JSON, the
// workout as it should read (durations in seconds), the problem the reader
// names and the words it refuses the file with.
// Usage: node fitsdk_encode_workout.mjs OUTPUT_FILE [FORM [ride]]
// FORM: steps (the default), repeats, unordered, zones, conditional repeat,
// numbered past 4095, cap and a repeat
import { Encoder, Profile } from '@garmin/fitsdk';
import { writeFileSync } from 'node:fs';

const M = Profile.MesgNum;
const START = 1000000000; // FIT time
const MAX_STEPS = 65535; // the steps a workout holds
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

// Steps numbered 0 to 4999, in order, as long plans are written: the
// message_index runs past the 12 bits the profile's mask keeps.
function numberedPast4095() {
    const messages = [];
    const steps = [];
    for (let i = 0; i < 5000; ++i) {
        const watts = 100 + (i % 250);
        messages.push(timeStep(i, `#${i + 1}`, 10, watts));
        steps.push(power(10, watts, `#${i + 1}`));
    }
    return { name: 'SDK 5000 steps', messages, steps };
}

// One step more than a workout holds, then two passes of them all; the
// profile's message_index ends at 65534, so the steps go without one.
function capAndARepeat() {
    const messages = [];
    for (let i = 0; i <= MAX_STEPS; ++i)
        messages.push({ durationType: 0, durationValue: 10000, targetType: 4, targetValue: 200 });
    messages.push({ durationType: REPEAT_UNTIL_STEPS_COMPLETE, durationValue: 0, targetValue: 2 });
    return {
        name: 'SDK cap',
        messages,
        steps: [],
        refusal: `adds step ${MAX_STEPS + 1}, which makes ${MAX_STEPS + 1} steps; `
            + `a workout holds at most ${MAX_STEPS} steps`,
    };
}

const forms = {
    steps, repeats, unordered, zones, 'conditional repeat': conditionalRepeat,
    'numbered past 4095': numberedPast4095, 'cap and a repeat': capAndARepeat,
};
const form = forms[process.argv[3] ?? 'steps']();
const ride = process.argv[4] === 'ride';
const encoder = new Encoder();
encoder.onMesg(M.FILE_ID, ride ? { type: 4, manufacturer: 1, product: 3122, serialNumber: 7, timeCreated: START }
                                : { type: 5, manufacturer: 6, product: 14000, serialNumber: 10000, timeCreated: START });
if (ride) {
    for (let i = 0; i < 60; ++i)
        encoder.onMesg(M.RECORD, { timestamp: START + i, power: 200, cadence: 90, heartRate: 130 });
}
encoder.onMesg(M.WORKOUT, { wktName: form.name, numValidSteps: form.messages.length, sport: 2 });
for (const message of form.messages)
    encoder.onMesg(M.WORKOUT_STEP, message);
if (ride) {
    encoder.onMesg(M.SESSION, { startTime: START, timestamp: START + 60, sport: 2, totalElapsedTime: 60,
                                totalTimerTime: 60, event: 8, eventType: 1 });
    encoder.onMesg(M.ACTIVITY, { timestamp: START + 60, numSessions: 1, type: 0, event: 26, eventType: 1,
                                 totalTimerTime: 60 });
}
writeFileSync(process.argv[2], encoder.close());
process.stdout.write(JSON.stringify({
    name: form.name, steps: form.steps, problem: form.problem ?? '', refusal: form.refusal ?? '',
}));
