/** Names of entity kinds and detectors as the tooltip shows them. */

import {SECRET_PREFIX} from './families.js';

/** @type {ReadonlyMap<string, string>} */
const KIND_NAMES = new Map([
  ['IPV4', 'Adresse IPv4'],
  ['IPV6', 'Adresse IPv6'],
  ['CIDR', 'Bloc réseau'],
  ['DOMAIN', 'Nom de domaine'],
  ['HOSTNAME', 'Nom de machine'],
  ['URL', 'URL'],
  ['EMAIL', 'Adresse e-mail'],
  ['MAC', 'Adresse MAC'],
  ['PASSWORD', 'Mot de passe'],
  ['USERNAME', 'Identifiant'],
  ['CONNECTION_STRING', 'Chaîne de connexion'],
  ['HIGH_ENTROPY', 'Jeton à forte entropie'],
  ['PERSON', 'Personne'],
  ['ORGANIZATION', 'Organisation'],
  ['PROJECT', 'Projet'],
  ['PHONE', 'Téléphone'],
  ['PATH_USER', 'Compte système'],
  ['UUID', 'UUID'],
]);

/** @type {ReadonlyMap<string, string>} */
const DETECTOR_NAMES = new Map([
  ['manual', 'ajout manuel'],
  ['dictionary', 'dictionnaire'],
  ['entropy', 'entropie'],
]);

/** Detector label prefixes and the word that replaces each, followed by the rest. */
const DETECTOR_PREFIXES = [
  ['regex:', 'motif'],
  ['secret:', 'règle'],
  ['structured:', 'affectation'],
];

/**
 * @param {string} kind an entity kind label
 * @returns {string} its French name; a secret rule's kind reads "Secret — " and its name in
 *     words; an unknown label is returned as it is
 */
export function kindName(kind) {
  const name = KIND_NAMES.get(kind);
  if (name !== undefined) return name;
  if (kind.startsWith(SECRET_PREFIX) && kind.length > SECRET_PREFIX.length) {
    const words = kind.slice(SECRET_PREFIX.length).toLowerCase().replaceAll('_', ' ');
    return `Secret — ${words}`;
  }
  return kind;
}

/**
 * @param {string} label a detector label as the engine writes it
 * @returns {string} its French name; the contextual detector's labels are returned as they are
 */
export function detectorName(label) {
  const name = DETECTOR_NAMES.get(label);
  if (name !== undefined) return name;
  for (const [prefix, word] of DETECTOR_PREFIXES) {
    if (label.startsWith(prefix)) return `${word} ${label.slice(prefix.length)}`;
  }
  return label;
}
