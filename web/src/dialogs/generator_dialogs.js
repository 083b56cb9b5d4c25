// Generator dialogs. A generated secret lives in a variable and is shown with textContent;
// copying and using read the variable, never the page.

import { error_text, invoke_command, show_message } from '../calls.js';
import { create_dialog, query_one } from '../dom.js';
import { EMPTY_RESULT } from '../state.js';
import { t } from '../text.js';

function bits_text(bits) {
  return `${Number(bits).toFixed(1)} bits`;
}

export function show_generator_dialog(callback) {
  const dialog = create_dialog(
    'modal generator-modal',
    'max-width:480px; padding:20px',
    `<div style="display:flex; flex-direction:column; gap:12px">
  <h2>${t('genTitle')}</h2>
  <div style="display:flex; gap:8px">
    <button type="button" id="openAdvancedGenerator" class="secondary">${t('advancedGenerator')}</button>
    <button type="button" id="openPassphraseGenerator" class="secondary">${t('passphrase')}</button>
  </div>
  <div style="background:var(--bg-input); padding:12px; border-radius:8px; word-break:break-all; display:flex; gap:8px; align-items:center">
    <span id="genRes" style="font-family:monospace; font-size:1.1em; font-weight:bold; color:#00ff99; flex:1">${EMPTY_RESULT}</span>
    <button type="button" id="genRegenerateBtn">${t('generateBtn')}</button>
    <button type="button" id="genCopyBtn">⧉ ${t('copyBtn')}</button>
  </div>
  <div>${t('genLength')}: <span id="lenVal">24</span></div>
  <input type="range" id="lenRange" min="8" max="256" value="24" style="width:60%" aria-label="${t('genLength')}">
  <label><input type="checkbox" id="chkUpper" checked> ${t('uppercase')}</label>
  <label><input type="checkbox" id="chkLower" checked> ${t('lowercase')}</label>
  <label><input type="checkbox" id="chkNum" checked> ${t('numbers')}</label>
  <label><input type="checkbox" id="chkSym" checked> ${t('symbols')}</label>
  <div style="border-top:1px solid var(--border); padding-top:10px; display:flex; flex-direction:column; gap:8px">
    <div>${t('bitPresets')}</div>
    <div style="display:flex; gap:8px; flex-wrap:wrap">
      <button type="button" id="btn128" class="secondary">128-bit</button>
      <button type="button" id="btn192" class="secondary">192-bit</button>
      <button type="button" id="btn256" class="secondary">256-bit</button>
    </div>
  </div>
  <div style="font-size:0.85em; color:#aaa; display:flex; justify-content:space-between" role="status">
    <span>${t('bitEntropy')}:</span><span id="bitsVal" style="color:#00ff99">0 bits</span>
  </div>
  <div style="display:flex; justify-content:flex-end; gap:10px">
    <button type="button" id="genUseBtn" class="primary">${t('usePassBtn')}</button>
    <button type="button" id="genClose" class="secondary">${t('closeBtn')}</button>
  </div>
</div>`,
  );
  const get = (id) => query_one(`#${id}`, dialog);
  const result = get('genRes');
  const bitsVal = get('bitsVal');
  const lenRange = get('lenRange');
  const lenVal = get('lenVal');
  const classBoxes = ['chkUpper', 'chkLower', 'chkNum', 'chkSym'].map(get);
  const presets = { 128: get('btn128'), 192: get('btn192'), 256: get('btn256') };
  let counter = 0;
  let closed = false;
  let password = null;

  const read_options = () => ({
    length: Number(lenRange.value),
    uppercase: classBoxes[0].checked,
    lowercase: classBoxes[1].checked,
    numbers: classBoxes[2].checked,
    symbols: classBoxes[3].checked,
  });
  const any_class = (options) =>
    options.uppercase || options.lowercase || options.numbers || options.symbols;
  const reset = (text) => {
    password = null;
    result.textContent = EMPTY_RESULT;
    bitsVal.textContent = text ?? '0 bits';
    for (const bits of [128, 192, 256]) presets[bits].textContent = `${bits}-bit`;
  };
  const current = (request) => !closed && request === counter;

  const generate = async () => {
    counter += 1;
    const request = counter;
    const options = read_options();
    lenVal.textContent = String(options.length);
    if (!any_class(options)) {
      reset(t('selectCharacterClass'));
      return;
    }
    password = null;
    result.textContent = EMPTY_RESULT;
    let reply;
    try {
      reply = await invoke_command('generate_password', { options });
    } catch (error) {
      if (current(request)) reset(error_text(error));
      return;
    }
    if (!current(request)) return;
    password = String(reply.password);
    result.textContent = password;
    bitsVal.textContent = bits_text(reply.entropyBits);
    for (const bits of [128, 192, 256]) {
      presets[bits].textContent =
        `${bits}-bit (~${Number(reply[`lengthFor${bits}Bits`])} ${t('charactersShort')})`;
    }
  };

  const apply_preset = async (bits) => {
    counter += 1;
    const request = counter;
    const options = read_options();
    if (!any_class(options)) {
      reset(t('selectCharacterClass'));
      return;
    }
    let info;
    try {
      info = await invoke_command('password_generator_info', { options });
    } catch (error) {
      if (current(request)) reset(error_text(error));
      return;
    }
    if (!current(request)) return;
    const length = Number(info[`lengthFor${bits}Bits`]);
    lenRange.value = String(length);
    lenVal.textContent = String(length);
    generate();
  };

  lenRange.addEventListener('input', generate);
  for (const box of classBoxes) box.addEventListener('change', generate);
  get('genRegenerateBtn').addEventListener('click', generate);
  for (const bits of [128, 192, 256]) presets[bits].addEventListener('click', () => apply_preset(bits));
  get('genCopyBtn').addEventListener('click', async () => {
    if (password === null) return;
    try {
      await invoke_command('copy_secret', { value: password });
    } catch {
      return;
    }
    await show_message(t('copyAlert'));
  });
  get('genUseBtn').addEventListener('click', () => {
    if (password === null) return;
    const chosen = password;
    dialog.close();
    callback(chosen);
  });
  get('genClose').addEventListener('click', () => dialog.close());
  get('openAdvancedGenerator').addEventListener('click', () => {
    dialog.close();
    show_extended_generator_dialog('advanced', callback);
  });
  get('openPassphraseGenerator').addEventListener('click', () => {
    dialog.close();
    show_extended_generator_dialog('passphrase', callback);
  });
  dialog.addEventListener('close', () => {
    closed = true;
    password = null;
    result.textContent = '';
    dialog.remove();
  });
  document.body.append(dialog);
  dialog.showModal();
  // Not the first button (the advanced generator): Enter then only generates again.
  get('genRegenerateBtn').focus();
  generate();
}

function show_extended_generator_dialog(mode, callback) {
  const advanced = mode === 'advanced';
  const options_html = advanced
    ? `<div>${t('genLength')}: <span id="extLengthValue">24</span></div>
  <input type="range" id="extLength" min="8" max="256" value="24" aria-label="${t('genLength')}">
  <label><input type="checkbox" id="extUpper" checked> ${t('uppercase')}</label>
  <label><input type="checkbox" id="extLower" checked> ${t('lowercase')}</label>
  <label><input type="checkbox" id="extNumbers" checked> ${t('numbers')}</label>
  <label><input type="checkbox" id="extSymbols" checked> ${t('symbols')}</label>
  <label style="display:flex; flex-direction:column; gap:4px">${t('customSymbols')}<input id="extCustomSymbols" type="text" maxlength="32" autocomplete="off"></label>
  <label style="display:flex; flex-direction:column; gap:4px">${t('excludeCharacters')}<input id="extExcluded" type="text" maxlength="128" autocomplete="off"></label>
  <label><input type="checkbox" id="extAmbiguous"> ${t('excludeAmbiguous')}</label>
  <label><input type="checkbox" id="extRequire" checked> ${t('requireClasses')}</label>
  <label><input type="checkbox" id="extRepeats"> ${t('avoidRepeats')}</label>`
    : `<label style="display:flex; flex-direction:column; gap:4px">${t('wordCount')}<select id="extWordCount">${[6, 7, 8, 9, 10, 11, 12]
        .map(
          (count) =>
            `<option value="${count}"${count === 8 ? ' selected' : ''}>${count === 8 ? `8 — ${t('recommended')}` : count}</option>`,
        )
        .join('')}</select></label>
  <label style="display:flex; flex-direction:column; gap:4px">${t('separator')}<input id="extSeparator" type="text" maxlength="3" value="-" autocomplete="off"></label>
  <label><input type="checkbox" id="extCapitalize"> ${t('capitalizeWords')}</label>
  <label><input type="checkbox" id="extNumberSuffix"> ${t('numberSuffix')}</label>
  <small>${t('generatedEntropyOnly')}</small>`;
  const dialog = create_dialog(
    'modal generator-modal',
    'max-width:520px; padding:20px',
    `<div style="display:flex; flex-direction:column; gap:12px">
  <h2>${t(advanced ? 'advancedGenerator' : 'passphrase')}</h2>
  <div style="background:var(--bg-input); padding:12px; border-radius:8px; word-break:break-all">
    <span id="extGenResult" style="font-family:monospace; color:#00ff99">${EMPTY_RESULT}</span>
  </div>
  ${options_html}
  <small id="extEntropy" role="status">0 bits</small>
  <div style="display:flex; justify-content:flex-end; gap:10px; flex-wrap:wrap">
    <button type="button" id="extGenerate">${t('generateBtn')}</button>
    <button type="button" id="extCopy">⧉ ${t('copyBtn')}</button>
    <button type="button" id="extUse" class="primary">${t('usePassBtn')}</button>
    <button type="button" id="extClose" class="secondary">${t('closeBtn')}</button>
  </div>
</div>`,
  );
  const get = (id) => query_one(`#${id}`, dialog);
  const result = get('extGenResult');
  const entropy = get('extEntropy');
  let closed = false;
  let secret = null;

  const generate = async () => {
    let command;
    let options;
    if (advanced) {
      options = {
        length: Number(get('extLength').value),
        uppercase: get('extUpper').checked,
        lowercase: get('extLower').checked,
        numbers: get('extNumbers').checked,
        symbols: get('extSymbols').checked,
        excludeAmbiguous: get('extAmbiguous').checked,
        requireEveryEnabledClass: get('extRequire').checked,
        customSymbols: get('extCustomSymbols').value,
        excludedCharacters: get('extExcluded').value,
        avoidRepeatedConsecutive: get('extRepeats').checked,
      };
      get('extLengthValue').textContent = String(options.length);
      command = 'generate_advanced_password';
    } else {
      options = {
        wordCount: Number(get('extWordCount').value),
        separator: get('extSeparator').value,
        capitalizeWords: get('extCapitalize').checked,
        numberSuffix: get('extNumberSuffix').checked,
      };
      command = 'generate_passphrase';
    }
    let reply;
    try {
      reply = await invoke_command(command, { options });
    } catch (error) {
      if (closed) return;
      secret = null;
      result.textContent = EMPTY_RESULT;
      entropy.textContent = error_text(error);
      return;
    }
    if (closed) return;
    secret = String(advanced ? reply.password : reply.passphrase);
    result.textContent = secret;
    let line = bits_text(reply.entropyBits);
    if (advanced && reply.entropyEstimate === 'conservativeLowerBound') {
      line += ` (${t('conservativeEntropy')})`;
    }
    entropy.textContent = line;
  };

  get('extGenerate').addEventListener('click', generate);
  get('extCopy').addEventListener('click', () => {
    if (secret === null) return;
    invoke_command('copy_secret', { value: secret }).catch(() => {});
  });
  get('extUse').addEventListener('click', () => {
    if (secret === null) return;
    const chosen = secret;
    dialog.close();
    callback(chosen);
  });
  get('extClose').addEventListener('click', () => dialog.close());
  dialog.addEventListener('close', () => {
    closed = true;
    secret = null;
    result.textContent = '';
    dialog.remove();
  });
  document.body.append(dialog);
  dialog.showModal();
  generate();
}
