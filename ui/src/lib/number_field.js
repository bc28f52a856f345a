/** Reading of the settings sheet's number fields. */

/**
 * Reads a number field's text. Bounds are not checked here: a value outside them is stored and
 * left to the back end's validation on save.
 * @param {string} text the field's value
 * @param {boolean} whole true for fields that hold integers
 * @returns {number|null} the number to store (rounded to the nearest integer when whole), or
 *     null when the text is no finite decimal number, an empty text included, so the field keeps
 *     its last stored value
 */
export function parseNumberField(text, whole) {
  const trimmed = text.trim();
  if (!/^[+-]?(\d+\.?\d*|\.\d+)([eE][+-]?\d+)?$/.test(trimmed)) return null;
  const value = Number(trimmed);
  if (!Number.isFinite(value)) return null;
  return whole ? Math.round(value) : value;
}
