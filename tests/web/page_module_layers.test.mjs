// The page's modules form layers: each module imports only modules of its own layer or of layers
// below it, and no chain of imports leads back to where it started. A module the table does not
// place fails the test, so a new file is given its layer when it is added.

import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readdirSync, readFileSync } from 'node:fs';
import { dirname, join, relative, resolve, sep } from 'node:path';
import { fileURLToPath } from 'node:url';

const SOURCE_DIR = resolve(dirname(fileURLToPath(import.meta.url)), '../../web/src');

// Bottom first. The files of dialogs/ and screens/ take the layer of their folder.
const LAYERS = ['helpers', 'bridge', 'session', 'dialogs', 'screens', 'wiring'];
const FILE_LAYERS = {
  'state.js': 'helpers',
  'dom.js': 'helpers',
  'text.js': 'helpers',
  'translations.js': 'helpers',
  'validation_text.js': 'helpers',
  'manual.js': 'helpers',
  'lock_notice.js': 'helpers',
  'categories.js': 'helpers',
  'calls.js': 'bridge',
  'session.js': 'session',
  'main.js': 'wiring',
};

function layer_of(file) {
  if (file.startsWith('dialogs/')) return 'dialogs';
  if (file.startsWith('screens/')) return 'screens';
  return FILE_LAYERS[file];
}

function module_files(dir) {
  return readdirSync(dir, { withFileTypes: true }).flatMap((item) => {
    const path = join(dir, item.name);
    if (item.isDirectory()) return module_files(path);
    return item.name.endsWith('.js') ? [relative(SOURCE_DIR, path).split(sep).join('/')] : [];
  });
}

// Static imports and re-exports (`import … from '…'`, `import '…'`, `export … from '…'`) and
// dynamic `import('…')`, each resolved to a path under the source folder.
function imports_of(file) {
  const text = readFileSync(join(SOURCE_DIR, file), 'utf8');
  const pattern = /^\s*(?:import|export)\b[^'"]*?\bfrom\s*['"]([^'"]+)['"]|^\s*import\s*['"]([^'"]+)['"]|\bimport\(\s*['"]([^'"]+)['"]\s*\)/gm;
  return Array.from(text.matchAll(pattern), (match) => {
    const target = match[1] ?? match[2] ?? match[3];
    return relative(SOURCE_DIR, resolve(SOURCE_DIR, dirname(file), target)).split(sep).join('/');
  });
}

function import_graph() {
  const files = module_files(SOURCE_DIR);
  return new Map(files.map((file) => [file, imports_of(file)]));
}

// One cycle as a list of files, or null when there is none.
function find_cycle(graph) {
  const state = new Map();
  const path = [];
  const visit = (file) => {
    state.set(file, 'open');
    path.push(file);
    for (const next of graph.get(file) ?? []) {
      if (state.get(next) === 'open') return [...path.slice(path.indexOf(next)), next];
      if (!state.has(next)) {
        const cycle = visit(next);
        if (cycle) return cycle;
      }
    }
    path.pop();
    state.set(file, 'done');
    return null;
  };
  for (const file of graph.keys()) {
    if (!state.has(file)) {
      const cycle = visit(file);
      if (cycle) return cycle;
    }
  }
  return null;
}

test('every page module has a layer, and every import names a module that exists', () => {
  const graph = import_graph();
  assert.ok(graph.has('main.js'), `no main.js under ${SOURCE_DIR}`);
  const unplaced = [...graph.keys()].filter((file) => layer_of(file) === undefined);
  assert.deepEqual(unplaced, [], 'modules without a layer');
  const missing = [...graph].flatMap(([file, targets]) =>
    targets.filter((target) => !graph.has(target)).map((target) => `${file} -> ${target}`),
  );
  assert.deepEqual(missing, [], 'imports of files that are not page modules');
});

test('no page module imports a module of a layer above its own', () => {
  const graph = import_graph();
  const rank = (file) => LAYERS.indexOf(layer_of(file));
  const upward = [...graph].flatMap(([file, targets]) =>
    targets
      .filter((target) => graph.has(target) && rank(target) > rank(file))
      .map((target) => `${file} (${layer_of(file)}) -> ${target} (${layer_of(target)})`),
  );
  assert.deepEqual(upward, []);
});

test('the imports of the page modules form no cycle', () => {
  const cycle = find_cycle(import_graph());
  assert.equal(cycle, null, cycle ? `cycle: ${cycle.join(' -> ')}` : '');
});
