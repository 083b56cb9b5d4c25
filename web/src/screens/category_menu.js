// The menu of a category button: rename and delete.

import { ask_text, invoke_command, show_error } from '../calls.js';
import { category_display_name, find_category } from '../categories.js';
import { delete_with_master_password } from '../dialogs/master_password_dialog.js';
import { query_one } from '../dom.js';
import { apply_vault_view, notify_view_changed } from '../session.js';
import { page } from '../state.js';
import { t, trim_white_space } from '../text.js';

export function remove_category_menu() {
  if (page.categoryMenu === null) return;
  clearTimeout(page.categoryMenu.armTimer);
  document.removeEventListener('click', page.categoryMenu.onOutside, true);
  document.removeEventListener('contextmenu', page.categoryMenu.onOutside, true);
  document.removeEventListener('keydown', page.categoryMenu.onKey, true);
  page.categoryMenu.element.removeEventListener('focusout', page.categoryMenu.onFocusOut);
  page.categoryMenu.element.remove();
  page.categoryMenu = null;
}

// `opener` is the category button when the menu was opened from the keyboard: the first item then
// takes the focus, Up, Down, Home and End move it between the items, and Escape gives it back, as
// does Tab before it goes on from there. The menu closes when the focus leaves it.
export function show_category_menu(x, y, id, opener) {
  remove_category_menu();
  const category = find_category(id);
  if (!category) return;
  const element = document.createElement('div');
  element.className = 'context-menu';
  element.setAttribute('role', 'menu');
  element.setAttribute('aria-label', category_display_name(category));
  element.setAttribute('style', `position:fixed; left:${Number(x)}px; top:${Number(y)}px; z-index:9999`);
  element.innerHTML =
    `<button type="button" id="ctxEditCat" role="menuitem" tabindex="-1">✎ ${t('editCat')}</button>` +
    `<button type="button" id="ctxDelCat" class="danger" role="menuitem" tabindex="-1">🗑 ${t('delCat')}</button>`;
  document.body.append(element);
  const menu = { element, armTimer: 0, onOutside: null, onKey: null, onFocusOut: null, opener: opener ?? null };
  const items = [...element.querySelectorAll('[role="menuitem"]')];
  menu.onOutside = (event) => {
    if (!element.contains(event.target)) remove_category_menu();
  };
  const give_back_focus = () => {
    remove_category_menu();
    if (menu.opener !== null && menu.opener.isConnected) menu.opener.focus();
  };
  menu.onKey = (event) => {
    if (event.key === 'Escape') {
      event.preventDefault();
      event.stopPropagation();
      give_back_focus();
      return;
    }
    const at = items.indexOf(document.activeElement);
    if (at === -1) return;
    if (event.key === 'Tab') {
      // The focus goes back to the category first, and Tab goes on from there.
      give_back_focus();
      return;
    }
    const next = { ArrowDown: (at + 1) % items.length, ArrowUp: (at - 1 + items.length) % items.length, Home: 0, End: items.length - 1 }[event.key];
    if (next === undefined) return;
    event.preventDefault();
    event.stopPropagation();
    items[next].focus();
  };
  menu.onFocusOut = (event) => {
    if (event.relatedTarget !== null && !element.contains(event.relatedTarget)) remove_category_menu();
  };
  element.addEventListener('focusout', menu.onFocusOut);
  document.addEventListener('keydown', menu.onKey, true);
  menu.armTimer = setTimeout(() => {
    document.addEventListener('click', menu.onOutside, true);
    document.addEventListener('contextmenu', menu.onOutside, true);
  }, 50);
  page.categoryMenu = menu;
  query_one('#ctxEditCat', element).addEventListener('click', () => {
    remove_category_menu();
    rename_category_from_prompt(category);
  });
  query_one('#ctxDelCat', element).addEventListener('click', () => {
    remove_category_menu();
    delete_category_with_password(category.id);
  });
  if (menu.opener !== null) query_one('#ctxEditCat', element).focus();
}

async function rename_category_from_prompt(category) {
  const shown = category_display_name(category);
  const answer = await ask_text(t('editCatPrompt'), shown);
  if (answer === null || page.vaultView === null) return;
  const name = trim_white_space(answer);
  if (name === '' || name === shown) return;
  const generation = page.viewGeneration;
  try {
    const view = await invoke_command('rename_category', { id: category.id, name });
    page.focusAfterDraw = `[data-cat="${CSS.escape(category.id)}"]`;
    if (!apply_vault_view(view, generation)) page.focusAfterDraw = null;
  } catch (error) {
    await show_error(error);
  }
}

async function delete_category_with_password(id) {
  if (!(await delete_with_master_password('delete_category', { id }))) return;
  if (page.selectedCategory === id) page.selectedCategory = 'all';
  page.focusAfterDraw = 'nav [data-cat="all"]';
  notify_view_changed();
}
