import {element} from '../dom.js';
import {toastText} from '../lib/toast_text.js';

/** How long a toast stays when no other duration is given. */
export const DEFAULT_TOAST_MS = 2600;

/**
 * Short messages, one at a time: a new one replaces the one shown. They stand at the bottom
 * centre of the window, or in the place a dialog offers while it is open, so that they never
 * hide its buttons.
 */
export class Toaster {
  /** @param {HTMLElement} host where toasts stand when no dialog offers a place */
  constructor(host) {
    this.host = host;
    /** @type {HTMLElement|null} the place a dialog offers, if any */
    this.place = null;
    /** @type {HTMLElement|null} */
    this.current = null;
    /** @type {ReturnType<typeof setTimeout>|undefined} */
    this.timer = undefined;
  }

  /**
   * @param {string} text a message; its line breaks are kept, its long lines cut
   * @param {number} [durationMs]
   */
  show(text, durationMs = DEFAULT_TOAST_MS) {
    this.dismiss();
    const shown = toastText(text);
    const toast = element('div', {className: 'toast', text: shown, attributes: {role: 'status'}});
    if (shown.includes('\n')) toast.dataset.lines = 'many';
    (this.place ?? this.host).append(toast);
    this.current = toast;
    this.timer = setTimeout(() => this.dismiss(), durationMs);
  }

  /**
   * Moves toasts, the one shown included, into a dialog's place, or back to the window.
   * @param {HTMLElement|null} place
   */
  placeIn(place) {
    this.place = place;
    this.current?.remove();
    if (this.current) (place ?? this.host).append(this.current);
  }

  /** Removes the toast shown, if any. */
  dismiss() {
    clearTimeout(this.timer);
    this.current?.remove();
    this.current = null;
  }
}
