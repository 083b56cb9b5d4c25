// Shared by the window tests' page scripts (prepended by run.sh). Reports go to stdout through
// the test variant's `kelvoraTest` handler as "TEST {json}" lines.
const report = (name, ok, detail) =>
  window.webkit.messageHandlers.kelvoraTest.postMessage(
    JSON.stringify({ name, ok: ok === true, detail: detail === undefined ? '' : String(detail) }));
const note = (name, detail) =>
  window.webkit.messageHandlers.kelvoraTest.postMessage(JSON.stringify({ note: name, detail: String(detail) }));
const invoke = (cmd, args) => window.__KELVORA__.invoke(cmd, args);
const settle = (promise) => promise.then((value) => ({ ok: true, value }), (error) => ({ ok: false, error }));
const show = (outcome) => JSON.stringify(outcome);
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
