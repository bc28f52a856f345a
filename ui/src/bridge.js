/**
 * The back end's commands, reached through the global `invoke(command, args)` that the shell
 * injects into the page. A failed command rejects with its French error text.
 */

/**
 * @param {string} command one of the back end's command names
 * @param {Record<string, unknown>} [args] the command's arguments object
 * @returns {Promise<any>} the command's JSON answer
 */
export async function call(command, args = {}) {
  return globalThis.invoke(command, args);
}

/**
 * @param {unknown} reason a rejection of `call`
 * @returns {string} the text to show behind the page's own prefix
 */
export function errorText(reason) {
  if (reason instanceof Error) return reason.message;
  return String(reason);
}
