/**
 * Keeps a large text in the input cheap to paste and to edit. After an edit the webview lays out
 * the text area again from the edited line to its end, in time that grows with that length, so a
 * large text loses what costs most for the least use:
 *
 * - A large paste goes in as one text replacement instead of through the webview's editing
 *   commands, about four times faster (a 5 MB paste: 6 s instead of 23 s); it cannot be undone
 *   with Ctrl+Z.
 * - A large text is not wrapped: long lines scroll sideways, which halves the layout of each key
 *   typed before the end of the text.
 */

/** From this many UTF-16 code units on, a text or a paste is large. */
export const LARGE_TEXT_UNITS = 100_000;
/**
 * A large text wraps again only below this length, so that typing around the threshold does not
 * switch the wrapping, and lay the whole text out again, at every key.
 */
export const WRAPPED_AGAIN_UNITS = 90_000;

export class LargeInputHandler {
  /** @param {HTMLTextAreaElement} input */
  constructor(input) {
    this.input = input;
  }

  /** Watches pastes and every change of the input. */
  attach() {
    this.input.addEventListener('paste', (event) => this.paste(event));
    this.input.addEventListener('input', () => this.fitWrapping(this.input.value.length));
  }

  /**
   * A large paste replaces the selection directly.
   * @param {ClipboardEvent} event
   */
  paste(event) {
    const text = event.clipboardData?.getData('text/plain') ?? '';
    if (text.length < LARGE_TEXT_UNITS) return;
    event.preventDefault();
    const {input} = this;
    const start = input.selectionStart;
    const end = input.selectionEnd;
    // Unwrapped before the text goes in, so it is laid out once.
    this.fitWrapping(input.value.length - (end - start) + text.length);
    input.setRangeText(text, start, end, 'end');
    // As the webview's own paste does, the caret stays in sight: here, at the end of the text.
    if (input.selectionEnd === input.value.length) input.scrollTop = input.scrollHeight;
    input.dispatchEvent(new InputEvent('input', {bubbles: true, inputType: 'insertFromPaste'}));
  }

  /** @param {number} length the input's length, in UTF-16 code units */
  fitWrapping(length) {
    const unwrapped =
        length >= LARGE_TEXT_UNITS || (length >= WRAPPED_AGAIN_UNITS && this.input.wrap === 'off');
    const wrap = unwrapped ? 'off' : 'soft';
    if (this.input.wrap !== wrap) this.input.wrap = wrap;
  }
}
