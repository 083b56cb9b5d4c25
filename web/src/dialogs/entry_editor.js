// The editor of one entry.

import { invoke_command, show_error } from '../calls.js';
import { category_display_name } from '../categories.js';
import { show_generator_dialog } from './generator_dialogs.js';
import { delete_with_master_password } from './master_password_dialog.js';
import { create_dialog, query_one } from '../dom.js';
import { apply_vault_view, notify_view_changed } from '../session.js';
import { page } from '../state.js';
import { escape_html, t } from '../text.js';
import { word_validation_in_page_language } from '../validation_text.js';

function blank_secrets(record) {
  if (!record) return;
  record.password = '';
  record.totpSecret = '';
  record.notes = '';
}

export async function show_entry_editor(entryId) {
  if (page.vaultView === null) return;
  const editing = entryId !== null && entryId !== undefined;
  let detail = null;
  if (editing) {
    const generation = page.viewGeneration;
    try {
      detail = await invoke_command('get_entry_detail', { id: entryId });
    } catch (error) {
      await show_error(error);
      return;
    }
    if (
      page.vaultView === null ||
      generation !== page.viewGeneration ||
      !page.vaultView.entries.some((entry) => entry.id === entryId)
    ) {
      blank_secrets(detail);
      return;
    }
  }
  const categoryOptions = page.vaultView.categories
    .map(
      (category, index) =>
        `<option value="${escape_html(category.id)}"${(editing ? category.id === detail.categoryId : index === 0) ? ' selected' : ''}>` +
        `${escape_html(category_display_name(category))}</option>`,
    )
    .join('');
  const dialog = create_dialog(
    'modal',
    '',
    `<form method="dialog">
  <header><h2>${t(editing ? 'editEntry' : 'newEntry')}</h2><button type="button" id="modalCloseX" aria-label="${t('closeBtn')}">×</button></header>
  <label><span lang="lt">Pavadinimas</span><input name="title" required></label>
  <label><span lang="lt">Vartotojo vardas</span><input name="username"></label>
  <label><span lang="lt">Slaptažodis</span><div style="display:flex; gap:8px">
    <input id="modalPassInput" name="password" required type="password" autocomplete="off" style="flex:1; min-width:0">
    <button type="button" id="modalGenBtn" class="secondary" style="white-space:nowrap" aria-label="${t('generateBtn')}">⚄ ${t('generateBtn')}</button>
  </div></label>
  <label><span lang="lt">URL</span><input name="url" type="url"></label>
  <label><span lang="lt">Kategorija</span><select name="categoryId">${categoryOptions}</select></label>
  <label><span lang="lt">TOTP Base32 raktas (neprivalomas)</span><input name="totpSecret" autocomplete="off"></label>
  <label><span lang="lt">Pastabos</span><textarea name="notes"></textarea></label>
  <div class="actions">
    ${editing ? '<button type="button" id="del" class="danger" lang="lt">Ištrinti</button>' : ''}
    <button type="submit" class="primary" value="save" lang="lt">Išsaugoti</button>
  </div>
</form>`,
  );
  const form = query_one('form', dialog);
  const fields = form.elements;
  word_validation_in_page_language(form);
  // Values go in as properties, never as markup or attributes.
  if (editing) {
    for (const name of ['title', 'username', 'password', 'url', 'totpSecret', 'notes']) {
      fields.namedItem(name).value = String(detail[name] ?? '');
    }
  }
  query_one('#modalCloseX', dialog).addEventListener('click', () => {
    dialog.returnValue = '';
    dialog.close();
  });
  query_one('#modalGenBtn', dialog).addEventListener('click', () => {
    show_generator_dialog((password) => {
      if (dialog.isConnected) fields.namedItem('password').value = password;
    });
  });
  if (editing) {
    query_one('#del', dialog).addEventListener('click', () => delete_entry_from_editor(entryId, dialog));
  }
  dialog.addEventListener('close', () => {
    let record = null;
    if (dialog.returnValue === 'save' && page.vaultView !== null) {
      record = {
        id: editing ? entryId : null,
        title: fields.namedItem('title').value,
        username: fields.namedItem('username').value,
        password: fields.namedItem('password').value,
        url: fields.namedItem('url').value,
        notes: fields.namedItem('notes').value,
        categoryId: fields.namedItem('categoryId').value,
        totpSecret: fields.namedItem('totpSecret').value,
      };
    }
    for (const field of dialog.querySelectorAll('input, textarea')) field.value = '';
    dialog.innerHTML = '';
    dialog.remove();
    blank_secrets(detail);
    detail = null;
    if (record === null) return;
    save_entry(record);
  });
  document.body.append(dialog);
  dialog.showModal();
  fields.namedItem('title').focus();
}

async function save_entry(record) {
  const generation = page.viewGeneration;
  const before = record.id === null && page.vaultView !== null ? new Set(page.vaultView.entries.map((entry) => entry.id)) : null;
  try {
    const view = await invoke_command('add_or_update_entry', { input: record });
    // The focus goes to the saved entry's row: a new entry is the one the old view did not have.
    const saved = before === null ? record.id : (view?.entries ?? []).find((entry) => !before.has(entry.id))?.id;
    page.focusAfterDraw = saved === undefined ? null : { entryId: saved };
    if (!apply_vault_view(view, generation)) page.focusAfterDraw = null;
  } catch (error) {
    await show_error(error);
  } finally {
    blank_secrets(record);
  }
}

async function delete_entry_from_editor(entryId, dialog) {
  if (!(await delete_with_master_password('delete_entry', { id: entryId }))) return;
  if (dialog.isConnected) {
    dialog.returnValue = '';
    dialog.close();
  }
  notify_view_changed();
}
