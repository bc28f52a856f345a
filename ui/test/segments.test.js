import assert from 'node:assert/strict';
import {test} from 'node:test';

import {segmentOutput} from '../src/lib/segments.js';

/**
 * @param {ReturnType<typeof segmentOutput>} pieces
 * @returns {string[]} plain pieces as text, highlights as [id:text]
 */
function describe(pieces) {
  return pieces.map(
      (piece) => ('entity' in piece ? `[${piece.entity.id}:${piece.text}]` : piece.text));
}

test('plain pieces surround highlights and cover the whole text', () => {
  const text = 'host <IPV4_1> user <USER_1>';
  const pieces = segmentOutput(text, [
    {id: 'e1', type: 'IPV4', start: 5, end: 13},
    {id: 'e2', type: 'USERNAME', start: 19, end: 27},
  ]);
  assert.deepEqual(describe(pieces), ['host ', '[e1:<IPV4_1>]', ' user ', '[e2:<USER_1>]']);
  assert.equal(pieces.map((piece) => piece.text).join(''), text);
});

test('overlapping and empty entities are not highlighted', () => {
  const pieces = segmentOutput('abcdefghij', [
    {id: 'late', type: 'URL', start: 4, end: 9},
    {id: 'first', type: 'DOMAIN', start: 2, end: 6},
    {id: 'empty', type: 'IPV4', start: 8, end: 8},
    {id: 'tie', type: 'EMAIL', start: 2, end: 3},
  ]);
  // Equal starts keep the result's order, so "first" wins over "tie".
  assert.deepEqual(describe(pieces), ['ab', '[first:cdef]', 'ghij']);
});

test('positions are UTF-16 code units, so a value after an emoji is exact', () => {
  const text = '😀 é <IPV4_1>!';
  const start = text.indexOf('<');
  const pieces = segmentOutput(text, [{id: 'e1', type: 'IPV4', start, end: start + 8}]);
  assert.deepEqual(describe(pieces), ['😀 é ', '[e1:<IPV4_1>]', '!']);
});

test('animation indexes count highlights and stop at 40', () => {
  const entities = Array.from(
      {length: 45}, (_, i) => ({id: `e${i}`, type: 'UUID', start: 2 * i, end: 2 * i + 1}));
  const indexes = segmentOutput('x'.repeat(90), entities)
                      .filter((piece) => 'entity' in piece)
                      .map((piece) => /** @type {any} */ (piece).index);
  assert.deepEqual(indexes.slice(0, 3), [0, 1, 2]);
  assert.deepEqual(indexes.slice(39), [39, 40, 40, 40, 40, 40]);
});

test('segmentation matches the plain stable sort on random entity lists', () => {
  // The plain version: always sort, then walk.
  const plain = (text, entities) => {
    const spans = entities.filter((entity) => entity.end > entity.start)
                      .sort((a, b) => a.start - b.start);
    const pieces = [];
    let cursor = 0;
    for (const entity of spans) {
      if (entity.start < cursor) continue;
      if (entity.start > cursor) pieces.push(text.slice(cursor, entity.start));
      pieces.push(`[${entity.id}:${text.slice(entity.start, entity.end)}]`);
      cursor = entity.end;
    }
    if (cursor < text.length) pieces.push(text.slice(cursor));
    return pieces;
  };
  let seed = 11;
  const random = (bound) => {
    seed = (seed * 1103515245 + 12345) % 2147483648;
    return seed % bound;
  };
  const text = 'abcdefghijklmnopqrstuvwxyz'.repeat(4);
  for (let round = 0; round < 500; ++round) {
    const entities = Array.from({length: random(15)}, (_, i) => {
      const start = random(text.length);
      return {id: `e${i}`, type: 'IPV4', start, end: Math.min(text.length, start + random(9))};
    });
    if (round % 2 === 0) entities.sort((a, b) => a.start - b.start);  // already in order
    assert.deepEqual(describe(segmentOutput(text, entities)), plain(text, entities),
                     JSON.stringify(entities));
  }
});
