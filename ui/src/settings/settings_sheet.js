import {call, errorText} from '../bridge.js';
import {cloneTemplate, part} from '../dom.js';

import {readClipboardText, writeClipboardText} from './clipboard.js';
import {buildSettingsForm} from './settings_form.js';

/** @typedef {import('../ui/toaster.js').Toaster} Toaster */

/**
 * The modal "Réglages" sheet. Each opening edits a fresh deep copy of the saved settings; the
 * copy is dropped when the sheet closes, so only a save or an import changes anything.
 */
export class SettingsSheet {
  /**
   * @param {HTMLElement} template the sheet's <template>
   * @param {HTMLElement} gear the button that opens the sheet and gets the focus back
   * @param {Toaster} toaster
   * @param {() => void} onSettingsCommand run after each save or import the back end answered,
   *     refused ones included: a refused write may leave the session on the new settings
   */
  constructor(template, gear, toaster, onSettingsCommand) {
    this.template = template;
    this.gear = gear;
    this.toaster = toaster;
    this.onSettingsCommand = onSettingsCommand;
    /** @type {HTMLElement|null} */
    this.layer = null;
    this.opening = false;
    /** @type {HTMLElement[]} page parts made inert while the sheet is open */
    this.inertParts = [];
    this.onKeydown = (/** @type {KeyboardEvent} */ event) => {
      if (event.key === 'Escape') this.close();
    };
  }

  /** Opens the sheet from the gear. */
  attach() {
    this.gear.addEventListener('click', () => this.open());
  }

  /**
   * Opens the sheet on the saved settings; if they cannot be read, nothing opens.
   * @returns {Promise<void>}
   */
  async open() {
    if (this.layer !== null || this.opening) return;
    this.opening = true;
    /** @type {{config: Record<string, any>, path: string}} */
    let settings;
    try {
      settings = await call('get_settings');
    } catch {
      return;
    } finally {
      this.opening = false;
    }
    const copy = structuredClone(settings.config);
    const layer = cloneTemplate(this.template);
    const form = buildSettingsForm(copy, settings.path);
    part(layer, '[data-sheet-body]').append(...form.sections);
    form.modelList.start();

    layer.addEventListener('click', (event) => {
      if (event.target === layer) this.close();
    });
    part(layer, '[data-action="cancel"]').addEventListener('click', () => this.close());
    part(layer, '[data-action="save"]').addEventListener('click', () => this.save(copy));
    part(layer, '[data-action="export"]').addEventListener('click', () => this.export());
    part(layer, '[data-action="import"]').addEventListener('click', () => this.import());

    this.inertParts = [...document.body.children].filter(
        (child) => child instanceof HTMLElement && !child.inert && child.tagName !== 'TEMPLATE');
    for (const child of this.inertParts) child.inert = true;
    document.body.append(layer);
    document.addEventListener('keydown', this.onKeydown);
    this.toaster.placeIn(part(layer, '[data-toast-place]'));
    this.layer = layer;
    part(layer, '[data-action="save"]').focus();
  }

  /** Removes the sheet and its Escape handling; the focus goes back to the gear. */
  close() {
    if (this.layer === null) return;
    document.removeEventListener('keydown', this.onKeydown);
    this.toaster.placeIn(null);
    this.layer.remove();
    this.layer = null;
    for (const child of this.inertParts) child.inert = false;
    this.inertParts = [];
    this.gear.focus();
  }

  /**
   * Saves the whole edited record; a refusal keeps the sheet open with the edits.
   * @param {Record<string, any>} copy
   * @returns {Promise<void>}
   */
  async save(copy) {
    try {
      await call('save_settings', {config: copy});
    } catch (reason) {
      this.onSettingsCommand();
      this.toaster.show(`Réglages refusés : ${errorText(reason)}`, 5200);
      return;
    }
    this.onSettingsCommand();
    this.toaster.show('Réglages enregistrés.');
    this.close();
  }

  /**
   * Copies the saved settings, as TOML text, to the clipboard. Unsaved edits are not in it.
   * @returns {Promise<void>}
   */
  async export() {
    const text = call('export_settings');
    try {
      // A failed command rejects first, so its own text is the one shown.
      await Promise.all([text, writeClipboardText(text)]);
    } catch (reason) {
      this.toaster.show(`Export impossible : ${errorText(reason)}`, 4600);
      return;
    }
    this.toaster.show('Réglages copiés au format TOML. Collez-les dans un fichier à partager.');
  }

  /**
   * Imports TOML settings from the clipboard; they are applied and saved by the back end.
   * @returns {Promise<void>}
   */
  async import() {
    let text;
    try {
      text = await readClipboardText();
    } catch (reason) {
      this.toaster.show(`Import refusé : ${errorText(reason)}`, 5200);
      return;
    }
    if (text.trim() === '') {
      this.toaster.show(
          'Le presse-papier est vide : copiez d’abord un fichier de réglages TOML.', 4600);
      return;
    }
    try {
      await call('import_settings', {tomlSource: text});
    } catch (reason) {
      this.onSettingsCommand();
      this.toaster.show(`Import refusé : ${errorText(reason)}`, 5200);
      return;
    }
    this.onSettingsCommand();
    this.toaster.show('Réglages importés et appliqués.');
    this.close();
  }
}
