import {errorText} from '../bridge.js';
import {EntityIndex} from '../lib/entity_index.js';

/** @typedef {import('../page_state.js').PageState} PageState */
/** @typedef {import('./output_panel.js').Entity} Entity */
/** @typedef {import('./output_panel.js').Alert} Alert */

/**
 * Puts a result of the back end on screen: the output panel, the report, the status and the
 * page state that copy and the tooltip read.
 */
export class ResultPresenter {
  /**
   * @param {{state: PageState, outputPanel: import('./output_panel.js').OutputPanel,
   *     tooltip: import('./entity_tooltip.js').EntityTooltip,
   *     drawer: import('./report_drawer.js').ReportDrawer,
   *     statusPill: import('./status_pill.js').StatusPill,
   *     toaster: import('./toaster.js').Toaster}} parts
   */
  constructor(parts) {
    this.state = parts.state;
    this.outputPanel = parts.outputPanel;
    this.tooltip = parts.tooltip;
    this.drawer = parts.drawer;
    this.statusPill = parts.statusPill;
    this.toaster = parts.toaster;
  }

  /**
   * @param {{status: 'complete'|'partial'|'failed', text: string, entities: Entity[],
   *     alerts: Alert[], stats: {duration_ms: number}, report: string}} result the answer of
   *     `anonymize`
   */
  showAnonymization(result) {
    this.tooltip.close();
    this.state.output = result.text;
    this.state.entities = new EntityIndex(result.entities);
    this.outputPanel.showAnonymization(result);
    this.drawer.setReport(result.report);
    this.statusPill.set(result.status);
  }

  /**
   * Shows a restored text; the report of the last anonymisation stays.
   * @param {{text: string, restored: number}} result the answer of `restore`
   */
  showRestoration(result) {
    this.tooltip.close();
    this.state.output = result.text;
    this.state.entities = new EntityIndex();
    this.outputPanel.showRestoration(result);
    if (result.restored > 0) {
      this.statusPill.set('complete');
    } else {
      this.statusPill.set('partial');
      this.toaster.show('Aucun substitut de cette session n\'a été reconnu dans ce texte.', 4200);
    }
  }

  /**
   * A failed run or mark: the output panel keeps what it showed.
   * @param {unknown} reason the command's rejection
   */
  showFailure(reason) {
    this.statusPill.set('failed');
    this.toaster.show(`Échec : ${errorText(reason)}`, 5200);
  }
}
