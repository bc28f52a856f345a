import assert from 'node:assert/strict';
import {test} from 'node:test';

import {LargeInputHandler} from '../src/handlers/large_input_handler.js';

test('wrapping stops at a large length and comes back only well below it', () => {
  const input = {wrap: ''};
  const handler = new LargeInputHandler(/** @type {any} */ (input));
  const steps = [
    [10, 'soft'],
    [99_999, 'soft'],
    [100_000, 'off'],
    [99_999, 'off'],
    [100_000, 'off'],
    [90_000, 'off'],
    [89_999, 'soft'],
    [95_000, 'soft'],
    [100_001, 'off'],
    [0, 'soft'],
  ];
  assert.deepEqual(
      steps.map(([length]) => {
        handler.fitWrapping(length);
        return [length, input.wrap];
      }),
      steps);
});
