// Writes the FIT rides another program hands over, with the FIT SDK's
// encoder: a record a second from the session's start (the first record at
// the start itself), as a device that records once a second writes them.
// Usage: node fitrides.mjs OUTPUT_FOLDER
import { Encoder, Profile } from '@garmin/fitsdk';
import { writeFileSync } from 'node:fs';
import { join } from 'node:path';

const M = Profile.MesgNum;
// 2024-02-19 09:00:00 UTC in FIT time.
const START = 1077267600;

function ride({ steps, seconds, wattsAt, firstRecord = 0 }) {
    const encoder = new Encoder();
    encoder.onMesg(M.FILE_ID, { type: 4, manufacturer: 255, product: 7, serialNumber: 4711, timeCreated: START });
    if (steps.length > 0) {
        encoder.onMesg(M.WORKOUT, { wktName: 'Stufen', numValidSteps: steps.length, sport: 2 });
        for (const [index, step] of steps.entries())
            encoder.onMesg(M.WORKOUT_STEP, { messageIndex: index, durationType: 0, durationValue: step.seconds * 1000,
                                             targetType: 4, targetValue: step.watts });
    }
    encoder.onMesg(M.EVENT, { timestamp: START, event: 0, eventType: 0 });
    let sum = 0;
    for (let second = firstRecord; second < seconds; ++second) {
        const power = wattsAt(second);
        sum += power;
        encoder.onMesg(M.RECORD, { timestamp: START + second, power, cadence: 90, heartRate: 140, speed: 8.333 });
    }
    const end = START + seconds;
    encoder.onMesg(M.EVENT, { timestamp: end, event: 0, eventType: 4 });
    encoder.onMesg(M.SESSION, { timestamp: end, startTime: START, totalElapsedTime: seconds, totalTimerTime: seconds,
                                sport: 2, subSport: 58, avgPower: Math.floor(sum / (seconds - firstRecord)),
                                event: 8, eventType: 1, numLaps: 1, firstLapIndex: 0 });
    encoder.onMesg(M.ACTIVITY, { timestamp: end, numSessions: 1, type: 0, event: 26, eventType: 1,
                                 totalTimerTime: seconds, localTimestamp: end + 3600 });
    return encoder.close();
}

const stepped = [{ seconds: 20, watts: 100 }, { seconds: 1, watts: 0 }, { seconds: 1, watts: 150 }];
const wattsOfSteps = (second) => (second < 20 ? 100 : second < 21 ? 0 : 150);
const rides = {
    'fit 30 s at 150 W': ride({ steps: [], seconds: 30, wattsAt: () => 150 }),
    'fit steps of 20 s, 1 s, 1 s': ride({ steps: stepped, seconds: 22, wattsAt: wattsOfSteps }),
    'fit records from 1 s': ride({ steps: stepped, seconds: 22, wattsAt: wattsOfSteps, firstRecord: 1 }),
};
for (const [name, bytes] of Object.entries(rides))
    writeFileSync(join(process.argv[2], `${name}.fit`), bytes);
