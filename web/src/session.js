// The open vault's session: the view replies are applied to, the idle lock, and the lock itself.
// The screens that show the two states listen here: one redraws the main view when the view
// changed, the other shows the unlock screen when the page locked.

import { invoke_command, show_error } from './calls.js';
import { AUTO_LOCK_MS, page } from './state.js';

const viewChangedListeners = [];
const lockedListeners = [];

export function on_view_changed(listener) {
  viewChangedListeners.push(listener);
}

export function on_locked(listener) {
  lockedListeners.push(listener);
}

export function notify_view_changed() {
  for (const listener of viewChangedListeners) listener();
}

// Also when the page stays locked but its unlock screen is to be drawn again.
export function notify_locked() {
  for (const listener of lockedListeners) listener();
}

// A view from a reply, applied only when no lock came in between.
export function apply_vault_view(view, generation) {
  if (page.vaultView === null || generation !== page.viewGeneration) return false;
  page.vaultView = view;
  notify_view_changed();
  return true;
}

// After a lock the shell shows the unlock screen from a fresh page. The category selected until
// then goes along in the address fragment, so that the next unlock shows it again.
const KEPT_CATEGORY_FRAGMENT = '#category=';

export function lock_now() {
  // The page forgets and wipes the vault first, so nothing stays shown while the back end locks.
  notify_locked();
  const kept = `${KEPT_CATEGORY_FRAGMENT}${encodeURIComponent(page.selectedCategory)}`;
  window.history.replaceState(null, '', `${window.location.pathname}${kept}`);
  invoke_command('lock_vault').catch(show_error);
}

// Reads and drops the fragment a locked page left for this one.
export function take_kept_category() {
  const hash = window.location.hash;
  if (!hash.startsWith(KEPT_CATEGORY_FRAGMENT)) return;
  window.history.replaceState(null, '', window.location.pathname);
  try {
    page.selectedCategory = decodeURIComponent(hash.slice(KEPT_CATEGORY_FRAGMENT.length));
  } catch {
    // A fragment that does not decode keeps the default.
  }
}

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

function idle_time_expired() {
  return page.vaultView !== null && page.lastActivityAt !== 0 && Date.now() - page.lastActivityAt >= AUTO_LOCK_MS;
}

// True when the vault was locked because the idle limit had passed (a script dialog outlasted it).
export function lock_if_idle() {
  if (idle_time_expired()) {
    lock_now();
    return true;
  }
  return false;
}

export function on_user_activity() {
  // Activity after the limit has passed (timers held back by a dialog or a suspended
  // machine) locks instead of extending the session.
  if (lock_if_idle()) return;
  restart_auto_lock_timer();
}
