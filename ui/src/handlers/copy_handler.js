import {call, errorText} from '../bridge.js';
import {copiedText} from '../lib/wording.js';

/** Copies the result on screen through the back end, which clears the clipboard later. */
export class CopyHandler {
  /**
   * @param {{state: import('../page_state.js').PageState, button: HTMLElement,
   *     toaster: import('../ui/toaster.js').Toaster}} parts
   */
  constructor(parts) {
    this.parts = parts;
  }

  /** Copies on a click of "Copier". */
  attach() {
    this.parts.button.addEventListener('click', () => this.copy());
  }

  /** @returns {Promise<void>} */
  async copy() {
    const {state, toaster} = this.parts;
    if (state.output === '') return;
    try {
      toaster.show(copiedText(await call('copy_output', {text: state.output})));
    } catch (reason) {
      toaster.show(`Copie impossible : ${errorText(reason)}`, 4200);
    }
  }
}
