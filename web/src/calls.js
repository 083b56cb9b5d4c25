// Calls to the back end, and the script dialogs that report their outcome. Each dialog blocks the
// script; afterwards the idle rule is checked again, since the time a dialog stood open counts as
// inactivity even where timers were held back.

import { lock_now } from './auto_lock.js';
import { render_main_view } from './screens/main_view.js';
import { AUTO_LOCK_MS, page } from './state.js';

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

export function idle_time_expired() {
  return page.vaultView !== null && page.lastActivityAt !== 0 && Date.now() - page.lastActivityAt >= AUTO_LOCK_MS;
}

// True when the vault was locked because the dialog outlasted the idle limit.
function locked_after_script_dialog() {
  if (idle_time_expired()) {
    lock_now();
    return true;
  }
  return false;
}

export function show_message(text) {
  window.alert(text);
  locked_after_script_dialog();
}

export function ask_yes_no(text) {
  const yes = window.confirm(text);
  if (locked_after_script_dialog()) return false;
  return yes;
}

export function ask_text(text, preset) {
  const answer = preset === undefined ? window.prompt(text) : window.prompt(text, preset);
  if (locked_after_script_dialog()) return null;
  return answer;
}

export function show_error(error) {
  show_message(error_text(error));
}

// A view from a reply, applied only when no lock came in between.
export function apply_vault_view(view, generation) {
  if (page.vaultView === null || generation !== page.viewGeneration) return false;
  page.vaultView = view;
  render_main_view();
  return true;
}
