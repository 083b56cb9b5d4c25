// Small helpers over the document.

export function query_one(selector, root) {
  return (root ?? document).querySelector(selector);
}

export function create_dialog(className, style, html) {
  const dialog = document.createElement('dialog');
  dialog.className = className;
  if (style) dialog.setAttribute('style', style);
  dialog.innerHTML = html;
  return dialog;
}
