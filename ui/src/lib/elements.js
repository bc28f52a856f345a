/** The document elements the script works with, looked up once at load. */

/** Ids of the page's elements, in document order. */
export const PAGE_IDS = /** @type {const} */ ([
  'tab-anonymize', 'tab-restore',  'status',       'status-label', 'new-session', 'open-settings',
  'input-meta',    'input',        'run',          'run-shortcut', 'output-meta', 'copy',
  'output',        'legend',       'alerts',       'drawer',       'report',      'report-toggle',
  'session-info',  'backend-info', 'version-info',
]);

/** Ids of the templates the script clones. */
export const TEMPLATE_IDS = /** @type {const} */ (['entity-tooltip-template', 'settings-template']);

/**
 * Looks every id up. The document and the script ship together, so a missing element is a build
 * fault: the script stops and the page stays inert.
 * @template {string} Id
 * @param {{getElementById(id: string): HTMLElement|null}} doc
 * @param {ReadonlyArray<Id>} ids
 * @returns {Record<Id, HTMLElement>}
 * @throws {Error} "élément « id » absent du gabarit" for the first id not found
 */
export function lookupElements(doc, ids) {
  const found = /** @type {Record<Id, HTMLElement>} */ ({});
  for (const id of ids) {
    const element = doc.getElementById(id);
    if (element === null) throw new Error(`élément « ${id} » absent du gabarit`);
    found[id] = element;
  }
  return found;
}
