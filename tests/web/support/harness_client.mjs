// Drives kelvora-harness over its JSON lines: one request per line, answers matched by id.
import { spawn } from 'node:child_process';
import { createInterface } from 'node:readline';

import { HARNESS_PATH } from './paths.mjs';

export const FAST_VAULT_COSTS = ['--new-vault-costs', '256,1,1'];

export class HarnessClient {
  constructor(args = FAST_VAULT_COSTS) {
    this.nextId = 1;
    this.pending = new Map();
    this.stderr = '';
    this.exited = false;
    this.child = spawn(HARNESS_PATH, args, { stdio: ['pipe', 'pipe', 'pipe'] });
    this.child.stderr.on('data', (chunk) => {
      this.stderr += chunk;
    });
    this.exitPromise = new Promise((resolve) => {
      this.child.on('exit', (code, signal) => {
        this.exited = true;
        for (const { reject } of this.pending.values()) {
          reject(new Error(`kelvora-harness ended (${code ?? signal}): ${this.stderr}`));
        }
        this.pending.clear();
        resolve(code);
      });
    });
    this.child.on('error', (error) => {
      this.stderr += String(error);
    });
    createInterface({ input: this.child.stdout }).on('line', (line) => this.#on_line(line));
  }

  #on_line(line) {
    let answer;
    try {
      answer = JSON.parse(line);
    } catch {
      this.stderr += `unreadable answer: ${line}\n`;
      return;
    }
    const waiter = this.pending.get(answer.id);
    if (!waiter) return;
    this.pending.delete(answer.id);
    waiter.resolve(answer);
  }

  #send(request) {
    if (this.exited) return Promise.reject(new Error(`kelvora-harness is not running: ${this.stderr}`));
    const id = this.nextId++;
    const promise = new Promise((resolve, reject) => this.pending.set(id, { resolve, reject }));
    this.child.stdin.write(`${JSON.stringify({ id, ...request })}\n`);
    return promise;
  }

  // One command: resolves to the envelope the shell's bridge would hand the page.
  async call(cmd, args) {
    const answer = await this.#send({ cmd, args: args === undefined ? {} : args });
    if (Object.prototype.hasOwnProperty.call(answer, 'ok')) return { ok: true, value: answer.ok };
    return { ok: false, error: String(answer.err) };
  }

  // One control line (dialogs, release, asked, clipboard, opened, clock): resolves to its value.
  async control(ctl, fields = {}) {
    const answer = await this.#send({ ctl, ...fields });
    if (Object.prototype.hasOwnProperty.call(answer, 'err')) throw new Error(answer.err);
    return answer.ok;
  }

  dialogs(answers) {
    return this.control('dialogs', { answers });
  }

  async close() {
    if (!this.exited) {
      this.child.stdin.end();
      const timer = setTimeout(() => this.child.kill('SIGKILL'), 5000);
      await this.exitPromise;
      clearTimeout(timer);
    }
  }
}

// Which of `commands` the harness's dispatcher knows: a command it lacks answers with the
// not-found text before any argument is read. Probed with a payload that no command with
// arguments accepts, so nothing runs but the argument-free commands, harmless with no vault.
let probed = null;
export async function harness_commands(commands) {
  if (probed === null) probed = new Map();
  const missing = commands.filter((command) => !probed.has(command));
  if (missing.length) {
    const client = new HarnessClient();
    try {
      for (const command of missing) {
        const envelope = await client.call(command, null);
        probed.set(command, !(envelope.ok === false && /was not found/.test(envelope.error)));
      }
    } finally {
      await client.close();
    }
  }
  return new Map(commands.map((command) => [command, probed.get(command)]));
}
