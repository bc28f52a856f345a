/**
 * Follows the desktop's colour scheme. The style sheet switches its tokens by itself; this only
 * marks the root during the switch so no transition runs and everything changes colour at once.
 */
export class ThemeWatcher {
  /** @param {HTMLElement} root the document element */
  constructor(root) {
    this.root = root;
  }

  /** Starts watching. */
  start() {
    const query = matchMedia('(prefers-color-scheme: dark)');
    query.addEventListener('change', () => this.markSwitch());
  }

  /** Holds transitions back for two animation frames. */
  markSwitch() {
    this.root.setAttribute('data-theme-switching', '');
    requestAnimationFrame(() => {
      requestAnimationFrame(() => this.root.removeAttribute('data-theme-switching'));
    });
  }
}
