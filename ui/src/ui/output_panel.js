import {element} from '../dom.js';
import {familyOf, legendEntries} from '../lib/families.js';
import {segmentOutput} from '../lib/segments.js';
import {anonymizeMeta, restoreMeta} from '../lib/wording.js';

/**
 * @typedef {{id: string, type: string, start: number, end: number, substitute: string,
 *     detector: string, confidence: number|null}} Entity
 * @typedef {{code: string, message: string}} Alert
 * @typedef {{title: string, text: string}} EmptyState
 */

/** The output panel: its body, meta line, copy button, legend and alert list. */
export class OutputPanel {
  /**
   * @param {{output: HTMLElement, meta: HTMLElement, copy: HTMLElement, legend: HTMLElement,
   *     alerts: HTMLElement}} parts
   */
  constructor(parts) {
    this.output = parts.output;
    this.meta = parts.meta;
    this.copy = /** @type {HTMLButtonElement} */ (parts.copy);
    this.legend = parts.legend;
    this.alerts = parts.alerts;
  }

  /**
   * Shows a tab's empty state: no text, no meta line, legend and alerts hidden, copy disabled.
   * @param {EmptyState} empty
   */
  showEmpty(empty) {
    const box = element('div', {className: 'empty-state'});
    box.append(
        element('p', {className: 'empty-title', text: empty.title}),
        element('p', {className: 'empty-text', text: empty.text}));
    this.output.replaceChildren(box);
    this.meta.textContent = '';
    this.copy.disabled = true;
    this.showLegend([]);
    this.showAlerts([]);
  }

  /**
   * Shows an anonymised text with its highlights, rebuilt in one step so every highlight's
   * fade-in starts again from the first.
   * @param {{text: string, entities: Entity[], alerts: Alert[], stats: {duration_ms: number}}}
   *     result
   */
  showAnonymization(result) {
    const fragment = document.createDocumentFragment();
    for (const piece of segmentOutput(result.text, result.entities)) {
      fragment.append(
          'entity' in piece ? highlight(piece.text, piece.entity, piece.index) : piece.text);
    }
    this.output.replaceChildren(fragment);
    this.meta.textContent = anonymizeMeta(result.entities.length, result.stats.duration_ms);
    this.copy.disabled = result.text === '';
    this.showLegend(result.entities);
    this.showAlerts(result.alerts);
  }

  /**
   * Shows a restored text as plain text.
   * @param {{text: string, restored: number}} result
   */
  showRestoration(result) {
    this.output.replaceChildren(result.text);
    this.meta.textContent = restoreMeta(result.restored);
    this.copy.disabled = result.text === '';
    this.showLegend([]);
    this.showAlerts([]);
  }

  /** @param {ReadonlyArray<{type: string}>} entities */
  showLegend(entities) {
    const entries = legendEntries(entities).map(({family, label, count}) => {
      const entry = element('span', {
        className: 'legend-entry',
        attributes: {'data-family': family, 'data-count': String(count)}
      });
      entry.append(
          element('span', {className: 'legend-swatch', attributes: {'aria-hidden': 'true'}}),
          element('span', {className: 'legend-label', text: label}),
          element('span', {className: 'legend-count', text: String(count)}));
      return entry;
    });
    this.legend.replaceChildren(...entries);
    this.legend.hidden = entries.length === 0;
  }

  /** @param {ReadonlyArray<Alert>} alerts */
  showAlerts(alerts) {
    const items = alerts.map((alert) => {
      const item = element('li', {className: 'alert', attributes: {'data-code': alert.code}});
      item.append(
          element('code', {className: 'alert-code', text: alert.code}),
          element('span', {className: 'alert-message', text: alert.message}));
      return item;
    });
    this.alerts.replaceChildren(...items);
    this.alerts.hidden = items.length === 0;
  }
}

/**
 * @param {string} text the substitute as it stands in the output
 * @param {Entity} entity
 * @param {number} index animation position, capped
 * @returns {HTMLElement} a focusable, collapsed highlight button
 */
function highlight(text, entity, index) {
  const mark = element('mark', {
    className: 'highlight',
    text,
    attributes: {
      'data-family': familyOf(entity.type),
      'data-entity-id': entity.id,
      'data-index': String(index),
      'role': 'button',
      'tabindex': '0',
      'aria-expanded': 'false',
    },
  });
  mark.style.setProperty('--index', String(index));
  return mark;
}
