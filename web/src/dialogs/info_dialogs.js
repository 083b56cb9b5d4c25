// Security health, About and the manual.

import { invoke_command, show_error } from '../calls.js';
import { show_entry_editor } from './entry_editor.js';
import { create_dialog, query_one } from '../dom.js';
import { manual_html } from '../manual.js';
import { RELEASE_DATE, page } from '../state.js';
import { escape_html, t } from '../text.js';

const FIRST_FINDINGS = 30;
const FINDING_SLICE = 100;
// How far below the list's end the next findings are added, in pixels.
const FINDINGS_AHEAD_PX = 600;
// How long the health report may take before the pointer shows that it is being made.
const HEALTH_BUSY_AFTER_MS = 100;

function finding_html(finding) {
  const label = finding.findingType === 'weak' ? t('weak') : finding.findingType === 'reused' ? t('reused') : t('old');
  let line = `${escape_html(finding.username)} · ${escape_html(finding.categoryName)} · ${label}`;
  if (finding.ageDays !== null && finding.ageDays !== undefined) line += ` · ${escape_html(finding.ageDays)} d.`;
  if (finding.reusedGroupSize !== null && finding.reusedGroupSize !== undefined) {
    line += ` · ${escape_html(finding.reusedGroupSize)}`;
  }
  return (
    '<div style="border:1px solid var(--border); border-radius:8px; padding:10px; display:flex; justify-content:space-between; align-items:center; gap:10px">' +
    `<div style="min-width:0; overflow-wrap:anywhere"><b>${escape_html(finding.title)}</b>` +
    `<div style="font-size:0.8rem; color:var(--fg-muted)">${line}</div></div>` +
    `<button type="button" class="secondary" data-health-entry="${escape_html(finding.entryId)}" aria-label="${t('openEntry')}: ${escape_html(finding.title)}">${t('openEntry')}</button></div>`
  );
}

export async function show_health_dialog() {
  const generation = page.viewGeneration;
  let report;
  // A report of thousands of findings takes a moment to come: the pointer says so meanwhile.
  const busy = setTimeout(() => {
    document.documentElement.style.cursor = 'progress';
  }, HEALTH_BUSY_AFTER_MS);
  try {
    report = await invoke_command('security_health_report').finally(() => {
      clearTimeout(busy);
      document.documentElement.style.removeProperty('cursor');
    });
  } catch (error) {
    await show_error(error);
    return;
  }
  // A report that comes back after a lock is not shown over the unlock screen.
  if (page.vaultView === null || generation !== page.viewGeneration) return;
  const stat = (value, label) =>
    `<div class="card" style="padding:10px; gap:4px; align-items:center; max-width:none"><b style="font-size:1.8rem">${escape_html(value)}</b><small>${label}</small></div>`;
  const dialog = create_dialog(
    'modal health-modal',
    'max-width:760px; padding:22px',
    `<div style="display:flex; flex-direction:column; gap:14px">
  <header style="display:flex; justify-content:space-between; align-items:center"><h2>${t('securityHealth')}</h2><button type="button" id="healthCloseX" aria-label="${t('closeBtn')}">×</button></header>
  <div style="display:grid; grid-template-columns:repeat(5, 1fr); gap:8px; text-align:center">
    <div class="card" style="padding:10px; gap:4px; align-items:center; max-width:none"><div><b style="font-size:1.8rem">${escape_html(report.score)}</b><small>/100</small></div></div>
    ${stat(report.entriesWithPassword, t('analyzed'))}
    ${stat(report.weakCount, t('weak'))}
    ${stat(report.reusedEntryCount, t('reused'))}
    ${stat(report.oldCount, t('old'))}
  </div>
  <small>${t('unknownAge')}: ${escape_html(report.unknownAgeCount)}</small>
  <div style="display:flex; gap:8px; flex-wrap:wrap">
    <button type="button" data-health-filter="all" aria-pressed="true">${t('allFindings')}</button>
    <button type="button" data-health-filter="weak" aria-pressed="false">${t('weak')}</button>
    <button type="button" data-health-filter="reused" aria-pressed="false">${t('reused')}</button>
    <button type="button" data-health-filter="old" aria-pressed="false">${t('old')}</button>
  </div>
  <div id="healthFindings" style="display:flex; flex-direction:column; gap:8px; max-height:48vh; overflow-y:auto"></div>
  <div style="display:flex; justify-content:flex-end"><button type="button" id="healthClose" class="secondary">${t('closeBtn')}</button></div>
</div>`,
  );
  const list = query_one('#healthFindings', dialog);
  // A long list shows its first findings at once and the next ones as it is scrolled near its
  // end: a vault of thousands of findings otherwise kept the dialog from showing for seconds.
  let shownFindings = [];
  let next = 0;
  const show_more = () => {
    if (next >= shownFindings.length || list.scrollTop + list.clientHeight <= list.scrollHeight - FINDINGS_AHEAD_PX) return;
    list.insertAdjacentHTML('beforeend', shownFindings.slice(next, next + FINDING_SLICE).map(finding_html).join(''));
    next += FINDING_SLICE;
  };
  const show_filter = (filter) => {
    for (const button of dialog.querySelectorAll('[data-health-filter]')) {
      button.setAttribute('aria-pressed', String(button.dataset.healthFilter === filter));
    }
    shownFindings = (report?.findings ?? []).filter(
      (finding) => filter === 'all' || finding.findingType === filter,
    );
    list.innerHTML = shownFindings.length
      ? shownFindings.slice(0, FIRST_FINDINGS).map(finding_html).join('')
      : `<p class="empty">${t('noFindings')}</p>`;
    next = FIRST_FINDINGS;
    // A list scrolled down under the previous filter may stand near its end already.
    show_more();
  };
  list.addEventListener('scroll', show_more);
  for (const button of dialog.querySelectorAll('[data-health-filter]')) {
    button.addEventListener('click', () => show_filter(button.dataset.healthFilter));
  }
  list.addEventListener('click', (event) => {
    const button = event.target.closest('[data-health-entry]');
    if (!button) return;
    const entryId = button.dataset.healthEntry;
    dialog.close();
    show_entry_editor(entryId);
  });
  query_one('#healthCloseX', dialog).addEventListener('click', () => dialog.close());
  query_one('#healthClose', dialog).addEventListener('click', () => dialog.close());
  dialog.addEventListener('close', () => {
    report = null;
    shownFindings = [];
    dialog.remove();
  });
  document.body.append(dialog);
  dialog.showModal();
  show_filter('all');
}

function about_line(label, value) {
  return `<div style="display:flex; justify-content:space-between; gap:12px"><span style="color:var(--fg-muted)">${label}:</span><b>${value}</b></div>`;
}

export function show_about_dialog() {
  if (page.buildInfo === null) return;
  const dialog = create_dialog(
    'modal',
    'max-width:420px; padding:24px',
    `<div style="display:flex; flex-direction:column; align-items:center; text-align:center; gap:12px">
  <div style="font-size:3rem; color:var(--primary)">◈</div>
  <h2>${escape_html(page.buildInfo.productName)}</h2>
  <p style="color:var(--fg-muted)">${t('subTitle')}</p>
  <hr style="width:100%">
  <div style="background:var(--bg-input); padding:12px; border-radius:8px; font-size:0.85rem; width:100%; display:flex; flex-direction:column; gap:6px">
    ${about_line(t('version'), escape_html(page.buildInfo.version))}
    ${about_line(t('distribution'), page.buildInfo.distributionMode === 'Portable' ? t('portable') : t('installed'))}
    ${about_line(t('architecture'), escape_html(page.buildInfo.architecture))}
    ${about_line(t('releaseDate'), RELEASE_DATE)}
  </div>
  <button type="button" id="openManualBtn" class="primary full">${t('instructionsBtn')}</button>
  <button type="button" id="infoClose" class="secondary">${t('closeBtn')}</button>
</div>`,
  );
  query_one('#openManualBtn', dialog).addEventListener('click', () => {
    dialog.close();
    dialog.remove();
    show_manual_dialog();
  });
  query_one('#infoClose', dialog).addEventListener('click', () => {
    dialog.close();
    dialog.remove();
  });
  dialog.addEventListener('close', () => dialog.remove());
  document.body.append(dialog);
  dialog.showModal();
}

function show_manual_dialog() {
  const dialog = create_dialog(
    'modal manual-modal',
    'max-width:650px; max-height:80vh; padding:24px',
    `<div style="display:flex; flex-direction:column; gap:16px; max-height:calc(80vh - 48px)">
  <header style="display:flex; justify-content:space-between; align-items:center; padding-bottom:10px; border-bottom:1px solid var(--border)">
    <h2>${t('instructionsBtn')}</h2><button type="button" id="manCloseX" style="border:none; background:transparent" aria-label="${t('closeBtn')}">×</button>
  </header>
  <div style="font-size:0.88rem; line-height:1.5; overflow-y:auto; display:flex; flex-direction:column; gap:10px">${manual_html(page.uiLanguage)}</div>
  <footer style="display:flex; justify-content:flex-end; padding-top:10px; border-top:1px solid var(--border)">
    <button type="button" id="manClose" class="primary">${t('closeBtn')}</button>
  </footer>
</div>`,
  );
  for (const id of ['#manCloseX', '#manClose']) {
    query_one(id, dialog).addEventListener('click', () => {
      dialog.close();
      dialog.remove();
    });
  }
  dialog.addEventListener('close', () => dialog.remove());
  document.body.append(dialog);
  dialog.showModal();
}
