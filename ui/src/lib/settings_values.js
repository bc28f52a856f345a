/** Conversions between the settings record and the sheet's fields. */

/**
 * @param {string} text a multi-line field's text
 * @returns {string[]} its lines, each trimmed, empty ones left out
 */
export function linesToList(text) {
  return text.split(/\r\n|\r|\n/).map((line) => line.trim()).filter((line) => line !== '');
}

/**
 * @param {ReadonlyArray<string>} values
 * @returns {string[]} a sorted copy, in ascending order of UTF-16 code units
 */
export function sortedByCodeUnits(values) {
  return [...values].sort();
}

/**
 * The dictionary as the sheet edits it: its own type and aliases give way to plain terms.
 * @param {ReadonlyArray<string>} lines
 * @returns {Array<{value: string, entity_type: string, aliases: string[]}>}
 */
export function termsFromLines(lines) {
  return lines.map((value) => ({value, entity_type: 'PROJECT', aliases: []}));
}

/**
 * @param {ReadonlyArray<string>} models installed model names, in the server's order
 * @param {string} configured the settings' model
 * @returns {string|null} the model to select: the configured one when installed, else the first;
 *     null when there is none
 */
export function chooseModel(models, configured) {
  if (models.length === 0) return null;
  return models.includes(configured) ? configured : models[0];
}

/**
 * @param {Record<string, any>} record
 * @param {ReadonlyArray<string>} path member names from the root
 * @returns {any} the value at the path
 */
export function getPath(record, path) {
  return path.reduce((node, key) => node[key], record);
}

/**
 * Stores a value at a path, in place.
 * @param {Record<string, any>} record
 * @param {ReadonlyArray<string>} path member names from the root; every parent exists
 * @param {any} value
 */
export function setPath(record, path, value) {
  const parent = getPath(record, path.slice(0, -1));
  parent[path[path.length - 1]] = value;
}
