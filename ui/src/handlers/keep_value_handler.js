import {call} from '../bridge.js';

/** @typedef {import('../ui/output_panel.js').Entity} Entity */

/**
 * "Ne pas masquer": the substitution is refused for the rest of the session and the text is
 * anonymised again without it.
 */
export class KeepValueHandler {
  /**
   * @param {{state: import('../page_state.js').PageState,
   *     runHandler: import('./run_handler.js').RunHandler,
   *     toaster: import('../ui/toaster.js').Toaster}} parts
   */
  constructor(parts) {
    this.parts = parts;
  }

  /**
   * @param {Entity} entity the highlight's entity; its tooltip is already closed
   * @returns {Promise<void>}
   */
  async keep(entity) {
    const {state, runHandler, toaster} = this.parts;
    toaster.show('Valeur exclue pour cette session. Anonymisation relancée.');
    /** @type {string|null} */
    let value;
    try {
      value = await call('reveal_entity', {id: entity.id});
    } catch {
      return;
    }
    if (value === null) return;
    // Kept even if the back end refuses it: later runs still send it.
    state.exclusions.push(value);
    try {
      await call('exclude_value', {value});
    } catch {
      return;
    }
    await runHandler.run();
  }
}
