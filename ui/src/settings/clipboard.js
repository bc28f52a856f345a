/**
 * The webview's own clipboard, used only by the settings' export and import. The webview lets the
 * page use it only while it handles the user's click; nothing here clears it later.
 */

/**
 * Writes a text that is still on its way from the back end. The write starts at once, within the
 * click, with a promise of the text that the webview awaits: a write started after awaiting the
 * text would come too late and be refused.
 * @param {Promise<string>} text
 * @returns {Promise<void>}
 */
export async function writeClipboardText(text) {
  const blob = text.then((value) => new Blob([value], {type: 'text/plain'}));
  await navigator.clipboard.write([new ClipboardItem({'text/plain': blob})]);
}

/** @returns {Promise<string>} the clipboard's text; to be called within the click */
export async function readClipboardText() {
  return navigator.clipboard.readText();
}
