import {call, errorText} from '../bridge.js';
import {backendLine, sessionInfo} from '../lib/wording.js';

/** The footer's session counter, detector line and version. */
export class Footer {
  /**
   * @param {{session: HTMLElement, backend: HTMLElement, version: HTMLElement}} parts
   */
  constructor(parts) {
    this.session = parts.session;
    this.backend = parts.backend;
    this.version = parts.version;
  }

  /** @param {string} appVersion */
  setVersion(appVersion) {
    this.version.textContent = `v${appVersion}`;
  }

  /**
   * Refreshes the session counter; on failure it keeps its text.
   * @returns {Promise<void>}
   */
  async refreshSession() {
    try {
      this.session.textContent = sessionInfo(await call('session_size'));
    } catch {
      // The counter is informative only; the next refresh puts it right.
    }
  }

  /**
   * Refreshes the detector line from the back end's current selection.
   * @returns {Promise<void>}
   */
  async refreshBackend() {
    try {
      const line = backendLine(await call('backend_status'));
      this.backend.textContent = line.text;
      this.backend.title = line.title;
    } catch (reason) {
      this.backend.textContent = 'Détecteur indisponible';
      this.backend.title = errorText(reason);
    }
  }

  /**
   * Refreshes the counter and the detector line together.
   * @returns {Promise<void>}
   */
  async refresh() {
    await Promise.all([this.refreshSession(), this.refreshBackend()]);
  }
}
