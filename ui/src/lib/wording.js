/** The page's texts that are built from numbers and back-end answers. */

import {counted} from './plural.js';

/**
 * @param {number} length the input's length in UTF-16 code units
 * @returns {string} that length with "caractère"
 */
export function inputMeta(length) {
  return counted(length, 'caractère');
}

/**
 * @param {number} entities number of entities of the result, highlighted or not
 * @param {number} durationMs the run's duration
 * @returns {string} for example "3 substitutions — 12 ms"
 */
export function anonymizeMeta(entities, durationMs) {
  return `${counted(entities, 'substitution')} — ${durationMs} ms`;
}

/**
 * @param {number} restored number of substitutes put back
 * @returns {string} for example "2 valeurs restaurées"
 */
export function restoreMeta(restored) {
  return counted(restored, 'valeur restaurée', 'valeurs restaurées');
}

/**
 * @param {number} size number of entries of the session's mapping
 * @returns {string} the footer's session counter
 */
export function sessionInfo(size) {
  return size === 0 ? 'Session vide' : `${counted(size, 'substitution')} en mémoire`;
}

/**
 * @param {number|null} confidence 0 to 1, null when the engine had no finite value
 * @returns {string} a whole percentage, for example "87 %"
 */
export function confidenceText(confidence) {
  const value = typeof confidence === 'number' && Number.isFinite(confidence) ? confidence : 0;
  return `${Math.round(value * 100)} %`;
}

/**
 * @param {number} seconds the clipboard's auto-clear delay, 0 when it is off
 * @returns {string} the toast after a copy
 */
export function copiedText(seconds) {
  return seconds > 0 ? `Copié. Le presse-papier sera vidé dans ${seconds} s.` : 'Copié.';
}

/**
 * @param {{detector: string|null, alerts: ReadonlyArray<{message: string}>}} status the answer
 *     of `backend_status`
 * @returns {{text: string, title: string}} the footer's detector line and its hover title
 */
export function backendLine(status) {
  const text = status.detector ?? 'Déterministe seul — noms, organisations et projets non couverts';
  let title;
  if (status.alerts.length > 0) {
    title = status.alerts.map((alert) => alert.message).join('\n');
  } else if (status.detector !== null) {
    title = `Détecteur contextuel actif : ${status.detector}`;
  } else {
    title =
        'Sans détecteur contextuel, les noms de personnes, d\'organisations et de projets, les noms de machines nus et les mots de passe annoncés en prose ne sont pas détectés.';
  }
  return {text, title};
}
