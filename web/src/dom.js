// Small helpers over the document.

export function query_one(selector, root) {
  return (root ?? document).querySelector(selector);
}

let lastId = 0;

// An id no other element of the page has, for names given by reference (aria-labelledby).
export function unique_id(prefix) {
  lastId += 1;
  return `${prefix}-${lastId}`;
}

// A dialog is named by its heading; one without a heading is given `name`.
export function create_dialog(className, style, html, name) {
  const dialog = document.createElement('dialog');
  dialog.className = className;
  if (style) dialog.setAttribute('style', style);
  dialog.innerHTML = html;
  const heading = dialog.querySelector('h2');
  if (heading) {
    if (!heading.id) heading.id = unique_id('dialog-title');
    dialog.setAttribute('aria-labelledby', heading.id);
  } else if (name) {
    dialog.setAttribute('aria-label', name);
  }
  name_fields_by_label_text(dialog);
  return dialog;
}

// A field inside its label is named by the label's own text alone: without this, WebKitGTK names
// it from the whole label, which holds the field's value (a password field's bullets) and the
// buttons beside it.
export function name_fields_by_label_text(root) {
  for (const label of root.querySelectorAll('label')) {
    const field = label.querySelector('input:not([type="checkbox"]):not([type="radio"]), select, textarea');
    if (!field || field.hasAttribute('aria-labelledby') || field.hasAttribute('aria-label')) continue;
    const first = label.firstChild;
    let span;
    if (first && first.nodeType === Node.ELEMENT_NODE && first.tagName === 'SPAN') {
      span = first;
    } else if (first && first.nodeType === Node.TEXT_NODE && first.data.trim() !== '') {
      span = document.createElement('span');
      first.replaceWith(span);
      span.append(first);
    } else {
      continue;
    }
    if (!span.id) span.id = unique_id('field-label');
    field.setAttribute('aria-labelledby', span.id);
  }
}

function is_tab_stop(element) {
  return (
    !element.disabled &&
    element.tabIndex >= 0 &&
    !element.closest('[inert]') &&
    element.getClientRects().length > 0 &&
    getComputedStyle(element).visibility !== 'hidden'
  );
}

// Tab and Shift+Tab go round the controls of the open modal dialog, or of the page when none is
// open, instead of stopping once where nothing of the page has the focus (the browser's own
// frame, or the window around the web view). Only the first and the last stop are looked for, so
// a key costs the same in a list of thousands of rows.
export function keep_tab_in_page(event) {
  if (event.key !== 'Tab' || event.ctrlKey || event.altKey || event.metaKey || event.defaultPrevented) return;
  // Every dialog of the page is shown modally.
  const dialogs = document.querySelectorAll('dialog[open]');
  const root = dialogs.length ? dialogs[dialogs.length - 1] : document.body;
  const candidates = root.querySelectorAll('button, input, select, textarea, a[href], [tabindex]');
  let first = null;
  for (let i = 0; i < candidates.length && first === null; i += 1) if (is_tab_stop(candidates[i])) first = candidates[i];
  let last = null;
  for (let i = candidates.length - 1; i >= 0 && last === null; i -= 1) if (is_tab_stop(candidates[i])) last = candidates[i];
  if (first === null) return;
  const active = document.activeElement;
  const outside = !active || active === document.body || active === root || !root.contains(active);
  if (outside || active === (event.shiftKey ? first : last)) {
    event.preventDefault();
    (event.shiftKey ? last : first).focus();
  }
}
