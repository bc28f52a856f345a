/**
 * The webview's own clipboard, used only by the settings' export and import. The shell must let
 * the application's page use it (the async clipboard API); nothing here clears it later.
 */

/**
 * @param {string} text
 * @returns {Promise<void>}
 */
export async function writeClipboardText(text) {
  await navigator.clipboard.writeText(text);
}

/** @returns {Promise<string>} the clipboard's text */
export async function readClipboardText() {
  return navigator.clipboard.readText();
}
