import {call} from '../bridge.js';
import {highlightedEntities} from '../lib/segments.js';

/** @typedef {import('../ui/output_panel.js').Entity} Entity */

/**
 * "Ne pas masquer": the substitution is refused for the rest of the session and the text is
 * anonymised again without it. The new result replaces the highlight that had the keyboard
 * focus: the focus goes on to the highlight that came next in reading order, or to the output
 * panel when there is none.
 */
export class KeepValueHandler {
  /**
   * @param {{state: import('../page_state.js').PageState,
   *     runHandler: import('./run_handler.js').RunHandler,
   *     toaster: import('../ui/toaster.js').Toaster,
   *     outputPanel: import('../ui/output_panel.js').OutputPanel}} parts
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
    const place = this.readingPlace(entity);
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
    this.restoreFocus(place);
  }

  /**
   * Counted over the result's entities rather than the highlights in the page: far from sight, a
   * long result's highlights may not be there yet.
   * @param {Entity} entity
   * @returns {number} how many highlights come before the entity's and stay highlighted once
   *     its value is kept (all those that show another substitute)
   */
  readingPlace(entity) {
    let place = 0;
    for (const other of this.highlighted()) {
      if (other.id === entity.id) break;
      if (other.substitute !== entity.substitute) place += 1;
    }
    return place;
  }

  /**
   * Gives the focus back to the output when the run left it nowhere, as it does when the focused
   * highlight went with the old result.
   * @param {number} place the reading place of the kept highlight
   */
  restoreFocus(place) {
    const {outputPanel} = this.parts;
    if (document.activeElement !== null && document.activeElement !== document.body) return;
    const next = this.highlighted()[place];
    ((next && outputPanel.highlightOf(next.id)) ?? outputPanel.output).focus();
  }

  /** @returns {Entity[]} the entities of the result on screen that are highlighted */
  highlighted() {
    return highlightedEntities(this.parts.state.entities.entities);
  }
}
