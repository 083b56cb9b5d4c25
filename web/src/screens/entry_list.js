// Which entries the list shows and in what order, and how a date is shown.

const collator = new Intl.Collator();
export const FIRST_ROWS = 100;
export const ROW_SLICE = 200;
function time_of(entry) {
  return new Date(entry.updatedAt).getTime();
}

// The entries of `entries` shown for a category choice ("all" or an id), a search text and a
// sort order; a stable sort, so entries that compare equal keep the vault's order.
export function select_shown_entries(entries, categoryChoice, searchText, order) {
  const needle = String(searchText ?? '').toLowerCase();
  const shown = entries.filter((entry) => {
    if (categoryChoice !== 'all' && entry.categoryId !== categoryChoice) return false;
    if (needle === '') return true;
    return `${entry.title} ${entry.username} ${entry.url}`.toLowerCase().includes(needle);
  });
  if (order === 'az' || order === 'za') {
    const sign = order === 'az' ? 1 : -1;
    return shown.sort((a, b) => sign * collator.compare(a.title, b.title));
  }
  const keyed = shown.map((entry) => ({ entry, time: time_of(entry) }));
  const sign = order === 'oldest' ? 1 : -1;
  keyed.sort((a, b) => {
    if (a.time === b.time) return 0;
    if (Number.isNaN(a.time)) return 1;
    if (Number.isNaN(b.time)) return -1;
    return sign * (a.time - b.time);
  });
  return keyed.map((k) => k.entry);
}

export function format_date(value) {
  const date = new Date(value);
  return Number.isNaN(date.getTime()) ? '' : date.toLocaleDateString();
}
