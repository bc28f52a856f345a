import {call, errorText} from '../bridge.js';
import {chooseModel, setPath} from '../lib/settings_values.js';

const MODEL_PATH = ['ollama', 'model'];

/**
 * The "Modèle Ollama" choice list, filled from the models installed on the server of the saved
 * settings. It may answer after the sheet has closed; its changes then go to a dropped copy.
 */
export class ModelList {
  /**
   * @param {HTMLSelectElement} select
   * @param {HTMLElement} hint the line below the list
   * @param {Record<string, any>} copy the edited settings
   */
  constructor(select, hint, copy) {
    this.select = select;
    this.hint = hint;
    this.copy = copy;
    select.addEventListener('change', () => setPath(copy, MODEL_PATH, select.value));
  }

  /**
   * Asks the server for its models and fills the list.
   * @returns {Promise<void>}
   */
  async start() {
    this.hint.textContent = 'Recherche des modèles installés…';
    /** @type {string[]} */
    let names;
    try {
      const models = await call('list_ollama_models');
      names = models.map((/** @type {{name: string}} */ model) => model.name);
    } catch (reason) {
      this.hint.textContent =
          `Ollama injoignable (${errorText(reason)}). Démarrez-le, ou restez en mode déterministe.`;
      return;
    }
    const chosen = chooseModel(names, this.copy.ollama.model);
    if (chosen === null) {
      this.hint.textContent =
          'Aucun modèle installé. Lancez « ollama pull qwen3:8b » dans un terminal, puis rouvrez ces réglages.';
      return;
    }
    this.select.replaceChildren(...names.map((name) => new Option(name, name)));
    this.select.value = chosen;
    setPath(this.copy, MODEL_PATH, chosen);
    this.hint.textContent = `${
        names
            .length} modèle(s) installé(s). L'application ne télécharge jamais de modèle elle-même.`;
  }
}
