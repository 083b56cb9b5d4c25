// The bridge between the page and a back end. Every call is recorded. A call goes to the
// fixture's handler for its command when there is one (a scripted back end for page-only
// behaviour), else to the real harness. A reply can be held until released, so tests decide the
// order in which replies reach the page.
export class Relay {
  constructor({ harness = null, fixture = {} } = {}) {
    this.harness = harness;
    this.fixture = fixture;
    this.calls = [];
    this.holds = [];
    this.waiters = [];
  }

  // Holds the reply of the next call of `cmd`. Returns { arrived, release }: `arrived` resolves
  // with the call once the page has made it; `release()` lets its reply go to the page.
  hold(cmd) {
    let release;
    let arrivedResolve;
    const gate = new Promise((resolve) => {
      release = resolve;
    });
    const arrived = new Promise((resolve) => {
      arrivedResolve = resolve;
    });
    const hold = { cmd, gate, arrivedResolve, taken: false };
    this.holds.push(hold);
    return { arrived, release: () => release() };
  }

  commands() {
    return this.calls.map((call) => call.cmd);
  }

  count(cmd) {
    return this.calls.filter((call) => call.cmd === cmd).length;
  }

  // Resolves once `cmd` has been called `times` times in all.
  wait_for_call(cmd, times = 1) {
    if (this.count(cmd) >= times) return Promise.resolve(this.calls.filter((c) => c.cmd === cmd)[times - 1]);
    return new Promise((resolve) => this.waiters.push({ cmd, times, resolve }));
  }

  async call(cmd, payloadText) {
    let args;
    try {
      args = JSON.parse(payloadText);
    } catch {
      args = payloadText;
    }
    let settle;
    const call = { cmd, args, settled: false, envelope: null };
    // Resolves with the envelope once the reply has gone to the page.
    call.done = new Promise((resolve) => {
      settle = resolve;
    });
    this.calls.push(call);
    for (const waiter of this.waiters.filter((w) => w.cmd === cmd && this.count(cmd) >= w.times)) {
      this.waiters.splice(this.waiters.indexOf(waiter), 1);
      waiter.resolve(call);
    }
    const hold = this.holds.find((h) => h.cmd === cmd && !h.taken);
    if (hold) hold.taken = true;
    let envelope;
    try {
      const handler = this.fixture[cmd];
      if (handler) {
        envelope = { ok: true, value: await handler(args, call) };
      } else if (this.harness) {
        envelope = await this.harness.call(cmd, args);
      } else {
        envelope = { ok: false, error: `no scripted reply for ${cmd}` };
      }
    } catch (error) {
      envelope = { ok: false, error: typeof error === 'string' ? error : String(error?.message ?? error) };
    }
    if (envelope.value === undefined && envelope.ok) envelope.value = null;
    call.envelope = envelope;
    if (hold) {
      hold.arrivedResolve(call);
      await hold.gate;
    }
    call.settled = true;
    settle(envelope);
    return envelope;
  }
}
