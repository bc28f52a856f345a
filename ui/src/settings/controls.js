/**
 * The settings sheet's controls. Each writes its member of the edited copy as soon as it
 * changes; the back end judges the values when the copy is saved.
 */

import {element} from '../dom.js';
import {parseNumberField} from '../lib/number_field.js';
import {getPath, linesToList, setPath, sortedByCodeUnits, termsFromLines} from '../lib/settings_values.js';

import {MODE_CHOICES} from './fields.js';

/** @typedef {import('./fields.js').Field} Field */
/** @typedef {import('./fields.js').NumberField} NumberField */
/** @typedef {Record<string, any>} Settings */

/**
 * @param {Field} field
 * @returns {string} the control's element id
 */
function controlId(field) {
  return `setting-${field.path.join('-')}`;
}

/**
 * Lays a control out with its label above and its hint below.
 * @param {Field} field
 * @param {HTMLElement} control
 * @returns {{box: HTMLElement, hint: HTMLElement}} the field's box and its hint line
 */
export function fieldBox(field, control) {
  const id = controlId(field);
  control.id = id;
  control.dataset.field = field.path.join('.');
  const hint =
      element('p', {className: 'hint', text: field.hint ?? '', attributes: {id: `${id}-hint`}});
  control.setAttribute('aria-describedby', hint.id);
  const box = element('div', {className: 'field'});
  box.append(element('label', {text: field.label, attributes: {for: id}}), control, hint);
  return {box, hint};
}

/**
 * @param {Field} field
 * @param {Settings} copy
 * @returns {HTMLElement} a tick box with its label
 */
export function checkbox(field, copy) {
  const input =
      /** @type {HTMLInputElement} */ (element('input', {attributes: {type: 'checkbox'}}));
  input.id = controlId(field);
  input.dataset.field = field.path.join('.');
  input.checked = Boolean(getPath(copy, field.path));
  input.addEventListener('change', () => setPath(copy, field.path, input.checked));
  const label = element('label', {className: 'tick'});
  label.append(input, element('span', {text: field.label}));
  return label;
}

/**
 * A number field. Text that is no number leaves the last stored value; bounds and step only
 * guide the arrows.
 * @param {NumberField} field
 * @param {Settings} copy
 * @returns {HTMLInputElement}
 */
export function numberInput(field, copy) {
  const input = /** @type {HTMLInputElement} */ (element('input', {
    attributes: {
      type: 'number',
      min: String(field.min),
      max: String(field.max),
      step: String(field.step),
    },
  }));
  input.value = String(getPath(copy, field.path));
  input.addEventListener('input', () => {
    const value = parseNumberField(input.value, field.whole);
    if (value !== null) setPath(copy, field.path, value);
  });
  return input;
}

/**
 * @param {Field} field
 * @param {Settings} copy
 * @returns {HTMLInputElement} a one-line text field storing its trimmed text
 */
export function textInput(field, copy) {
  const input = /** @type {HTMLInputElement} */ (
      element('input', {attributes: {type: 'text', spellcheck: 'false', autocomplete: 'off'}}));
  input.value = getPath(copy, field.path);
  input.addEventListener('input', () => setPath(copy, field.path, input.value.trim()));
  return input;
}

/**
 * @param {Field} field
 * @param {Settings} copy
 * @returns {HTMLSelectElement} the detection mode's choice list
 */
export function modeSelect(field, copy) {
  const select = /** @type {HTMLSelectElement} */ (element('select'));
  for (const choice of MODE_CHOICES) {
    select.append(new Option(choice.label, choice.value));
  }
  select.value = getPath(copy, field.path);
  select.addEventListener('change', () => setPath(copy, field.path, select.value));
  return select;
}

/**
 * The allow-list's exact values, one a line, shown sorted.
 * @param {Field} field
 * @param {Settings} copy
 * @returns {HTMLTextAreaElement}
 */
export function valuesArea(field, copy) {
  const area = lineArea(sortedByCodeUnits(getPath(copy, field.path)));
  area.addEventListener('input', () => setPath(copy, field.path, linesToList(area.value)));
  return area;
}

/**
 * The dictionary, one term a line. Untouched, the terms keep their own type and aliases;
 * once edited every line becomes a plain term.
 * @param {Field} field
 * @param {Settings} copy
 * @returns {HTMLTextAreaElement}
 */
export function termsArea(field, copy) {
  /** @type {Array<{value: string}>} */
  const terms = getPath(copy, field.path);
  const area = lineArea(terms.map((term) => term.value));
  area.addEventListener(
      'input', () => setPath(copy, field.path, termsFromLines(linesToList(area.value))));
  return area;
}

/**
 * @param {ReadonlyArray<string>} lines
 * @returns {HTMLTextAreaElement} a multi-line field showing one entry a line
 */
function lineArea(lines) {
  const area = /** @type {HTMLTextAreaElement} */ (
      element('textarea', {attributes: {rows: '4', spellcheck: 'false', autocomplete: 'off'}}));
  area.value = lines.join('\n');
  return area;
}
