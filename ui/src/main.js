/**
 * The page's start: looks up its elements, wires the components and handlers, then asks the back
 * end for the version, the settings warning, the session size and the detector line.
 */

import {call} from './bridge.js';
import {part} from './dom.js';
import {CopyHandler} from './handlers/copy_handler.js';
import {KeepValueHandler} from './handlers/keep_value_handler.js';
import {KeyboardHandler} from './handlers/keyboard_handler.js';
import {NewSessionHandler} from './handlers/new_session_handler.js';
import {PassageMarkHandler} from './handlers/passage_mark_handler.js';
import {RunHandler} from './handlers/run_handler.js';
import {TabHandler} from './handlers/tab_handler.js';
import {lookupElements, PAGE_IDS, TEMPLATE_IDS} from './lib/elements.js';
import {isApplePlatform, runHint} from './lib/platform.js';
import {inputMeta} from './lib/wording.js';
import {PageState} from './page_state.js';
import {SettingsSheet} from './settings/settings_sheet.js';
import {EntityTooltip} from './ui/entity_tooltip.js';
import {Footer} from './ui/footer.js';
import {OutputPanel} from './ui/output_panel.js';
import {ReportDrawer} from './ui/report_drawer.js';
import {ResultPresenter} from './ui/result_presenter.js';
import {StatusPill} from './ui/status_pill.js';
import {createTextInput} from './ui/text_input.js';
import {ThemeWatcher} from './ui/theme_watcher.js';
import {Toaster} from './ui/toaster.js';

/** How long the start-up settings warning stays. */
const WARNING_TOAST_MS = 6500;

/** Wires the page and starts it. */
function main() {
  // The field carries the id `input`, which the look-up below expects.
  const input = createTextInput(part(document, '.input-panel'));
  const el = lookupElements(document, PAGE_IDS);
  const templates = lookupElements(document, TEMPLATE_IDS);
  const apple = isApplePlatform(navigator.platform, navigator.userAgent);
  el['run-shortcut'].textContent = runHint(apple);

  const state = new PageState();
  const toaster = new Toaster(document.body);
  const statusPill = new StatusPill(el.status, el['status-label']);
  const drawer = new ReportDrawer(el.drawer, el.report, el['report-toggle']);
  const footer = new Footer(
      {session: el['session-info'], backend: el['backend-info'], version: el['version-info']});
  const outputPanel = new OutputPanel({
    output: el.output,
    meta: el['output-meta'],
    copy: el.copy,
    legend: el.legend,
    alerts: el.alerts
  });
  const tooltip = new EntityTooltip(
      templates['entity-tooltip-template'], (id) => state.entities.get(id),
      (entity) => keepValueHandler.keep(entity));
  const presenter = new ResultPresenter({state, outputPanel, tooltip, drawer, statusPill, toaster});

  const tabHandler = new TabHandler({
    state,
    tabs: {anonymize: el['tab-anonymize'], restore: el['tab-restore']},
    runLabel: part(el.run, '.run-label'),
    input,
    outputPanel,
    tooltip,
    statusPill,
  });
  const runHandler = new RunHandler({
    state,
    input,
    button: /** @type {HTMLButtonElement} */ (el.run),
    presenter,
    tooltip,
    statusPill,
    toaster,
    footer,
  });
  const keepValueHandler = new KeepValueHandler({state, runHandler, toaster, outputPanel});
  const markHandler = new PassageMarkHandler({state, input, presenter, toaster, footer});
  const copyHandler = new CopyHandler({state, button: el.copy, toaster});
  const newSessionHandler = new NewSessionHandler(
      {state, button: el['new-session'], tabHandler, drawer, footer, toaster});
  const settingsSheet = new SettingsSheet(
      templates['settings-template'], el['open-settings'], toaster, () => footer.refresh());

  new ThemeWatcher(document.documentElement).start();
  tabHandler.switchTo('anonymize');
  el['input-meta'].textContent = inputMeta(input.textLength);
  input.addEventListener('input', () => {
    el['input-meta'].textContent = inputMeta(input.textLength);
  });
  tabHandler.attach();
  runHandler.attach();
  copyHandler.attach();
  newSessionHandler.attach();
  settingsSheet.attach();
  tooltip.attach(el.output, part(document, '.output-panel'));
  new KeyboardHandler(apple, {
    'run': () => runHandler.run(),
    'new-session': () => el['new-session'].click(),
    'copy': () => copyHandler.copy(),
    'mark': () => markHandler.mark(),
    'close-tooltip': () => tooltip.close(),
  }).attach(document);

  startUp(footer, toaster);
}

/**
 * The start-up calls: version and settings warning together, then the footer.
 * @param {Footer} footer
 * @param {Toaster} toaster
 * @returns {Promise<void>}
 */
async function startUp(footer, toaster) {
  try {
    const [info, settings] = await Promise.all([call('app_info'), call('get_settings')]);
    footer.setVersion(info.app_version);
    if (settings.warning !== null) toaster.show(settings.warning, WARNING_TOAST_MS);
  } catch {
    // The version stays empty; the page works without it.
  }
  await footer.refresh();
}

main();
