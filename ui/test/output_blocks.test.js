import assert from 'node:assert/strict';
import {test} from 'node:test';

import {blockSize, cutBlocks, estimatedRows} from '../src/lib/output_blocks.js';
import {segmentOutput} from '../src/lib/segments.js';

/**
 * @param {ReturnType<typeof cutBlocks>} blocks
 * @returns {string[]} each block's text, highlights as [id:text]
 */
function describe(blocks) {
  return blocks.map(
      (block) => block.pieces
                     .map((piece) => ('entity' in piece ? `[${piece.entity.id}:${piece.text}]` :
                                                          piece.text))
                     .join(''));
}

test('blocks close at the first line end past the target size', () => {
  const text = 'ab\ncd\nef\ngh\n';
  const blocks = cutBlocks(segmentOutput(text, [{id: 'e1', type: 'IPV4', start: 3, end: 5}]), {units: 4, maxUnits: 100, leading: 0, leadingUnits: 0});
  assert.deepEqual(describe(blocks), ['ab\n[e1:cd]\n', 'ef\ngh\n']);
  assert.deepEqual(blocks.map((block) => [block.start, block.end]), [[0, 6], [6, 12]]);
});

test('a line longer than the maximum is cut outside highlights and surrogate pairs', () => {
  const cases = [
    // name, text, entities, expected blocks (target 4, maximum 6)
    ['plain line', 'abcdefghijklm', [], ['abcdef', 'ghijkl', 'm']],
    ['highlight kept whole', 'abcdefgh', [{id: 'e1', type: 'URL', start: 4, end: 8}],
     ['abcd[e1:efgh]']],
    ['emoji kept whole', 'abcde😀fgh', [], ['abcde', '😀fgh']],
    ['line end inside the limit', 'abcde\nfghij\n', [], ['abcde\n', 'fghij\n']],
  ];
  for (const [name, text, entities, expected] of cases) {
    assert.deepEqual(describe(cutBlocks(segmentOutput(text, entities), {units: 4, maxUnits: 6, leading: 0, leadingUnits: 0})), expected, name);
  }
});

test('blocks cover any text exactly, whole lines first, highlights whole', () => {
  let seed = 7;
  const random = (bound) => {
    seed = (seed * 1103515245 + 12345) % 2147483648;
    return seed % bound;
  };
  const alphabet = ['a', 'b', ' ', '\n', 'é', '😀', '\t'];
  for (let round = 0; round < 300; ++round) {
    let text = '';
    const length = random(400);
    while (text.length < length) text += alphabet[random(alphabet.length)];
    // Entities start and end between characters, as the engine's do.
    const boundary = (at) => (/[\ud800-\udbff]/.test(text[at - 1] ?? '') ? at + 1 : at);
    const entities = [];
    for (let i = 0; i < random(12); ++i) {
      const start = boundary(random(text.length + 1));
      entities.push({id: `e${i}`, type: 'IPV4', start, end: boundary(start + random(20))});
    }
    const pieces = segmentOutput(text, entities.filter((entity) => entity.end <= text.length));
    const units = 1 + random(40);
    const maxUnits = units + 1 + random(60);
    const blocks = cutBlocks(pieces, {units, maxUnits, leading: 0, leadingUnits: 0});
    const context = JSON.stringify({text, units, maxUnits});
    assert.equal(blocks.map((block) => block.pieces.map((piece) => piece.text).join('')).join(''),
                 text, context);
    assert.deepEqual(blocks.flatMap((block) => block.pieces.filter((piece) => 'entity' in piece)),
                     pieces.filter((piece) => 'entity' in piece), context);
    let position = 0;
    blocks.forEach((block, i) => {
      const blockText = text.slice(block.start, block.end);
      assert.equal(block.start, position, context);
      assert.equal(block.pieces.map((piece) => piece.text).join(''), blockText, context);
      position = block.end;
      const endsInHighlight = 'entity' in block.pieces[block.pieces.length - 1];
      if (!endsInHighlight) assert.ok(blockText.length <= maxUnits, context);
      if (i < blocks.length - 1 && !endsInHighlight) {
        assert.ok(blockText.endsWith('\n') || blockText.length >= maxUnits - 1, context);
      }
      assert.ok(!/[\ud800-\udbff]$/.test(blockText), context);
    });
  }
});

test('longer texts get longer blocks after the first ones, about 256 in all', () => {
  assert.deepEqual(blockSize(10), {units: 4096, maxUnits: 16384, leading: 16, leadingUnits: 4096});
  const size = blockSize(20_000_000);
  assert.deepEqual(size, {units: 83061, maxUnits: 332244, leading: 16, leadingUnits: 4096});
  const line = 'x'.repeat(99) + '\n';
  const blocks = cutBlocks([{text: line.repeat(200_000)}], size);
  assert.ok(blocks.slice(0, 16).every((block) => block.end - block.start < 4096 + 100));
  assert.ok(blocks.slice(16, -1).every((block) => block.end - block.start >= 83061));
  assert.ok(blocks.length <= 256, String(blocks.length));
});

test('estimated rows count each line, wrapped lines for each full row', () => {
  const text = 'abcdefghij\n\nabc\nabcdefghijk';
  assert.equal(estimatedRows(text, 0, text.length, 5), 2 + 1 + 1 + 3);
  assert.equal(estimatedRows(text, 11, 16, 5), 2);  // '\nabc\n': an empty line and 'abc'
  assert.equal(estimatedRows('', 0, 0, 5), 0);
});
