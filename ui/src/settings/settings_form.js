import {element} from '../dom.js';

import {checkbox, fieldBox, modeSelect, numberInput, termsArea, textInput, valuesArea} from './controls.js';
import {LOCATION_NOTE, LOCATION_TITLE, SECTIONS} from './fields.js';
import {ModelList} from './model_list.js';

/** @typedef {import('./fields.js').Field} Field */
/** @typedef {Record<string, any>} Settings */

/**
 * Builds the sheet's six sections, every control showing the copy's current value.
 * @param {Settings} copy the edited settings, written in place by the controls
 * @param {string} path where the settings file lives
 * @returns {{sections: HTMLElement[], modelList: ModelList}} the sections in order and the
 *     model list still to start
 */
export function buildSettingsForm(copy, path) {
  /** @type {ModelList|null} */
  let modelList = null;
  const sections = SECTIONS.map((section) => {
    const ticks = element('div', {className: 'ticks'});
    const grid = element('div', {className: 'field-grid'});
    for (const field of section.fields) {
      if (field.control === 'checkbox') {
        ticks.append(checkbox(field, copy));
        continue;
      }
      if (field.control === 'model') {
        const select = /** @type {HTMLSelectElement} */ (element('select'));
        const {box, hint} = fieldBox(field, select);
        modelList = new ModelList(select, hint, copy);
        grid.append(box);
        continue;
      }
      grid.append(fieldBox(field, plainControl(field, copy)).box);
    }
    return sectionBox(section.title, [ticks, grid].filter((part) => part.hasChildNodes()));
  });

  sections.push(sectionBox(LOCATION_TITLE, [
    element('p', {className: 'location-path', text: path}),
    element('p', {className: 'hint', text: LOCATION_NOTE}),
  ]));
  return {sections, modelList: /** @type {ModelList} */ (/** @type {unknown} */ (modelList))};
}

/**
 * @param {Field} field any field but a tick box or the model list
 * @param {Settings} copy
 * @returns {HTMLElement} its control
 */
function plainControl(field, copy) {
  switch (field.control) {
    case 'number':
      return numberInput(field, copy);
    case 'mode':
      return modeSelect(field, copy);
    case 'terms':
      return termsArea(field, copy);
    case 'values':
      return valuesArea(field, copy);
    default:
      return textInput(field, copy);
  }
}

/**
 * @param {string} title
 * @param {HTMLElement[]} content
 * @returns {HTMLElement} a section with its small upper-case title
 */
function sectionBox(title, content) {
  const section = element('section', {className: 'sheet-section'});
  section.append(element('h3', {text: title}), ...content);
  return section;
}
