// The idle lock, and the lock itself with the wipe of everything the page showed.

import { idle_time_expired, invoke_command, show_error } from './calls.js';
import { show_auth_screen } from './screens/auth_screen.js';
import { remove_category_menu } from './screens/category_menu.js';
import { AUTO_LOCK_MS, page } from './state.js';

export function clear_auto_lock_timer() {
  if (page.autoLockTimer !== null) {
    clearTimeout(page.autoLockTimer);
    page.autoLockTimer = null;
  }
}

export function restart_auto_lock_timer() {
  clear_auto_lock_timer();
  if (page.vaultView === null) return;
  page.lastActivityAt = Date.now();
  page.autoLockTimer = setTimeout(on_auto_lock_timer, AUTO_LOCK_MS);
}

function on_auto_lock_timer() {
  page.autoLockTimer = null;
  if (page.vaultView === null) return;
  const idle = Date.now() - page.lastActivityAt;
  if (idle >= AUTO_LOCK_MS) {
    lock_now();
  } else {
    page.autoLockTimer = setTimeout(on_auto_lock_timer, AUTO_LOCK_MS - idle);
  }
}

export function on_user_activity() {
  // Activity after the limit has passed (timers held back by a dialog or a suspended
  // machine) locks instead of extending the session.
  if (idle_time_expired()) {
    lock_now();
    return;
  }
  restart_auto_lock_timer();
}

export function lock_now() {
  // The page forgets and wipes the vault first, so nothing stays shown while the back end locks.
  show_auth_screen();
  invoke_command('lock_vault').catch(show_error);
}

export function wipe_secrets_from_page() {
  for (const element of document.querySelectorAll('.secret-value')) element.textContent = '';
  for (const dialog of Array.from(document.querySelectorAll('dialog'))) {
    dialog.returnValue = '';
    for (const field of dialog.querySelectorAll('input, textarea')) field.value = '';
    for (const result of dialog.querySelectorAll('#genRes, #extGenResult')) result.textContent = '';
    if (dialog.open) dialog.close();
    dialog.remove();
  }
  remove_category_menu();
}
