// Real back-end fixtures: which commands the harness has, a vault made once per suite through
// the harness and copied for each test.
import { copyFileSync, mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';

import { HarnessClient, harness_commands } from './harness_client.mjs';
import { HARNESS_PATH, harness_available } from './paths.mjs';

export const MASTER = 'fixture master password 1';

// A skip reason when the harness or one of `commands` is missing, else false.
export async function missing_backend(commands) {
  if (!harness_available()) return `kelvora-harness is not built at ${HARNESS_PATH}`;
  const known = await harness_commands(commands);
  const absent = commands.filter((command) => !known.get(command));
  return absent.length ? `not yet in the harness's command table: ${absent.join(', ')}` : false;
}

export function temp_dir(prefix = 'kelvora-web-') {
  const dir = mkdtempSync(path.join(tmpdir(), prefix));
  return { dir, file: (name) => path.join(dir, name), remove: () => rmSync(dir, { recursive: true, force: true }) };
}

async function must(envelope, what) {
  const result = await envelope;
  if (!result.ok) throw new Error(`${what}: ${result.error}`);
  return result.value;
}

// Creates a vault with a few entries through the real commands; returns its path.
export async function make_fixture_vault(dir) {
  const harness = new HarnessClient();
  const file = path.join(dir, 'fixture.kvl');
  try {
    await harness.dialogs([{ path: file }]);
    let view = await must(harness.call('create_vault', { password: MASTER, requireKeyfile: false }), 'create_vault');
    const [personal, work, banks] = view.categories;
    const add = async (fields) => {
      view = await must(
        harness.call('add_or_update_entry', {
          input: { id: null, title: '', username: '', password: '', url: '', notes: '', totpSecret: '', ...fields },
        }),
        'add_or_update_entry',
      );
    };
    await add({ title: 'Bank login', username: 'jonas', password: 'Bank-Pass-4471-x', url: 'https://bank.example/login', notes: 'pin 1234', categoryId: banks.id });
    await add({ title: 'Mail', username: 'jonas@mail.example', password: 'shared-pass', categoryId: personal.id });
    await add({ title: 'Forum', username: 'jj', password: 'shared-pass', url: 'https://forum.example', categoryId: work.id });
    await must(harness.call('lock_vault', {}), 'lock_vault');
    return file;
  } finally {
    await harness.close();
  }
}

export function copy_vault(source, dir, name = 'vault.kvl') {
  const target = path.join(dir, name);
  copyFileSync(source, target);
  return target;
}
