import {call} from '../bridge.js';

/**
 * Starts a new session with no confirmation: the back end forgets its mapping, the page its
 * exclusions, report and output. The input text stays.
 */
export class NewSessionHandler {
  /**
   * @param {{state: import('../page_state.js').PageState, button: HTMLElement,
   *     tabHandler: import('./tab_handler.js').TabHandler,
   *     drawer: import('../ui/report_drawer.js').ReportDrawer,
   *     footer: import('../ui/footer.js').Footer,
   *     toaster: import('../ui/toaster.js').Toaster}} parts
   */
  constructor(parts) {
    this.parts = parts;
  }

  /** Starts a session on a click of "Nouvelle session". */
  attach() {
    this.parts.button.addEventListener('click', () => this.start());
  }

  /** @returns {Promise<void>} */
  async start() {
    const {state, tabHandler, drawer, footer, toaster} = this.parts;
    try {
      await call('new_session');
    } catch {
      return;
    }
    state.exclusions = [];
    tabHandler.switchTo(state.mode);
    drawer.setReport('');
    footer.refreshSession();
    toaster.show('Session repartie de zéro. Le mapping précédent est effacé.');
  }
}
