import {element} from '../dom.js';

/** How long a toast stays when no other duration is given. */
export const DEFAULT_TOAST_MS = 2600;

/** Short messages at the bottom centre of the window; a new one replaces the one shown. */
export class Toaster {
  /** @param {HTMLElement} host where toasts are attached */
  constructor(host) {
    this.host = host;
    /** @type {HTMLElement|null} */
    this.current = null;
    /** @type {ReturnType<typeof setTimeout>|undefined} */
    this.timer = undefined;
  }

  /**
   * @param {string} text
   * @param {number} [durationMs]
   */
  show(text, durationMs = DEFAULT_TOAST_MS) {
    this.dismiss();
    const toast = element('div', {className: 'toast', text, attributes: {role: 'status'}});
    this.host.append(toast);
    this.current = toast;
    this.timer = setTimeout(() => this.dismiss(), durationMs);
  }

  /** Removes the toast shown, if any. */
  dismiss() {
    clearTimeout(this.timer);
    this.current?.remove();
    this.current = null;
  }
}
