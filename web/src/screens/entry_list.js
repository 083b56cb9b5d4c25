// Which entries the list shows and in what order, and how a date is shown.

import { after_next_paint } from '../calls.js';

const collator = new Intl.Collator();
export const FIRST_ROWS = 20;
export const ROW_SLICE = 100;

function time_of(entry) {
  return Date.parse(entry.updatedAt);
}

// What a redraw needs from a view's entries, worked out once per entries array (a view from the
// back end is never changed in place; a new reply brings a new array): the parsed date of each
// entry, the entry counts per category, the positions in each sort order and the lower-cased
// search text of each entry. A keystroke then filters a ready order and parses nothing. The
// search texts are not needed for the first drawing of a view: they are made after it has been
// painted (or at the first search, if that comes sooner).
const preparedLists = new WeakMap();

function prepared(entries) {
  let keys = preparedLists.get(entries);
  if (keys === undefined) {
    keys = { text: null, time: entries.map(time_of), orders: new Map(), counts: null };
    preparedLists.set(entries, keys);
    after_next_paint().then(() => setTimeout(() => search_texts(entries, keys), 0));
  }
  return keys;
}

function search_texts(entries, keys) {
  if (keys.text === null) {
    keys.text = entries.map((entry) => `${entry.title} ${entry.username} ${entry.url}`.toLowerCase());
  }
  return keys.text;
}

// Positions of the entries in a sort order; a stable sort, so entries that compare equal keep the
// vault's order. Filtering this order keeps it, so it serves every search and category.
function sorted_positions(entries, keys, order) {
  const name = order === 'az' || order === 'za' || order === 'oldest' ? order : 'newest';
  let positions = keys.orders.get(name);
  if (positions === undefined) {
    positions = entries.map((_, index) => index);
    if (name === 'az' || name === 'za') {
      const sign = name === 'az' ? 1 : -1;
      positions.sort((a, b) => sign * collator.compare(entries[a].title, entries[b].title));
    } else {
      const sign = name === 'oldest' ? 1 : -1;
      const time = keys.time;
      positions.sort((a, b) => {
        const ta = time[a];
        const tb = time[b];
        if (ta === tb) return 0;
        if (Number.isNaN(ta)) return 1;
        if (Number.isNaN(tb)) return -1;
        return sign * (ta - tb);
      });
    }
    keys.orders.set(name, positions);
  }
  return positions;
}

// The entries of `entries` shown for a category choice ("all" or an id), a search text and a
// sort order.
export function select_shown_entries(entries, categoryChoice, searchText, order) {
  const keys = prepared(entries);
  const needle = String(searchText ?? '').toLowerCase();
  const texts = needle === '' ? null : search_texts(entries, keys);
  const shown = [];
  for (const index of sorted_positions(entries, keys, order)) {
    const entry = entries[index];
    if (categoryChoice !== 'all' && entry.categoryId !== categoryChoice) continue;
    if (texts !== null && !texts[index].includes(needle)) continue;
    shown.push(entry);
  }
  return shown;
}

// The number of entries in each category id.
export function category_counts(entries) {
  const keys = prepared(entries);
  if (keys.counts === null) {
    keys.counts = new Map();
    for (const entry of entries) keys.counts.set(entry.categoryId, (keys.counts.get(entry.categoryId) ?? 0) + 1);
  }
  return keys.counts;
}

function format_date(value) {
  const date = new Date(value);
  return Number.isNaN(date.getTime()) ? '' : date.toLocaleDateString();
}

// An entry's date as shown, formatted once per entry object.
const shownDates = new WeakMap();

export function entry_date_text(entry) {
  let text = shownDates.get(entry);
  if (text === undefined) {
    text = format_date(entry.updatedAt);
    shownDates.set(entry, text);
  }
  return text;
}
