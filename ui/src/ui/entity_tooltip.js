import {cloneTemplate, isActivationKey, isTabKey, part} from '../dom.js';
import {detectorName, kindName} from '../lib/names.js';
import {placeTooltip} from '../lib/placement.js';
import {confidenceText} from '../lib/wording.js';

import {OriginReveal} from './origin_reveal.js';

/** @typedef {import('./output_panel.js').Entity} Entity */

/**
 * The card that tells what a highlight replaced: kind, substitute, detector, confidence, and on
 * request the original value. At most one is open; it lives at the end of the body, fixed in the
 * window, so clicks inside it are not clicks in the output panel.
 */
export class EntityTooltip {
  /**
   * @param {HTMLElement} template the tooltip's <template>
   * @param {(id: string) => Entity|undefined} findEntity entity of the result on screen
   * @param {(entity: Entity) => void} onKeepValue "Ne pas masquer" on that entity
   */
  constructor(template, findEntity, onKeepValue) {
    this.template = template;
    this.findEntity = findEntity;
    this.onKeepValue = onKeepValue;
    /** @type {{card: HTMLElement, mark: HTMLElement}|null} */
    this.open = null;
    /** whether the focus moves by the Tab key being held down */
    this.tabbing = false;
  }

  /**
   * Opens on a click or Enter/Space on a highlight; closes on a click elsewhere in the output
   * panel, a scroll of its text or a resize of the window.
   * @param {HTMLElement} output the output panel's text
   * @param {HTMLElement} panel the whole output panel
   */
  attach(output, panel) {
    panel.addEventListener('click', (event) => {
      const mark = highlightAt(event.target);
      if (mark)
        this.show(mark, false);
      else
        this.close();
    });
    output.addEventListener('keydown', (event) => {
      const mark = highlightAt(event.target);
      if (mark && isActivationKey(event)) {
        event.preventDefault();
        this.show(mark, true);
      }
    });
    output.addEventListener('scroll', () => this.close());
    window.addEventListener('resize', () => this.close());
    // Tabbing on past the highlight and its card leaves the tooltip behind: it closes.
    document.addEventListener('keydown', (event) => {
      if (isTabKey(event)) this.tabbing = true;
    }, true);
    document.addEventListener('keyup', () => {
      this.tabbing = false;
    }, true);
    document.addEventListener('focusin', (event) => {
      if (this.open === null || !this.tabbing) return;
      const {card, mark} = this.open;
      if (event.target !== mark && !card.contains(/** @type {Node} */ (event.target))) {
        this.close();
      }
    });
  }

  /**
   * @param {HTMLElement} mark a highlight of the output panel
   * @param {boolean} focusInside move the keyboard focus to the hidden value
   */
  show(mark, focusInside) {
    this.close();
    const entity = this.findEntity(mark.dataset.entityId ?? '');
    if (entity === undefined) return;

    const card = cloneTemplate(this.template);
    part(card, '[data-row="type"]').textContent = kindName(entity.type);
    part(card, '[data-row="substitute"]').textContent = entity.substitute;
    part(card, '[data-row="detector"]').textContent = detectorName(entity.detector);
    part(card, '[data-row="confidence"]').textContent = confidenceText(entity.confidence);
    const origin = part(card, '[data-row="origin"]');
    // A revealed value is usually longer than the dots: the card is placed again as it grows.
    new OriginReveal(origin, entity.id, () => this.place()).attach();
    const keep = part(card, '[data-action="keep-value"]');
    keep.addEventListener('click', () => {
      this.close();
      this.onKeepValue(entity);
    });
    // The card lives at the end of the page, so Tab would leave it for the top of the page:
    // past its last control Tab goes on to the next highlight, before its first back to this one.
    card.addEventListener('keydown', (event) => {
      const last = event.shiftKey ? origin : keep;
      if (!isTabKey(event) || document.activeElement !== last) return;
      event.preventDefault();
      this.close();
      if (!event.shiftKey) nextHighlight(mark)?.focus();
    });

    document.body.append(card);
    mark.setAttribute('aria-expanded', 'true');
    this.open = {card, mark};
    this.place();
    if (focusInside) origin.focus();
  }

  /** Places the open tooltip by its highlight, inside the window, at its current size. */
  place() {
    if (this.open === null) return;
    const {card, mark} = this.open;
    const position = placeTooltip(
        mark.getBoundingClientRect(), card.getBoundingClientRect(),
        {width: window.innerWidth, height: window.innerHeight});
    card.style.left = `${position.left}px`;
    card.style.top = `${position.top}px`;
  }

  /** Closes the open tooltip, if any; focus inside it goes back to its highlight. */
  close() {
    if (this.open === null) return;
    const {card, mark} = this.open;
    this.open = null;
    const hadFocus = card.contains(document.activeElement);
    card.remove();
    mark.setAttribute('aria-expanded', 'false');
    if (hadFocus && mark.isConnected) mark.focus();
  }
}

/**
 * @param {HTMLElement} mark a highlight of the output
 * @returns {HTMLElement|null} the highlight after it in reading order, if any
 */
function nextHighlight(mark) {
  const output = mark.closest('#output');
  if (output === null) return null;
  const walker = document.createTreeWalker(output, NodeFilter.SHOW_ELEMENT, {
    acceptNode: (node) => (/** @type {Element} */ (node).matches('mark[data-entity-id]') ?
                               NodeFilter.FILTER_ACCEPT :
                               NodeFilter.FILTER_SKIP),
  });
  walker.currentNode = mark;
  return /** @type {HTMLElement|null} */ (walker.nextNode());
}

/**
 * @param {EventTarget|null} target
 * @returns {HTMLElement|null} the highlight the event happened on
 */
function highlightAt(target) {
  return target instanceof Element ? target.closest('mark[data-entity-id]') : null;
}
