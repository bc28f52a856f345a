/** @typedef {'idle'|'running'|'complete'|'partial'|'failed'} RunStatus */

/** @type {Readonly<Record<RunStatus, string>>} */
const STATUS_LABELS = Object.freeze({
  idle: 'En attente',
  running: 'Analyse…',
  complete: 'Complet',
  partial: 'Partiel',
  failed: 'Échec',
});

/** The masthead's run status; its colour follows `data-status`. */
export class StatusPill {
  /**
   * @param {HTMLElement} pill
   * @param {HTMLElement} label
   */
  constructor(pill, label) {
    this.pill = pill;
    this.label = label;
  }

  /** @param {RunStatus} status */
  set(status) {
    this.pill.dataset.status = status;
    this.label.textContent = STATUS_LABELS[status];
  }
}
