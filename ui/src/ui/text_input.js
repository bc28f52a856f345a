import {lineBlocks, needsPlaceholder, normalizeLineBreaks, offsetOf, positionAt, textOf} from '../lib/editable_text.js';

/**
 * The input's text field, with a text area's value, selection and placeholder. It edits plain
 * text in a content-editable element whose text is kept in blocks of whole lines: after a key the
 * webview lays out the edited block again, not the whole text from the caret on, so typing stays
 * quick whatever the text's length and the caret's place.
 *
 * A text set by script goes into a new editable element: the webview's undo steps then apply to
 * the old one, out of the page, and never mix with the new text.
 */
export class TextInput extends HTMLElement {
  static observedAttributes = ['placeholder'];

  constructor() {
    super();
    /** @type {HTMLDivElement|null} */
    this.editable = null;
  }

  connectedCallback() {
    if (this.editable !== null) return;
    this.fill('');
    this.addEventListener('beforeinput', (event) => this.editAcrossBlocks(event));
    this.addEventListener('input', () => this.showPlaceholder());
  }

  attributeChangedCallback() {
    this.editable?.setAttribute('aria-placeholder', this.placeholder);
  }

  get placeholder() {
    return this.getAttribute('placeholder') ?? '';
  }

  set placeholder(text) {
    this.setAttribute('placeholder', text);
  }

  /** @returns {string} the text, line breaks as LF */
  get value() {
    return this.editable === null ? '' : textOf(this.editable);
  }

  /** @param {string} text CR LF and CR become LF */
  set value(text) {
    this.fill(normalizeLineBreaks(String(text)));
  }

  /** @returns {number} where the selection starts in the text; the text's end without one */
  get selectionStart() {
    return this.selectionOffsets()[0];
  }

  /** @returns {number} where the selection ends in the text; the text's end without one */
  get selectionEnd() {
    return this.selectionOffsets()[1];
  }

  /**
   * Selects a range of the text.
   * @param {number} start
   * @param {number} end
   */
  setSelectionRange(start, end) {
    const editable = /** @type {HTMLDivElement} */ (this.editable);
    const from = positionAt(editable, Math.max(0, Math.min(start, end)));
    const to = positionAt(editable, Math.max(0, start, end));
    document.getSelection()?.setBaseAndExtent(
        /** @type {Node} */ (from.node), from.offset, /** @type {Node} */ (to.node), to.offset);
  }

  /**
   * Puts `text` in place of the selection, or at the caret, and the caret after it. A caret that
   * ends the text stays in sight, as after the webview's own paste.
   * @param {string} text
   */
  replaceSelection(text) {
    const [start, end] = this.selectionOffsets();
    const value = this.value;
    const inserted = normalizeLineBreaks(text);
    const replaced = value.slice(0, start) + inserted + value.slice(end);
    this.fill(replaced);
    const caret = start + inserted.length;
    this.setSelectionRange(caret, caret);
    if (caret === replaced.length) this.scrollTop = this.scrollHeight;
  }

  /** @param {FocusOptions} [options] */
  focus(options) {
    this.editable?.focus(options);
  }

  /**
   * Makes an edit of a selection that spans blocks on the text itself: the webview's own can
   * leave an empty line behind where the blocks met. Edits within a block, the far more common
   * ones, keep the webview's path, which lays out that block only.
   * @param {InputEvent} event
   */
  editAcrossBlocks(event) {
    const selection = document.getSelection();
    const inserted = insertedText(event);
    if (inserted === null || selection === null || selection.isCollapsed) return;
    const range = selection.getRangeAt(0);
    const editable = /** @type {HTMLDivElement} */ (this.editable);
    const block = blockOf(editable, range.startContainer);
    if (block !== editable && block === blockOf(editable, range.endContainer)) return;
    event.preventDefault();
    this.replaceSelection(inserted);
    this.dispatchEvent(new InputEvent('input', {bubbles: true, inputType: event.inputType}));
  }

  /** @returns {[number, number]} */
  selectionOffsets() {
    const editable = /** @type {HTMLDivElement} */ (this.editable);
    const selection = document.getSelection();
    if (selection === null || selection.rangeCount === 0 ||
        !editable.contains(selection.getRangeAt(0).commonAncestorContainer)) {
      const end = this.value.length;
      return [end, end];
    }
    const range = selection.getRangeAt(0);
    return [
      offsetOf(editable, range.startContainer, range.startOffset),
      offsetOf(editable, range.endContainer, range.endOffset),
    ];
  }

  /**
   * Puts `text` in a new editable element, in place of the old one, keeping the focus.
   * @param {string} text
   */
  fill(text) {
    const editable = document.createElement('div');
    editable.className = 'text-input-lines';
    editable.contentEditable = 'plaintext-only';
    editable.spellcheck = false;
    for (const [name, value] of Object.entries(EDITABLE_ATTRIBUTES)) {
      editable.setAttribute(name, value);
    }
    editable.setAttribute('aria-placeholder', this.placeholder);
    const blocks = document.createDocumentFragment();
    for (const block of lineBlocks(text)) {
      const element = document.createElement('div');
      if (block !== '') element.append(block);
      if (needsPlaceholder(block)) element.append(document.createElement('br'));
      blocks.append(element);
    }
    editable.append(blocks);
    const hadFocus = this.editable !== null && this.editable.contains(document.activeElement);
    if (this.editable === null) {
      this.append(editable);
    } else {
      this.editable.replaceWith(editable);
    }
    this.editable = editable;
    if (hadFocus) editable.focus({preventScroll: true});
    this.showPlaceholder();
  }

  /** Shows the placeholder while the text is empty. */
  showPlaceholder() {
    const editable = /** @type {HTMLDivElement} */ (this.editable);
    // A field that shows nothing may still hold the line break that keeps its line open.
    this.toggleAttribute('data-empty', editable.textContent.length <= 1 && textOf(editable) === '');
  }
}

/**
 * @param {InputEvent} event
 * @returns {string|null} the text an edit puts in place of the selection, or null for an edit
 *     left to the webview (a drop, a composition, formatting)
 */
function insertedText(event) {
  const {inputType} = event;
  if (inputType === 'insertText' || inputType === 'insertReplacementText' ||
      inputType === 'insertFromPaste') {
    return event.data ?? event.dataTransfer?.getData('text/plain') ?? null;
  }
  if (inputType === 'insertLineBreak' || inputType === 'insertParagraph') return '\n';
  if (inputType.startsWith('delete') && inputType !== 'deleteByDrag') return '';
  return null;
}

/**
 * @param {Node} editable
 * @param {Node} node a node inside it
 * @returns {Node} the child of `editable` that holds `node`; `editable` itself for a boundary
 *     between its children
 */
function blockOf(editable, node) {
  let block = node;
  while (block.parentNode !== null && block.parentNode !== editable) block = block.parentNode;
  return block.parentNode === editable ? block : editable;
}

/** A plain-text field: no spelling, completion or automatic capitals. */
const EDITABLE_ATTRIBUTES = Object.freeze({
  'role': 'textbox',
  'aria-multiline': 'true',
  'aria-label': 'Entrée',
  'autocapitalize': 'off',
  'autocorrect': 'off',
  'autocomplete': 'off',
});

/** The element's tag in the page. */
export const TEXT_INPUT_TAG = 'tavel-text-input';
