/**
 * What a toast shows of a message: its lines as they are (an error of the settings reader points
 * at a column of a quoted line), each cut to a readable length, and only the first few. A message
 * may quote a whole line of a file or of a pasted text, which can be megabytes long.
 */

import {keepSurrogatePair} from './surrogate_pairs.js';

/** Longest line shown, in UTF-16 code units, the ellipsis included. */
export const TOAST_LINE_UNITS = 160;
/** Most lines shown, the ellipsis line included. */
export const TOAST_LINES = 12;

const ELLIPSIS = '…';

/**
 * @param {string} message
 * @returns {string} the message with each line longer than `TOAST_LINE_UNITS` cut and ended with
 *     an ellipsis, and past `TOAST_LINES` lines a last line holding only an ellipsis
 */
export function toastText(message) {
  let end = message.length;
  while (end > 0 && message[end - 1] === '\n') end -= 1;
  const lines = message.slice(0, end).split('\n', TOAST_LINES + 1);
  const shown = lines.slice(0, TOAST_LINES).map(cutLine);
  if (lines.length > TOAST_LINES) shown[TOAST_LINES - 1] = ELLIPSIS;
  return shown.join('\n');
}

/**
 * @param {string} line
 * @returns {string} the line, or its start and an ellipsis, never parting a surrogate pair
 */
function cutLine(line) {
  if (line.length <= TOAST_LINE_UNITS) return line;
  return line.slice(0, keepSurrogatePair(line, TOAST_LINE_UNITS - ELLIPSIS.length)) + ELLIPSIS;
}
