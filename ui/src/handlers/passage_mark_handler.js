import {call} from '../bridge.js';

/** @typedef {import('../ui/text_input.js').TextField} TextField */

/**
 * Marks the selected passage as sensitive for one anonymisation. The mark is not remembered:
 * the next run sends no manual entity.
 */
export class PassageMarkHandler {
  /**
   * @param {{state: import('../page_state.js').PageState, input: TextField,
   *     presenter: import('../ui/result_presenter.js').ResultPresenter,
   *     toaster: import('../ui/toaster.js').Toaster,
   *     footer: import('../ui/footer.js').Footer}} parts
   */
  constructor(parts) {
    this.parts = parts;
  }

  /** @returns {Promise<void>} settles when the result is on screen */
  async mark() {
    const {state, input, presenter, toaster, footer} = this.parts;
    const passage = this.selection().trim();
    if (passage === '' || state.mode === 'restore') return;
    const text = input.value;
    if (!text.includes(passage)) {
      toaster.show('Ce passage n\'apparaît pas tel quel dans le texte d\'entrée.', 4200);
      return;
    }
    const request = {
      text,
      exclusions: [...state.exclusions],
      manual_entities: [{value: passage, type: 'PROJECT'}],
    };
    try {
      presenter.showAnonymization(await call('anonymize', {request}));
    } catch (reason) {
      presenter.showFailure(reason);
      return;
    }
    footer.refreshSession();
    toaster.show('Passage marqué comme sensible.');
  }

  /**
   * @returns {string} the page's selected text; in the input, the selected range of its value,
   *     line breaks as the value has them
   */
  selection() {
    const {input} = this.parts;
    if (input.contains(document.activeElement)) {
      return input.value.slice(input.selectionStart ?? 0, input.selectionEnd ?? 0);
    }
    return document.getSelection()?.toString() ?? '';
  }
}
