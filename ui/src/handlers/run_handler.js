import {call} from '../bridge.js';

/** @typedef {import('../ui/text_input.js').TextField} TextField */

/**
 * The main action: anonymise the input, or restore it in the restore tab. One run at a time;
 * the button and the shortcut do nothing while one is in progress.
 */
export class RunHandler {
  /**
   * @param {{state: import('../page_state.js').PageState, input: TextField,
   *     button: HTMLButtonElement, presenter: import('../ui/result_presenter.js').ResultPresenter,
   *     tooltip: import('../ui/entity_tooltip.js').EntityTooltip,
   *     statusPill: import('../ui/status_pill.js').StatusPill,
   *     toaster: import('../ui/toaster.js').Toaster,
   *     footer: import('../ui/footer.js').Footer}} parts
   */
  constructor(parts) {
    this.parts = parts;
  }

  /** Runs on a click of the run button. */
  attach() {
    this.parts.button.addEventListener('click', () => this.run());
  }

  /** @returns {Promise<void>} settles when the result is on screen */
  async run() {
    const {state, input, button, presenter, tooltip, statusPill, toaster, footer} = this.parts;
    if (state.running) return;
    const text = input.value;
    if (text.trim() === '') {
      toaster.show('Rien à traiter : la zone d’entrée est vide.');
      return;
    }
    state.running = true;
    button.disabled = true;
    statusPill.set('running');
    tooltip.close();
    try {
      if (state.mode === 'anonymize') {
        const request = {text, exclusions: [...state.exclusions], manual_entities: []};
        presenter.showAnonymization(await call('anonymize', {request}));
        footer.refreshSession();
      } else {
        presenter.showRestoration(await call('restore', {text}));
      }
    } catch (reason) {
      presenter.showFailure(reason);
    } finally {
      state.running = false;
      button.disabled = false;
    }
  }
}
