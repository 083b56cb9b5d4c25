// Calls to the back end, and the script dialogs that report their outcome. Each dialog is shown
// after the next painted frame and blocks the script while it stands; afterwards the idle rule is checked again, since the time a dialog stood open counts as
// inactivity even where timers were held back.

import { page } from './state.js';

// The session's idle rule, given by the page's start: locks the vault when the limit has passed
// and says whether it did.
let lock_if_idle = () => false;

export function check_idle_after_script_dialogs(check) {
  lock_if_idle = check;
}

export function invoke_command(command, args) {
  try {
    return Promise.resolve(window.__KELVORA__.invoke(command, args ?? {}));
  } catch (error) {
    return Promise.reject(error instanceof Error ? error.message : String(error));
  }
}

export function error_text(error) {
  return typeof error === 'string' ? error : String(error);
}

// The longest wait for a painted frame: a hidden window paints none.
const PAINT_WAIT_LIMIT_MS = 1000;

// Draw, then ask: resolves once the next frame has been painted, so a message stands in front of
// the screen that led to it rather than the one before. The second animation frame comes after
// the paint that the first one preceded.
export function after_next_paint() {
  return new Promise((resolve) => {
    const fallback = setTimeout(resolve, PAINT_WAIT_LIMIT_MS);
    requestAnimationFrame(() =>
      requestAnimationFrame(() => {
        clearTimeout(fallback);
        resolve();
      }),
    );
  });
}

export async function show_message(text) {
  await after_next_paint();
  window.alert(text);
  lock_if_idle();
}

// A question asked about an open vault is not asked once that vault was locked while the frame
// was drawn: it answers no.
export async function ask_yes_no(text) {
  const generation = page.viewGeneration;
  await after_next_paint();
  if (generation !== page.viewGeneration) return false;
  const yes = window.confirm(text);
  if (lock_if_idle()) return false;
  return yes;
}

export async function ask_text(text, preset) {
  const generation = page.viewGeneration;
  await after_next_paint();
  if (generation !== page.viewGeneration) return null;
  const answer = preset === undefined ? window.prompt(text) : window.prompt(text, preset);
  if (lock_if_idle()) return null;
  return answer;
}

export function show_error(error) {
  return show_message(error_text(error));
}
