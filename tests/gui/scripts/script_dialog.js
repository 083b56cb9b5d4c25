// An alert that nobody answers is closed by the shell after its time limit.
(() => {
  note('alerting', '');
  const started = Date.now();
  alert('Kelvora window test');
  note('alert-returned', Date.now() - started);
})();
