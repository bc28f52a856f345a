import assert from 'node:assert/strict';
import {test} from 'node:test';

import {parseNumberField} from '../src/lib/number_field.js';
import {chooseModel, linesToList, setPath, sortedByCodeUnits, termsFromLines} from '../src/lib/settings_values.js';

test('number fields store finite numbers and keep the last value otherwise', () => {
  const cases = [
    ['9', false, 9],
    ['0.35', false, 0.35],
    ['1e-6', false, 1e-6],
    ['12.6', true, 13],
    ['7', true, 7],
    ['-3', true, -3],
    ['4000', true, 4000],
    ['', false, null],
    ['  ', true, null],
    ['abc', false, null],
    ['1,5', false, null],
    ['1e999', false, null],
    ['0x10', true, null],
  ];
  for (const [text, whole, stored] of cases) {
    assert.equal(
        parseNumberField(/** @type {string} */ (text), /** @type {boolean} */ (whole)), stored,
        text);
  }
});

test('multi-line fields store trimmed, non-empty lines', () => {
  assert.deepEqual(linesToList('\n  alpha  \n\n\r\nbeta\r'), ['alpha', 'beta']);
  assert.deepEqual(linesToList(''), []);
  assert.deepEqual(
      termsFromLines(['Zeus']), [{value: 'Zeus', entity_type: 'PROJECT', aliases: []}]);
});

test('allow-list values are shown in UTF-16 code unit order', () => {
  // U+1F600 is stored as a surrogate pair starting 0xD83D, which sorts before U+FF01.
  assert.deepEqual(
      sortedByCodeUnits(['é', 'b', '！', '😀', 'B', 'a']), ['B', 'a', 'b', 'é', '😀', '！']);
});

test('the configured model stays when installed, else the first one is chosen', () => {
  assert.equal(chooseModel(['a:1', 'b:2'], 'b:2'), 'b:2');
  assert.equal(chooseModel(['a:1', 'b:2'], 'c:3'), 'a:1');
  assert.equal(chooseModel([], 'c:3'), null);
});

test('setPath writes nested members in place', () => {
  const record = {ollama: {model: 'x', url: 'u'}};
  setPath(record, ['ollama', 'model'], 'y');
  assert.deepEqual(record, {ollama: {model: 'y', url: 'u'}});
});
