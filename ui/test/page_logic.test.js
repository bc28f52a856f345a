import assert from 'node:assert/strict';
import {test} from 'node:test';

import {lookupElements, PAGE_IDS} from '../src/lib/elements.js';
import {placeTooltip} from '../src/lib/placement.js';
import {isApplePlatform, matchShortcut, runHint} from '../src/lib/platform.js';

test('tooltip placement keeps 8 px from the edges and flips above when needed', () => {
  const viewport = {width: 1000, height: 700};
  const size = {width: 300, height: 200};
  const cases = [
    // name, anchor, expected
    ['below, left-aligned', {left: 100, top: 100, bottom: 120}, {left: 100, top: 126}],
    ['pushed left from the right edge', {left: 800, top: 100, bottom: 120}, {left: 692, top: 126}],
    ['above when the bottom would pass', {left: 100, top: 600, bottom: 620}, {left: 100, top: 394}],
    ['never above the top margin', {left: 100, top: 150, bottom: 495}, {left: 100, top: 8}],
  ];
  for (const [name, anchor, expected] of cases) {
    assert.deepEqual(placeTooltip(/** @type {any} */ (anchor), size, viewport), expected, name);
  }
  // Wider than the window: the left margin wins over the right one.
  assert.deepEqual(
      placeTooltip(
          {left: 50, top: 10, bottom: 20}, {width: 400, height: 50}, {width: 300, height: 700}),
      {left: 8, top: 26});
});

test('Apple platforms use the Command key and its hint', () => {
  assert.equal(isApplePlatform('MacIntel', ''), true);
  assert.equal(isApplePlatform('', 'Mozilla/5.0 (iPhone; CPU iPhone OS 17_0)'), true);
  assert.equal(isApplePlatform('Linux x86_64', 'Mozilla/5.0 (Macintosh)'), false);
  assert.equal(runHint(true), '⌘↵');
  assert.equal(runHint(false), 'Ctrl+↵');
});

test('shortcuts match in table order, letters in either case', () => {
  const press = (key, mods = {}) =>
      ({key, ctrlKey: false, metaKey: false, shiftKey: false, altKey: false, ...mods});
  const cases = [
    [press('Enter', {ctrlKey: true}), false, 'run'],
    [press('n', {ctrlKey: true}), false, 'new-session'],
    [press('N', {ctrlKey: true, shiftKey: true}), false, 'new-session'],
    [press('C', {ctrlKey: true, shiftKey: true}), false, 'copy'],
    [press('c', {ctrlKey: true}), false, null],
    [press('M', {ctrlKey: true, shiftKey: true}), false, 'mark'],
    [press('m', {metaKey: true}), true, 'mark'],
    [press('m', {ctrlKey: true}), true, null],
    [press('m', {ctrlKey: true, altKey: true}), false, null],
    [press('Escape'), false, 'close-tooltip'],
    [press('Enter'), false, null],
  ];
  for (const [event, apple, action] of cases) {
    assert.equal(matchShortcut(event, apple), action, JSON.stringify(event));
  }
});

test('the page looks up 21 distinct ids and names the one that is missing', () => {
  assert.equal(new Set(PAGE_IDS).size, 21);
  const present = new Set(PAGE_IDS.filter((id) => id !== 'copy'));
  const doc = {getElementById: (id) => (present.has(id) ? /** @type {any} */ ({id}) : null)};
  assert.throws(
      () => lookupElements(doc, PAGE_IDS), {message: 'élément « copy » absent du gabarit'});
});
