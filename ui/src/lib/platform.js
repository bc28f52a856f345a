/** Platform detection and the page's keyboard shortcuts. */

/**
 * @param {string} platform the webview's platform name, possibly empty
 * @param {string} userAgent the user-agent text, used when the platform name is empty
 * @returns {boolean} whether the mod key is Command rather than Ctrl
 */
export function isApplePlatform(platform, userAgent) {
  return /mac|iphone|ipad/i.test(platform || userAgent);
}

/**
 * @param {boolean} apple
 * @returns {string} the run button's shortcut hint
 */
export function runHint(apple) {
  return apple ? '⌘↵' : 'Ctrl+↵';
}

/** @typedef {'run'|'new-session'|'copy'|'mark'|'close-tooltip'} ShortcutAction */

/**
 * Matches a key press against the page's shortcuts, first match wins. Shift matters only for C
 * (mod+C alone is the webview's copy). Alt must be up, so that AltGr characters (Ctrl+Alt on
 * some layouts) never trigger a command.
 * @param {{key: string, ctrlKey: boolean, metaKey: boolean, shiftKey: boolean,
 *     altKey: boolean}} press the key event's fields
 * @param {boolean} apple whether mod is Command
 * @returns {ShortcutAction|null}
 */
export function matchShortcut(press, apple) {
  const mod = (apple ? press.metaKey : press.ctrlKey) && !press.altKey;
  const key = press.key.toLowerCase();
  if (mod) {
    if (key === 'enter') return 'run';
    if (key === 'n') return 'new-session';
    if (key === 'c' && press.shiftKey) return 'copy';
    if (key === 'm') return 'mark';
  }
  if (press.key === 'Escape') return 'close-tooltip';
  return null;
}
