// Node's Intl doing the same per-call work as the library's locale operations: read the
// JSON options, format with a formatter made once, write the JSON reply. Prints one line
// per operation: NAME<TAB>median nanoseconds per call.
'use strict';

const number = new Intl.NumberFormat('de-DE', { style: 'currency', currency: 'EUR' });
const date = new Intl.DateTimeFormat('de-DE', { dateStyle: 'full', timeStyle: 'medium' });

const cases = {
  FormatNumber: ['{"number":1234.5,"options":{"type":"currency"}}',
    (json) => JSON.stringify({ value: number.format(JSON.parse(json).number) })],
  FormatDate: ['{"date":1719835200000}',
    (json) => JSON.stringify({ value: date.format(new Date(JSON.parse(json).date)) })],
};

function median(values) {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.floor(sorted.length / 2)];
}

let sink = 0;
for (const [name, [json, call]] of Object.entries(cases)) {
  for (let i = 0; i < 20000; ++i) sink += call(json).length;  // warm up the JIT
  const batch = 2000;
  const perCall = [];
  for (let round = 0; round < 25; ++round) {
    const start = process.hrtime.bigint();
    for (let i = 0; i < batch; ++i) sink += call(json).length;
    perCall.push(Number(process.hrtime.bigint() - start) / batch);
  }
  console.log(`${name}\t${median(perCall).toFixed(0)}`);
}
if (sink === 0) console.log('unreachable');
