import {matchShortcut} from '../lib/platform.js';

/** @typedef {import('../lib/platform.js').ShortcutAction} ShortcutAction */

/**
 * The page's shortcuts, active everywhere in the page, the settings sheet included. A matched
 * mod combination replaces the webview's own action; mod+C alone keeps its ordinary copy.
 */
export class KeyboardHandler {
  /**
   * @param {boolean} apple whether mod is Command
   * @param {Record<ShortcutAction, () => void>} actions
   */
  constructor(apple, actions) {
    this.apple = apple;
    this.actions = actions;
  }

  /** @param {Document} doc */
  attach(doc) {
    doc.addEventListener('keydown', (event) => {
      const action = matchShortcut(event, this.apple);
      if (action === null) return;
      if (action !== 'close-tooltip') event.preventDefault();
      this.actions[action]();
    });
  }
}
