import {EntityIndex} from '../lib/entity_index.js';
import {TAB_TEXTS} from '../tab_texts.js';

/** @typedef {import('../page_state.js').Mode} Mode */

/**
 * Switches between the anonymise and restore tabs. The output side returns to the tab's empty
 * state; the input, the report and the exclusions stay.
 */
export class TabHandler {
  /**
   * @param {{state: import('../page_state.js').PageState,
   *     tabs: Record<Mode, HTMLElement>, runLabel: HTMLElement,
   *     input: import('../ui/text_input.js').TextField,
   *     outputPanel: import('../ui/output_panel.js').OutputPanel,
   *     tooltip: import('../ui/entity_tooltip.js').EntityTooltip,
   *     statusPill: import('../ui/status_pill.js').StatusPill}} parts
   */
  constructor(parts) {
    this.parts = parts;
  }

  /** Switches on a click of either tab. */
  attach() {
    for (const [mode, tab] of Object.entries(this.parts.tabs)) {
      tab.addEventListener('click', () => this.switchTo(/** @type {Mode} */ (mode)));
    }
  }

  /** @param {Mode} mode the tab to show, also the current one */
  switchTo(mode) {
    const {state, tabs, runLabel, input, outputPanel, tooltip, statusPill} = this.parts;
    const texts = TAB_TEXTS[mode];
    state.mode = mode;
    state.output = '';
    state.entities = new EntityIndex();
    for (const [tabMode, tab] of Object.entries(tabs)) {
      tab.setAttribute('aria-selected', String(tabMode === mode));
    }
    runLabel.textContent = texts.run;
    input.placeholder = texts.placeholder;
    tooltip.close();
    outputPanel.showEmpty({title: texts.emptyTitle, text: texts.emptyText});
    statusPill.set('idle');
  }
}
