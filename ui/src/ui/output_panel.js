import {element} from '../dom.js';
import {familyOf, legendEntries} from '../lib/families.js';
import {blockSize, cutBlocks, estimatedRows} from '../lib/output_blocks.js';
import {segmentOutput} from '../lib/segments.js';

import {BlockFiller} from './block_filler.js';
import {anonymizeMeta, restoreMeta} from '../lib/wording.js';

/**
 * @typedef {{id: string, type: string, start: number, end: number, substitute: string,
 *     detector: string, confidence: number|null}} Entity
 * @typedef {{code: string, message: string}} Alert
 * @typedef {{title: string, text: string}} EmptyState
 * @typedef {import('../lib/segments.js').PlainPiece} PlainPiece
 * @typedef {import('../lib/segments.js').HighlightPiece} HighlightPiece
 * @typedef {import('../lib/output_blocks.js').Block} Block
 */

/**
 * Up to this many highlights, a result is built whole before it is shown. Beyond, the blocks out
 * of sight are shown as plain text first and get their highlights during the next frames: each
 * highlight costs the webview some style work even where nothing is painted.
 */
export const HIGHLIGHTS_AT_ONCE = 10000;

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
    /** @type {string|undefined} the font whose character width is known */
    this.measuredFont = undefined;
    /** @type {number|undefined} */
    this.charWidth = undefined;
    /** @type {BlockFiller<Block>} */
    this.filler = new BlockFiller(this.output, fillPlainBlock);
  }

  /**
   * Shows a tab's empty state: no text, no meta line, legend and alerts hidden, copy disabled.
   * @param {EmptyState} empty
   */
  showEmpty(empty) {
    this.filler.cancel();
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
   * Shows an anonymised text with its highlights, rebuilt in one step so the fade-in starts again
   * from the first highlight.
   * @param {{text: string, entities: Entity[], alerts: Alert[], stats: {duration_ms: number}}}
   *     result
   */
  showAnonymization(result) {
    this.fill(result.text, segmentOutput(result.text, result.entities));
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
    this.fill(result.text, result.text === '' ? [] : [{text: result.text}]);
    this.meta.textContent = restoreMeta(result.restored);
    this.copy.disabled = result.text === '';
    this.showLegend([]);
    this.showAlerts([]);
  }

  /**
   * Replaces the panel's text in one step, cut into blocks that the webview lays out only near
   * the visible part. Only the highlights of the blocks on and around the screen fade in: the
   * others are out of sight until long after the fade would have ended, and an animation on
   * each of them costs a style update per frame. A result with more highlights than
   * `HIGHLIGHTS_AT_ONCE` gets them at once in those blocks only, and elsewhere shortly after.
   * @param {string} text the whole text
   * @param {ReadonlyArray<PlainPiece|HighlightPiece>} pieces its segmentation, no piece empty
   */
  fill(text, pieces) {
    this.filler.cancel();
    const blocks = cutBlocks(pieces, blockSize(text.length));
    const {rowHeight, unitsPerRow} = this.rowMetrics();
    const rows = blocks.map((block) => estimatedRows(text, block.start, block.end, unitsPerRow));
    const seen = visibleBlocks(rows.map((count) => count * rowHeight), this.output);
    const highlights = pieces.reduce((count, piece) => count + ('entity' in piece ? 1 : 0), 0);
    /** @type {Array<[HTMLElement, Block]>} */
    const later = [];
    let laterBelowSight = -1;
    const fragment = document.createDocumentFragment();
    blocks.forEach((block, i) => {
      const box = document.createElement('div');
      box.className = 'output-block';
      box.style.setProperty('--rows', String(rows[i]));
      const inSight = i >= seen.first && i <= seen.last;
      if (inSight || highlights <= HIGHLIGHTS_AT_ONCE) {
        for (const piece of block.pieces) {
          box.append('entity' in piece ? highlight(piece, inSight) : piece.text);
        }
      } else {
        if (i > seen.last && laterBelowSight < 0) laterBelowSight = later.length;
        box.append(text.slice(block.start, block.end));
        later.push([box, block]);
      }
      fragment.append(box);
    });
    this.output.replaceChildren(fragment);
    // What follows the visible part is the likeliest to be read next.
    if (later.length > 0) this.filler.start(later, Math.max(laterBelowSight, 0));
  }

  /**
   * @param {string} id an entity's id
   * @returns {HTMLElement|null} its highlight, its block given its highlights first if they are
   *     still to come
   */
  highlightOf(id) {
    this.filler.fillFirst(
        (block) => block.pieces.some((piece) => 'entity' in piece && piece.entity.id === id));
    return this.output.querySelector(`mark[data-entity-id="${CSS.escape(id)}"]`);
  }

  /**
   * @returns {{rowHeight: number, unitsPerRow: number}} the output's line height in pixels and
   *     how many characters of its monospace font fit on one line
   */
  rowMetrics() {
    const style = getComputedStyle(this.output);
    const font = `${style.fontSize} ${style.fontFamily}`;
    if (this.measuredFont !== font) {
      const context = /** @type {CanvasRenderingContext2D} */ (
          document.createElement('canvas').getContext('2d'));
      context.font = font;
      this.measuredFont = font;
      this.charWidth = context.measureText('0'.repeat(64)).width / 64 || 8;
    }
    const width = this.output.clientWidth - parseFloat(style.paddingLeft) -
        parseFloat(style.paddingRight);
    return {
      rowHeight: parseFloat(style.lineHeight) || 20,
      unitsPerRow: Math.max(1, Math.floor(width / (this.charWidth ?? 8))),
    };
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
 * @param {ReadonlyArray<number>} heights estimated height of each block, in pixels
 * @param {HTMLElement} output the scrolling panel, showing the previous result
 * @returns {{first: number, last: number}} the blocks within a screen of what will be visible:
 *     the panel keeps its scroll position when the new text is long enough
 */
function visibleBlocks(heights, output) {
  const total = heights.reduce((sum, height) => sum + height, 0);
  const view = output.clientHeight;
  const top = Math.max(0, Math.min(output.scrollTop, total - view));
  let first = heights.length;
  let last = -1;
  let y = 0;
  heights.forEach((height, i) => {
    if (y + height > top - view && y < top + 2 * view) {
      first = Math.min(first, i);
      last = i;
    }
    y += height;
  });
  return {first, last};
}

/**
 * Puts the highlights into a block shown as plain text. Its text node is kept and shortened to
 * the first piece, the others follow it: the webview takes several times longer to update the
 * page after a node is removed than after nodes are added.
 * @param {HTMLElement} box a block holding one text node, the block's whole text
 * @param {Block} block
 */
function fillPlainBlock(box, block) {
  const plain = /** @type {Text} */ (box.firstChild);
  const [first, ...rest] = block.pieces;
  if ('entity' in first) {
    plain.data = '';
    rest.unshift(first);
  } else {
    plain.data = first.text;
  }
  box.append(...rest.map((piece) => ('entity' in piece ? highlight(piece, false) : piece.text)));
}

/**
 * @param {HighlightPiece} piece a highlight of the output
 * @param {boolean} fade whether it fades in
 * @returns {HTMLElement} a focusable, collapsed highlight button
 */
function highlight(piece, fade) {
  const mark = document.createElement('mark');
  mark.className = 'highlight';
  mark.textContent = piece.text;
  mark.setAttribute('data-family', familyOf(piece.entity.type));
  mark.setAttribute('data-entity-id', piece.entity.id);
  mark.setAttribute('data-index', String(piece.index));
  mark.setAttribute('role', 'button');
  mark.setAttribute('tabindex', '0');
  mark.setAttribute('aria-expanded', 'false');
  if (fade) {
    mark.setAttribute('data-fade', '');
    mark.style.setProperty('--index', String(piece.index));
  }
  return mark;
}
