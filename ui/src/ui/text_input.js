/**
 * The input's text field: a CodeMirror editor whose content element carries the id `input`, the
 * text box role, and a text area's interface (`value`, `textLength`, `selectionStart`,
 * `selectionEnd`, `setSelectionRange`, `placeholder`, `input` events), so the page, WebDriver
 * and assistive tools reach the field itself by the id, as they reached the text area.
 *
 * The editor keeps the text as lines and lays out only those in sight: a key costs the same
 * whatever the text's length, its shape and the way it arrived. Its value joins lines with LF,
 * and a text set or pasted with CR LF or CR gets LF, as a text area's value does. Offsets and
 * lengths count UTF-16 code units, as the engine's offsets on the page do.
 */

import {Compartment, EditorSelection, EditorState} from '@codemirror/state';
import {EditorView, placeholder} from '@codemirror/view';

import {textAreaEditing} from './text_area_editing.js';

/**
 * @typedef {HTMLElement & {value: string, readonly textLength: number,
 *     readonly selectionStart: number, readonly selectionEnd: number,
 *     setSelectionRange(start: number, end: number): void, placeholder: string}} TextField
 */

/**
 * A plain-text field in the panel's monospace look (no spelling, completion or capitals), which
 * tells the page of each edit.
 */
const PLAIN_FIELD = [
  EditorView.lineWrapping,
  EditorState.tabSize.of(8),
  EditorView.editorAttributes.of({class: 'panel-body mono text-input'}),
  EditorView.contentAttributes.of({id: 'input', 'aria-label': 'Entrée', autocomplete: 'off'}),
  EditorView.updateListener.of((update) => {
    if (update.docChanged) {
      update.view.contentDOM.dispatchEvent(new Event('input', {bubbles: true}));
    }
  }),
];

/**
 * Builds the field at the end of `panel`.
 * @param {HTMLElement} panel
 * @returns {TextField}
 */
export function createTextInput(panel) {
  const placeholderText = new Compartment();
  let placeholderValue = '';
  /** @param {string} text line breaks as LF */
  const createState = (text) => EditorState.create({
    doc: text,
    selection: EditorSelection.cursor(text.length),
    extensions: [PLAIN_FIELD, textAreaEditing, placeholderText.of(placeholder(placeholderValue))],
  });
  const view = new EditorView({parent: panel, state: createState('')});
  const field = /** @type {TextField} */ (view.contentDOM);
  // The value is read whole for a run, not at each key: the text is built once per change.
  let readDoc = view.state.doc;
  let readText = '';
  Object.defineProperties(field, {
    value: {
      get() {
        if (readDoc !== view.state.doc) {
          readDoc = view.state.doc;
          readText = readDoc.toString();
        }
        return readText;
      },
      // A text set by script starts a new history, the caret at its end.
      set(text) {
        view.setState(createState(String(text).replace(/\r\n?/g, '\n')));
      },
    },
    textLength: {get: () => view.state.doc.length},
    selectionStart: {get: () => view.state.selection.main.from},
    selectionEnd: {get: () => view.state.selection.main.to},
    setSelectionRange: {
      /**
       * @param {number} start
       * @param {number} end
       */
      value(start, end) {
        const to = Math.max(0, Math.min(end, view.state.doc.length));
        view.dispatch({selection: EditorSelection.single(Math.max(0, Math.min(start, to)), to)});
      },
    },
    placeholder: {
      get: () => placeholderValue,
      set(text) {
        placeholderValue = String(text);
        view.dispatch({effects: placeholderText.reconfigure(placeholder(placeholderValue))});
      },
    },
  });
  // The editable's own input events come before the editor has read the edit; the field's
  // come once its value holds it.
  field.addEventListener('input', (event) => {
    if (event.isTrusted) event.stopImmediatePropagation();
  });
  keepKeysWhileFocused(field);
  return field;
}

/**
 * Lets keys edit the field only while it has the focus. The webview keeps the selection in an
 * editable element when a click gives the focus to a button or to no element, and keys then
 * edit that selection and bring the focus back; a text area loses its selection instead, so the
 * field drops it too. Its own selection stays, for when the focus returns.
 * @param {HTMLElement} field
 */
function keepKeysWhileFocused(field) {
  const dropSelection = () => {
    const selection = document.getSelection();
    if (selection !== null && field.contains(selection.anchorNode)) selection.removeAllRanges();
  };
  document.addEventListener('focusin', (event) => {
    if (!field.contains(/** @type {Node} */ (event.target))) dropSelection();
  });
  // With no element to go to, the focus lands on the page once the event is over; a window
  // that loses the focus keeps the selection.
  field.addEventListener('focusout', (event) => {
    if (event.relatedTarget !== null) return;
    setTimeout(() => {
      if (document.hasFocus() && !field.contains(document.activeElement)) dropSelection();
    });
  });
}
