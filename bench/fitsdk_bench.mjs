// Times the FIT SDK's decoder (default options and raw values) and encoder
// on one FIT file, best of several runs, and prints the figures as JSON.
// Usage: node fitsdk_bench.mjs SDK_INDEX_JS FIT_FILE RUNS
import { readFileSync } from 'node:fs';
import { pathToFileURL } from 'node:url';

const [sdkIndex, file, runsText] = process.argv.slice(2);
const { Decoder, Encoder, Stream, Profile } = await import(pathToFileURL(sdkIndex).href);
const runs = Number(runsText) || 5;
const bytes = readFileSync(file);

const raw = {
    applyScaleAndOffset: false, expandSubFields: false, expandComponents: false,
    convertTypesToStrings: false, convertDateTimesToDates: false, mergeHeartRates: false,
};

function best(work) {
    let fastest = Infinity;
    let result = null;
    for (let i = 0; i < runs + 1; ++i) { // the first run warms up the JIT
        const start = process.hrtime.bigint();
        result = work();
        const ms = Number(process.hrtime.bigint() - start) / 1e6;
        if (i > 0)
            fastest = Math.min(fastest, ms);
    }
    return { ms: fastest, result };
}

const decodeDefault = best(() => new Decoder(Stream.fromBuffer(bytes)).read());
const decodeRaw = best(() => new Decoder(Stream.fromBuffer(bytes)).read(raw));
const records = decodeRaw.result.messages.recordMesgs ?? [];
const encode = best(() => {
    const encoder = new Encoder();
    encoder.onMesg(Profile.MesgNum.FILE_ID, { type: 4, manufacturer: 255, product: 1 });
    for (const record of records)
        encoder.onMesg(Profile.MesgNum.RECORD, record);
    return encoder.close();
});

process.stdout.write(JSON.stringify({
    records: records.length,
    errors: decodeDefault.result.errors.length,
    decodeMs: decodeDefault.ms,
    decodeRawMs: decodeRaw.ms,
    encodeMs: encode.ms,
    encodedBytes: encode.result.length,
}));
