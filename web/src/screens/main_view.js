// The main view: sidebar, toolbar and entry list, and what its buttons start.

import { ask_text, ask_yes_no, invoke_command, show_error, show_message } from '../calls.js';
import { category_display_name, find_category } from '../categories.js';
import { show_entry_editor } from '../dialogs/entry_editor.js';
import { show_about_dialog, show_health_dialog } from '../dialogs/info_dialogs.js';
import { with_master_password } from '../dialogs/master_password_dialog.js';
import { query_one } from '../dom.js';
import { show_category_menu } from './category_menu.js';
import { FIRST_ROWS, ROW_SLICE, category_counts, entry_date_text, select_shown_entries } from './entry_list.js';
import { bind_language_select, language_select_html } from './language_select.js';
import { apply_vault_view, lock_now } from '../session.js';
import { BULLETS, NO_VALUE, page, write_storage } from '../state.js';
import { escape_html, product_display_name, t } from '../text.js';

// The words the row buttons are named by, with the entry's title after them: the buttons show
// only symbols. The reveal button is named by the password column's head, in the case of a
// sentence, and says by its pressed state whether the password shows.
const rowNames = { copy: '', reveal: '', edit: '' };

function set_row_names() {
  const password = t('colPass').toLocaleLowerCase(page.uiLanguage);
  rowNames.copy = t('copyBtn');
  rowNames.reveal = password.charAt(0).toLocaleUpperCase(page.uiLanguage) + password.slice(1);
  rowNames.edit = t('editEntry');
}

function entry_row_html(entry) {
  const id = escape_html(entry.id);
  const title = escape_html(entry.title);
  const locked = entry.hasPassword ? '' : ' disabled';
  const url =
    entry.url !== ''
      ? `<button type="button" class="external-link" data-open-url="${id}">${escape_html(entry.url)}</button>`
      : NO_VALUE;
  return (
    `<div class="row" role="row" tabindex="-1"><div role="cell"><b>${title}</b></div>` +
    `<div role="cell">${escape_html(entry.username)}</div>` +
    `<div class="secret" role="cell"><span class="secret-value" data-password-value="${id}">${entry.hasPassword ? BULLETS : NO_VALUE}</span> ` +
    `<button type="button" data-copy="${id}" aria-label="${rowNames.copy}: ${title}"${locked}>⧉</button></div>` +
    `<div role="cell">${url}</div>` +
    `<div role="cell">${escape_html(entry_date_text(entry))}</div>` +
    `<div role="cell"><button type="button" data-toggle="${id}" aria-pressed="false" aria-label="${rowNames.reveal}: ${title}"${locked}>◌</button>` +
    `<button type="button" data-edit="${id}" aria-label="${rowNames.edit}: ${title}">✎</button></div></div>`
  );
}

// What had the focus in the main view, as a selector for its twin in the next drawing.
function focus_selector(element) {
  const app = query_one('#app');
  if (!element || !app || !app.contains(element)) return null;
  if (element.id) return `#${CSS.escape(element.id)}`;
  for (const [key, attribute] of [
    ['cat', 'data-cat'],
    ['copy', 'data-copy'],
    ['toggle', 'data-toggle'],
    ['edit', 'data-edit'],
    ['openUrl', 'data-open-url'],
  ]) {
    if (element.dataset[key] !== undefined) return `[${attribute}="${CSS.escape(element.dataset[key])}"]`;
  }
  const row = element.closest('.row');
  const edit = row && query_one('[data-edit]', row);
  return edit ? `.row:has([data-edit="${CSS.escape(edit.dataset.edit)}"])` : null;
}

// Where the focus goes after a redraw: where an action asked it to go (page.focusAfterDraw: a
// selector, or { entryId } for that entry's row), else the twin of what had it; a twin that is
// gone gives way to the search field. An open dialog keeps the focus it has.
function restore_focus(selector) {
  const asked = page.focusAfterDraw;
  page.focusAfterDraw = null;
  if (document.querySelector('dialog[open]')) return;
  let target = null;
  if (asked !== null && typeof asked === 'object') {
    const edit = [...document.querySelectorAll('.row [data-edit]')].find((button) => button.dataset.edit === asked.entryId);
    target = edit ? edit.closest('.row') : null;
  } else if (typeof asked === 'string') {
    target = query_one(asked);
  } else if (selector !== null) {
    target = query_one(selector);
  } else {
    return;
  }
  (target ?? query_one('#search')).focus();
}

// A status line outside the redrawn view, read out by screen readers: the number of entries shown
// after a search. It never holds a secret; the unlock screen empties it.
export function announce_status(text) {
  let region = query_one('#viewStatus');
  if (!region) {
    region = document.createElement('div');
    region.id = 'viewStatus';
    region.className = 'visually-hidden';
    region.setAttribute('role', 'status');
    document.body.append(region);
  }
  region.textContent = text;
}

export function render_main_view() {
  if (page.vaultView === null) return;
  if (page.selectedCategory !== 'all' && !find_category(page.selectedCategory)) page.selectedCategory = 'all';
  const searchField = query_one('#search');
  const searchText = searchField ? searchField.value : '';
  const entries = page.vaultView.entries;
  const shown = select_shown_entries(entries, page.selectedCategory, searchText, page.sortOrder);
  // A large vault draws its first rows at once and further slices as the list is scrolled
  // towards its end, so a redraw (every keystroke in the search field) stays quick.
  page.renderToken += 1;
  stop_row_observer();
  const focused = focus_selector(document.activeElement);
  const app = query_one('#app');
  set_row_names();
  app.innerHTML = main_view_html(page.vaultView, shown, searchText);
  insert_rows(app, shown_rows_html(shown));
  bind_main_view_handlers();
  if (shown.length > FIRST_ROWS) append_remaining_rows(shown, page.renderToken);
  restore_focus(focused);
}

// A change of the search text redraws the rows and their count: nothing else in the view depends
// on it, and the field itself stays as it is, with its focus, caret and text as typed.
function render_search_results() {
  if (page.vaultView === null) return;
  const searchText = query_one('#search').value;
  const shown = select_shown_entries(page.vaultView.entries, page.selectedCategory, searchText, page.sortOrder);
  page.renderToken += 1;
  stop_row_observer();
  query_one('.title small').textContent = String(shown.length);
  // The table goes back to its head and the text after it, as the frame's markup left them.
  const table = query_one('.table');
  const gap = query_one('.head', table).nextSibling;
  const rows = document.createRange();
  rows.setStartAfter(gap);
  rows.setEndAfter(table.lastChild);
  rows.deleteContents();
  gap.data += TABLE_END;
  insert_rows(query_one('#app'), shown_rows_html(shown));
  if (shown.length > FIRST_ROWS) append_remaining_rows(shown, page.renderToken);
  announce_status(`${query_one('#listTitle').textContent}: ${shown.length}`);
}

function shown_rows_html(shown) {
  return shown.length ? shown.slice(0, FIRST_ROWS).map(entry_row_html).join('') : `<p class="empty">${t('noEntries')}</p>`;
}

// The main view's frame around the rows, for a view and its shown entries.
function main_view_html(view, shown, searchText) {
  const entries = view.entries;
  const counts = category_counts(entries);
  const categoryButtons = view.categories
    .map(
      (category) =>
        `<button type="button" data-cat="${escape_html(category.id)}" aria-haspopup="menu"${category.id === page.selectedCategory ? ' class="selected" aria-current="true"' : ''}>` +
        `<span>◆ ${escape_html(category_display_name(category))}</span><i>${counts.get(category.id) ?? 0}</i></button>`,
    )
    .join('');
  const heading =
    page.selectedCategory === 'all'
      ? t('allEntries')
      : escape_html(category_display_name(find_category(page.selectedCategory)));
  const sortOptions = [
    ['newest', 'sortNewest'],
    ['oldest', 'sortOldest'],
    ['az', 'sortAZ'],
    ['za', 'sortZA'],
  ]
    .map(
      ([value, key]) =>
        `<option value="${value}"${value === page.sortOrder ? ' selected' : ''}>${t(key)}</option>`,
    )
    .join('');
  return `<div class="shell">
<aside>
  <div class="logo">◈ <b>${escape_html(product_display_name())}</b></div>
  ${language_select_html()}
  <button type="button" id="cat" class="primary full">＋ ${t('addCategory')}</button>
  <nav>
    <button type="button" data-cat="all"${page.selectedCategory === 'all' ? ' class="selected" aria-current="true"' : ''}><span>▦ ${t('allEntries')}</span><i>${entries.length}</i></button>
    ${categoryButtons}
  </nav>
  <button type="button" id="securityHealthBtn" class="secondary full">◇ ${t('securityHealth')}</button>
  <div class="aside-bottom">
    <div style="display:flex; gap:6px; width:100%">
      <button type="button" id="theme" style="flex:1; padding:6px 8px">◐ ${t('theme')}</button>
      <button type="button" id="infoBtn" style="flex:1; padding:6px 8px">ℹ ${t('aboutBtn')}</button>
      <button type="button" id="lock" style="flex:1; padding:6px 8px">⇥ ${t('lock')}</button>
    </div>
  </div>
</aside>
<section class="main">
  <header>
    <input id="search" type="text" placeholder="${t('searchPlaceholder')}" aria-label="${t('searchPlaceholder')}" value="${escape_html(searchText)}">
    <select id="sortSelect" style="width:auto; cursor:pointer" aria-label="${t('sortLabel')}">${sortOptions}</select>
    <button type="button" id="import">${t('importBtn')}</button>
    <button type="button" id="export">${t('exportBtn')}</button>
  </header>
  <div class="title">
    <div><h1 id="listTitle">${heading}</h1><small>${shown.length}</small></div>
    <button type="button" id="add2" class="primary">＋ ${t('newEntry')} (Ctrl+N)</button>
  </div>
  <div class="table" role="table" aria-labelledby="listTitle">
    <div class="head" role="row"><div role="columnheader">${t('colTitle')}</div><div role="columnheader">${t('colUser')}</div><div role="columnheader">${t('colPass')}</div><div role="columnheader">${t('colUrl')}</div><div role="columnheader">${t('colDate')}</div><div role="columnheader"></div></div>
    ${TABLE_END}</div>
</section>
</div>`;
}

// The first drawing of each text and symbol in a given size and weight makes the engine look
// through the installed fonts for each family of the style sheet's list, which on a desktop
// with many fonts costs more than the rest of the main view's drawing together. While the unlock
// screen stands, a main view of one sample entry is laid out unseen and taken away in the same
// task, so the fonts the main view needs are found before the unlock reply comes. Once per
// language per page: the engine keeps what it found.
export function prepare_main_view_fonts() {
  if (page.vaultView !== null || page.fontsPreparedFor.has(page.uiLanguage)) return;
  page.fontsPreparedFor.add(page.uiLanguage);
  const sample = {
    id: 'sample',
    title: 'Sample',
    username: 'user@example.com',
    url: 'https://example.com',
    categoryId: 'sample',
    updatedAt: new Date().toISOString(),
    hasPassword: true,
    hasTotp: false,
  };
  const view = { categories: [{ id: 'sample', name: 'Sample' }], entries: [sample] };
  const unseen = document.createElement('div');
  unseen.setAttribute('aria-hidden', 'true');
  unseen.inert = true;
  unseen.style.cssText = 'position:fixed; inset:0; visibility:hidden; pointer-events:none; overflow:hidden; z-index:-1';
  unseen.innerHTML = main_view_html(view, [sample], '');
  set_row_names();
  insert_rows(unseen, `${entry_row_html(sample)}<p class="empty">${t('noEntries')}</p>`);
  document.body.append(unseen);
  void unseen.offsetHeight;
  unseen.remove();
}

// The rows go into the table after the frame around them, as markup of their own: rows are only
// divs, spans and buttons, which the browser parses on its quick path, while the frame's sections
// would send the whole text through the full parser. The text between the head and the table's
// end is split around them, so the result is node for node the markup written as one.
const TABLE_END = '\n  ';

function insert_rows(root, rows) {
  const table = query_one('.table', root);
  const gap = table.lastChild;
  gap.data = gap.data.slice(0, -TABLE_END.length);
  table.insertAdjacentHTML('beforeend', rows);
  table.append(TABLE_END);
}

function append_remaining_rows(shown, token) {
  const table = query_one('.table');
  const scroller = query_one('.main');
  const sentinel = document.createElement('div');
  table.append(sentinel);
  let next = FIRST_ROWS;
  page.rowObserver = new IntersectionObserver(
    (records) => {
      if (token !== page.renderToken || page.vaultView === null || !table.isConnected) {
        stop_row_observer();
        return;
      }
      if (!records.some((record) => record.isIntersecting)) return;
      sentinel.insertAdjacentHTML('beforebegin', shown.slice(next, next + ROW_SLICE).map(entry_row_html).join(''));
      next += ROW_SLICE;
      if (next >= shown.length) {
        stop_row_observer();
        sentinel.remove();
      } else {
        // Observe again, so a sentinel still in view after the slice brings the next one.
        page.rowObserver.unobserve(sentinel);
        page.rowObserver.observe(sentinel);
      }
    },
    { root: scroller, rootMargin: '0px 0px 600px 0px' },
  );
  page.rowObserver.observe(sentinel);
}

export function stop_row_observer() {
  if (page.rowObserver !== null) {
    page.rowObserver.disconnect();
    page.rowObserver = null;
  }
}

function bind_main_view_handlers() {
  bind_language_select();
  const sortSelect = query_one('#sortSelect');
  sortSelect.addEventListener('change', () => {
    page.sortOrder = sortSelect.value;
    write_storage('kelvora_sort', page.sortOrder);
    render_main_view();
  });
  for (const button of document.querySelectorAll('nav [data-cat]')) {
    const choice = button.dataset.cat;
    button.addEventListener('click', () => {
      page.selectedCategory = choice;
      render_main_view();
    });
    if (choice !== 'all') {
      button.addEventListener('contextmenu', (event) => {
        event.preventDefault();
        // The browser's own menu event after the key that already opened the menu.
        if (page.categoryMenu !== null && page.categoryMenu.opener === button) return;
        show_category_menu(event.clientX, event.clientY, choice);
      });
      // The menu key and Shift+F10 open the menu below the button, its first item focused.
      button.addEventListener('keydown', (event) => {
        if (event.key !== 'ContextMenu' && !(event.shiftKey && event.key === 'F10')) return;
        event.preventDefault();
        const box = button.getBoundingClientRect();
        show_category_menu(box.left, box.bottom, choice, button);
      });
    }
  }
  query_one('#search').addEventListener('input', render_search_results);
  query_one('#add2').addEventListener('click', () => show_entry_editor(null));
  query_one('#cat').addEventListener('click', add_category_from_prompt);
  query_one('#lock').addEventListener('click', lock_now);
  query_one('#theme').addEventListener('click', () => document.body.classList.toggle('light'));
  query_one('#infoBtn').addEventListener('click', show_about_dialog);
  query_one('#securityHealthBtn').addEventListener('click', show_health_dialog);
  query_one('#import').addEventListener('click', start_import);
  query_one('#export').addEventListener('click', start_export);
  // One listener serves every row's buttons.
  query_one('.table').addEventListener('click', (event) => {
    const button = event.target.closest('button');
    if (!button || button.disabled) return;
    const data = button.dataset;
    if (data.openUrl !== undefined) open_entry_url(data.openUrl);
    else if (data.copy !== undefined) copy_entry_password_with_notice(data.copy);
    else if (data.toggle !== undefined) toggle_password_reveal(data.toggle, button);
    else if (data.edit !== undefined) show_entry_editor(data.edit);
  });
}

async function add_category_from_prompt() {
  const name = await ask_text(`${t('addCategory')}:`);
  if (name === null || name === '' || page.vaultView === null) return;
  const generation = page.viewGeneration;
  try {
    apply_vault_view(await invoke_command('add_category', { name }), generation);
  } catch (error) {
    await show_error(error);
  }
}

function open_entry_url(id) {
  invoke_command('open_entry_url', { id, language: page.uiLanguage }).catch(show_error);
}

async function copy_entry_password_with_notice(id) {
  try {
    await invoke_command('copy_entry_password', { id });
  } catch (error) {
    await show_error(error);
    return;
  }
  await show_message(t('copyAlert'));
}

function find_secret_cell(id) {
  for (const cell of document.querySelectorAll('[data-password-value]')) {
    if (cell.dataset.passwordValue === id) return cell;
  }
  return null;
}

async function toggle_password_reveal(id, button) {
  const cell = find_secret_cell(id);
  if (!cell) return;
  if (button.getAttribute('aria-pressed') === 'true') {
    cell.textContent = BULLETS;
    button.textContent = '◌';
    button.setAttribute('aria-pressed', 'false');
    return;
  }
  const generation = page.viewGeneration;
  let password;
  try {
    password = await invoke_command('reveal_entry_password', { id });
  } catch (error) {
    await show_error(error);
    return;
  }
  if (page.vaultView === null || generation !== page.viewGeneration || !button.isConnected || !cell.isConnected) {
    password = null;
    return;
  }
  cell.textContent = String(password ?? '');
  password = null;
  button.textContent = '◉';
  button.setAttribute('aria-pressed', 'true');
}

async function start_import() {
  if (page.vaultView === null) return;
  const generation = page.viewGeneration;
  try {
    apply_vault_view(await invoke_command('import_file_requested'), generation);
  } catch (error) {
    await show_error(error);
  }
}

async function start_export() {
  const json = await ask_yes_no('OK = JSON, Cancel = CSV');
  if (page.vaultView === null) return;
  if (!(await ask_yes_no(t('plaintextExportWarning')))) return;
  const command = json ? 'export_json_requested' : 'export_csv_requested';
  try {
    await with_master_password(t('exportAuthTitle'), t('confirmAction'), (answer) =>
      invoke_command(command, { password: answer.masterPassword }),
    );
  } catch (error) {
    await show_error(error);
  }
}
