/** @typedef {'anonymize'|'restore'} Mode */
/** @typedef {import('./ui/output_panel.js').Entity} Entity */

import {EntityIndex} from './lib/entity_index.js';

/** What the page holds between events; nothing of it is stored anywhere. */
export class PageState {
  constructor() {
    /** @type {Mode} the active tab */
    this.mode = 'anonymize';
    /** @type {EntityIndex} entities of the anonymisation on screen, by id */
    this.entities = new EntityIndex();
    /** @type {string} the result on screen; what copy copies */
    this.output = '';
    /** @type {string[]} values the user chose not to mask, sent with every run */
    this.exclusions = [];
    /** a run started by the run action is in progress */
    this.running = false;
  }
}
