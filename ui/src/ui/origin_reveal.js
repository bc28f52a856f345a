import {call} from '../bridge.js';
import {isActivationKey} from '../dom.js';

/**
 * The "Origine" row: blurred dots until the value is asked for once, then a blur toggle.
 */
export class OriginReveal {
  /**
   * @param {HTMLElement} origin
   * @param {string} entityId
   * @param {() => void} onTextChanged run once the row shows another text, which may change
   *     the tooltip's size
   */
  constructor(origin, entityId, onTextChanged) {
    this.origin = origin;
    this.entityId = entityId;
    this.onTextChanged = onTextChanged;
    this.known = false;
    this.asking = false;
  }

  /** Activates on a click, or on Enter or Space while the row has the focus. */
  attach() {
    this.origin.addEventListener('click', () => this.activate());
    this.origin.addEventListener('keydown', (event) => {
      if (!isActivationKey(event)) return;
      event.preventDefault();
      this.activate();
    });
  }

  /** Reveals the value the first time, toggles its blur afterwards. */
  async activate() {
    if (this.known) {
      this.origin.dataset.blurred = String(this.origin.dataset.blurred !== 'true');
      return;
    }
    if (this.asking) return;
    this.asking = true;
    try {
      /** @type {string|null} */
      const value = await call('reveal_entity', {id: this.entityId});
      this.known = value !== null;
      this.origin.textContent = value ?? 'valeur indisponible';
      this.origin.dataset.state = value === null ? 'unavailable' : 'revealed';
      this.origin.dataset.blurred = 'false';
      this.onTextChanged();
    } catch {
      // Nothing changes: the dots stay and the next activation asks again.
    } finally {
      this.asking = false;
    }
  }
}
