// Decodes a FIT file with the FIT SDK and prints, as JSON, the integrity
// check, the decoder's errors and every message with raw field values
// (no scaling, no type names, unknown messages and fields by number).
// Usage: node fitsdk_decode.mjs FILE
import { Decoder, Stream } from '@garmin/fitsdk';
import { readFileSync } from 'node:fs';

const bytes = readFileSync(process.argv[2]);
const decoder = new Decoder(Stream.fromBuffer(bytes));
const result = {
    isFit: decoder.isFIT(),
    integrity: decoder.checkIntegrity(),
};
const { messages, errors } = decoder.read({
    applyScaleAndOffset: false,
    expandSubFields: false,
    expandComponents: false,
    convertTypesToStrings: false,
    convertDateTimesToDates: false,
    includeUnknownData: true,
    mergeHeartRates: false,
});
result.errors = errors.map((error) => String(error?.message ?? error));
result.messages = messages;
process.stdout.write(JSON.stringify(result, (key, value) =>
    typeof value === 'bigint' ? value.toString() : value));
