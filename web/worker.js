// The page's worker, after the module's script (createVelkModule): it solves and explains
// each input the page sends, so that the page stays free while a large one runs.
//
// Message in:  { id, bytes }  bytes an ArrayBuffer, the velk.in.
// Messages out: { id, stage: 'solving' | 'explaining' } as the run goes on, then
//               { id, outcome: { result, number, report }, account } with account the bytes
//               (a Uint8Array) of the JSON that velk-explain --json writes, or { id, error }.
'use strict';
(() => {
  // Where velk_outcome's members are (wasm/module.cpp asserts the same offsets).
  const Outcome = { size: 40, result: 0, number: 4, report: 6, reportLength: 34 };
  const latin1 = new TextDecoder('latin1');
  let loading = null; // the module's promise, made once

  function run(module, id, bytes) {
    const input = module._malloc(Math.max(bytes.length, 1));
    const outcome = module._malloc(Outcome.size);
    if (input === 0 || outcome === 0) {
      throw new RangeError('no memory for an input of ' + bytes.length + ' bytes');
    }
    try {
      module.HEAPU8.set(bytes, input);
      postMessage({ id, stage: 'solving' });
      module._velk_module_solve(input, bytes.length, outcome);
      const view = new DataView(module.HEAPU8.buffer, outcome, Outcome.size);
      const report = module.HEAPU8.subarray(outcome + Outcome.report,
        outcome + Outcome.report + Outcome.reportLength);
      const solved = {
        result: view.getInt32(Outcome.result, true),
        number: view.getInt16(Outcome.number, true),
        report: latin1.decode(report.subarray(0, report.indexOf(0) < 0 ? report.length :
          report.indexOf(0))),
      };
      postMessage({ id, stage: 'explaining' });
      const text = module._velk_module_explain(input, bytes.length);
      if (text === 0) {
        throw new RangeError('memory ran out while explaining the input');
      }
      const account = module.HEAPU8.slice(text, module.HEAPU8.indexOf(0, text));
      module._free(text);
      return { id, outcome: solved, account };
    } finally {
      module._free(outcome);
      module._free(input);
    }
  }

  // The module's loader fetches its own data: URL where fetch is there; without it, it
  // decodes the bytes it holds itself, and the worker asks for nothing.
  self.fetch = undefined;

  self.onmessage = async ({ data: { id, bytes } }) => {
    try {
      loading = loading || createVelkModule();
      const answer = run(await loading, id, new Uint8Array(bytes));
      postMessage(answer, [answer.account.buffer]);
    } catch (error) {
      loading = null; // a module that failed is dropped; the next input gets a fresh one
      postMessage({ id, error: String(error && error.message ? error.message : error) });
    }
  };
})();
