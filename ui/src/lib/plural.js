/** The counted-word rule of every counter on the page. */

/**
 * Writes a count with its word: the singular for 0 and 1, the plural from 2 on.
 * @param {number} count
 * @param {string} singular
 * @param {string} [plural] defaults to the singular with an s added
 * @returns {string} for example "0 caractère" or "3 substitutions"
 */
export function counted(count, singular, plural = `${singular}s`) {
  return `${count} ${count >= 2 ? plural : singular}`;
}
