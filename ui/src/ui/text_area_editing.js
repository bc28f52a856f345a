/**
 * The editing keys and undo steps of a text area, given to the input's editor. The rules were
 * checked key for key against a <textarea> in this webview, with Ctrl+Z and Ctrl+Y bound to its
 * undo and redo:
 * - one undo step holds a run of typing, Return, BackSpace and Delete at the same place, however
 *   slow; moving the caret or the selection ends it;
 * - a paste and a cut are steps of their own; a word deletion (Ctrl+BackSpace, Ctrl+Delete)
 *   starts a new step, which the typing after it joins;
 * - undoing a step that began with a deletion selects the text it puts back; undoing another
 *   brings back the selection from before the step; redo leaves the caret after the redone edit.
 * Return, BackSpace, Home and End insert, delete and move as in a text area, with none of an
 * indenting editor's extras.
 */

import {deleteCharBackwardStrict, deleteCharForward, deleteGroupBackward, deleteGroupForward, history, invertedEffects, isolateHistory, redo, standardKeymap, undo} from '@codemirror/commands';
import {EditorSelection, EditorState, StateEffect, Transaction} from '@codemirror/state';
import {EditorView, keymap} from '@codemirror/view';

/**
 * Steps are told apart by place, never by time. The history isolates a step by forgetting the
 * previous edit's time, so the delay must stay finite: a day.
 */
const NEW_STEP_DELAY_MS = 24 * 60 * 60 * 1000;

/**
 * Whether an edit is a deletion. Each edit leaves one in its undo step, the step's first edit
 * last, and undo and redo carry them over; undoing a step reads whether a deletion began it.
 */
const deletes = StateEffect.define();

/** The editor's extension: the keys, the history and its steps. */
export const textAreaEditing = [
  history({newGroupDelay: NEW_STEP_DELAY_MS}),
  invertedEffects.of((tr) => {
    const carried = tr.effects.filter((effect) => effect.is(deletes));
    return carried.length > 0 || !tr.docChanged ? carried : [deletes.of(tr.isUserEvent('delete'))];
  }),
  EditorState.transactionExtender.of(
      (tr) => tr.isUserEvent('input.paste') || tr.isUserEvent('delete.cut') ?
          {annotations: isolateHistory.of('full')} :
          null),
  EditorView.domEventHandlers({beforeinput: typeText}),
  keymap.of([
    {key: 'Enter', run: insertLineBreak, shift: insertLineBreak},
    {key: 'Backspace', run: deleteCharBackwardStrict, shift: deleteCharBackwardStrict},
    {key: 'Delete', run: deleteCharForward},
    {key: 'Home', run: toLineEdge(false, false), shift: toLineEdge(false, true)},
    {key: 'End', run: toLineEdge(true, false), shift: toLineEdge(true, true)},
    {key: 'Mod-Backspace', run: inNewStep(deleteGroupBackward)},
    {key: 'Mod-Delete', run: inNewStep(deleteGroupForward)},
    {key: 'Mod-z', run: undoSelectingRestored, preventDefault: true},
    {key: 'Mod-y', run: redoCaretAfter, preventDefault: true},
    {key: 'Mod-Shift-z', run: redoCaretAfter, preventDefault: true},
    ...standardKeymap,
  ]),
];

/**
 * Puts typed text in place of the selection as an edit of the editor's own, before the webview
 * edits the page: the editor then has no edit of the page to read back, which cost a few
 * milliseconds a key. A composition, from its start on, stays with the webview and the editor.
 * @param {InputEvent} event
 * @param {EditorView} view
 * @returns {boolean} whether the text went in
 */
function typeText(event, view) {
  if (event.inputType !== 'insertText' || event.data === null || event.isComposing ||
      view.compositionStarted) {
    return false;
  }
  view.dispatch(
      view.state.replaceSelection(event.data), {scrollIntoView: true, userEvent: 'input.type'});
  return true;
}

/**
 * Puts a line break in place of the selection, as typing does, so it joins the typing's step.
 * @param {EditorView} view
 * @returns {boolean}
 */
function insertLineBreak(view) {
  view.dispatch(view.state.replaceSelection('\n'), {scrollIntoView: true, userEvent: 'input.type'});
  return true;
}

/**
 * @param {boolean} forward to the end of the line as shown, or to its start
 * @param {boolean} extend whether the selection grows to there, or the caret goes there
 * @returns {(view: EditorView) => boolean} the command of Home or End, with or without Shift
 */
function toLineEdge(forward, extend) {
  return (view) => {
    const {ranges, mainIndex} = view.state.selection;
    const moved = ranges.map((range) => {
      const edge = view.moveToLineBoundary(range, forward);
      return extend ? EditorSelection.range(range.anchor, edge.head) : edge;
    });
    view.dispatch({
      selection: EditorSelection.create(moved, mainIndex),
      scrollIntoView: true,
      userEvent: 'select',
    });
    return true;
  };
}

/**
 * @param {(view: EditorView) => boolean} command
 * @returns {(view: EditorView) => boolean} the command, its edit starting a new undo step
 */
function inNewStep(command) {
  return (view) => {
    view.dispatch({annotations: isolateHistory.of('before')});
    return command(view);
  };
}

/**
 * @param {EditorView} view
 * @returns {boolean} whether there was a step to undo
 */
function undoSelectingRestored(view) {
  return undo({
    state: view.state,
    dispatch: (tr) => {
      view.dispatch(tr);
      const restored = insertedRange(tr);
      const marks = tr.effects.filter((effect) => effect.is(deletes));
      if (restored !== null && marks.at(-1)?.value) moveSelection(view, restored.from, restored.to);
    },
  });
}

/**
 * @param {EditorView} view
 * @returns {boolean} whether there was a step to redo
 */
function redoCaretAfter(view) {
  return redo({
    state: view.state,
    dispatch: (tr) => {
      view.dispatch(tr);
      let end = -1;
      tr.changes.iterChangedRanges((_fromA, _toA, _fromB, toB) => {
        end = toB;
      });
      if (end >= 0) moveSelection(view, end, end);
    },
  });
}

/**
 * @param {Transaction} tr
 * @returns {{from: number, to: number}|null} from the first to the last text it inserted, in
 *     the new text; null when it only deleted
 */
function insertedRange(tr) {
  let range = null;
  tr.changes.iterChangedRanges((_fromA, _toA, fromB, toB) => {
    if (toB > fromB) range = {from: range?.from ?? fromB, to: toB};
  });
  return range;
}

/**
 * Selects without making a step of the history: the undo or redo just made is the step.
 * @param {EditorView} view
 * @param {number} from
 * @param {number} to
 */
function moveSelection(view, from, to) {
  view.dispatch({
    selection: EditorSelection.single(from, to),
    annotations: Transaction.addToHistory.of(false),
    scrollIntoView: true,
  });
}
