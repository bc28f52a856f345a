/**
 * Highlight families: every entity kind belongs to one, which gives its colour (a hue, see the
 * style sheet's `data-family` rules) and its legend entry.
 */

/** @typedef {'network'|'identity'|'contact'|'secret'|'account'|'token'} Family */

/** Legend order; also the list of every family. */
export const LEGEND_ORDER =
    /** @type {const} */ (['secret', 'network', 'identity', 'contact', 'account', 'token']);

/** @type {Readonly<Record<Family, string>>} */
export const FAMILY_LABELS = Object.freeze({
  network: 'Réseau',
  identity: 'Identité',
  contact: 'Contact',
  secret: 'Secret',
  account: 'Compte',
  token: 'Identifiant',
});

/** @type {ReadonlyMap<string, Family>} */
const FAMILY_BY_KIND = new Map([
  ['IPV4', 'network'],
  ['IPV6', 'network'],
  ['CIDR', 'network'],
  ['DOMAIN', 'network'],
  ['HOSTNAME', 'network'],
  ['URL', 'network'],
  ['MAC', 'network'],
  ['PERSON', 'identity'],
  ['ORGANIZATION', 'identity'],
  ['PROJECT', 'identity'],
  ['EMAIL', 'contact'],
  ['PHONE', 'contact'],
  ['PASSWORD', 'secret'],
  ['HIGH_ENTROPY', 'secret'],
  ['USERNAME', 'account'],
  ['PATH_USER', 'account'],
  ['UUID', 'token'],
  ['CONNECTION_STRING', 'token'],
]);

/** Prefix of the kind labels of the secrets rules. */
export const SECRET_PREFIX = 'SECRET_';

/**
 * @param {string} kind an entity kind label as the back end writes it
 * @returns {Family} the kind's family; labels nobody knows are tokens
 */
export function familyOf(kind) {
  if (kind.startsWith(SECRET_PREFIX)) return 'secret';
  return FAMILY_BY_KIND.get(kind) ?? 'token';
}

/**
 * Counts entities per family, all of them, overlapping or empty ones included.
 * @param {ReadonlyArray<{type: string}>} entities
 * @returns {Array<{family: Family, label: string, count: number}>} the families present, in
 *     legend order
 */
export function legendEntries(entities) {
  /** @type {Map<Family, number>} */
  const counts = new Map();
  for (const entity of entities) {
    const family = familyOf(entity.type);
    counts.set(family, (counts.get(family) ?? 0) + 1);
  }
  const entries = [];
  for (const family of LEGEND_ORDER) {
    const count = counts.get(family);
    if (count !== undefined) entries.push({family, label: FAMILY_LABELS[family], count});
  }
  return entries;
}
