import assert from 'node:assert/strict';
import {test} from 'node:test';

import {BLOCK_LINES, BLOCK_UNITS, lineBlocks, needsPlaceholder, normalizeLineBreaks, offsetOf, positionAt, textOf,} from '../src/lib/editable_text.js';

/**
 * A node of a small DOM, enough for the walk: elements by tag name, text nodes by their data.
 * @param {string} name
 * @param {...(object|string)} children strings are text nodes
 */
function el(name, ...children) {
  return {
    nodeType: 1,
    nodeName: name,
    childNodes: children.map((child) => typeof child === 'string' ? text(child) : child),
  };
}

/** @param {string} data */
function text(data) {
  return {nodeType: 3, nodeName: '#text', childNodes: [], data};
}

const br = () => el('BR');

/** The editable as the text field builds it for `value`. */
function built(value) {
  return el('DIV', ...lineBlocks(value).map((block) => {
    const children = block === '' ? [] : [block];
    return el('DIV', ...children, ...(needsPlaceholder(block) ? [br()] : []));
  }));
}

/** @returns {Array<{node: object, offset: number}>} every boundary point under `node` */
function boundaryPoints(node) {
  const points = [];
  const children = node.childNodes;
  if (node.nodeType === 3) {
    for (let offset = 0; offset <= node.data.length; ++offset) points.push({node, offset});
    return points;
  }
  for (let index = 0; index <= children.length; ++index) {
    points.push({node, offset: index});
    if (index < children.length) points.push(...boundaryPoints(children[index]));
  }
  return points;
}

/** A random text of short lines, empty lines and line breaks at either end. */
function randomText(random, length) {
  const pieces = ['a', 'bc', 'é', '😀', ' ', '\n', '\n', '\n\n', 'x'.repeat(50)];
  let value = '';
  while (value.length < length) value += pieces[Math.floor(random() * pieces.length)];
  return value;
}

/** A small seeded generator, so that a failure can be replayed. */
function seeded(seed) {
  let state = seed;
  return () => {
    state = (state * 1103515245 + 12345) % 2147483648;
    return state / 2147483648;
  };
}

test('the text reads as the webview shows it: blocks, line breaks and placeholders', () => {
  const cases = [
    [el('DIV'), ''],
    [el('DIV', br()), ''],
    [el('DIV', el('DIV', br())), ''],
    [el('DIV', 'abc'), 'abc'],
    [el('DIV', el('DIV', 'a'), el('DIV', 'b')), 'a\nb'],
    [el('DIV', el('DIV', 'a'), el('DIV', br()), el('DIV', 'b')), 'a\n\nb'],
    [el('DIV', el('DIV', br()), el('DIV', br())), '\n'],
    [el('DIV', el('DIV', 'abc', br())), 'abc'],
    [el('DIV', el('DIV', 'a\n', br())), 'a\n'],
    [el('DIV', el('DIV', 'a\n', br()), el('DIV', 'b')), 'a\n\nb'],
    // A line break that ends a block's content only ends its line.
    [el('DIV', 'a\nb\n', el('DIV', br())), 'a\nb\n'],
    [el('DIV', '\n'), ''],
    [el('DIV', '\n\n'), '\n'],
    [el('DIV', 'a\n'), 'a'],
    [el('DIV', 'a\n', 'b'), 'a\nb'],
    [el('DIV', 'a\n', br(), 'b'), 'a\n\nb'],
    [el('DIV', el('DIV', 'a\n'), el('DIV', 'b')), 'a\nb'],
    [el('DIV', 'a', br(), 'b'), 'a\nb'],
    [el('DIV', br(), br()), '\n'],
    [el('DIV', el('DIV', 'a', br(), br()), el('DIV', 'b')), 'a\n\nb'],
    [el('DIV', el('DIV', 'a'), 'b'), 'a\nb'],
    [el('DIV', el('DIV'), el('DIV', 'a')), 'a'],
    [el('DIV', el('DIV', el('DIV', 'a'), el('DIV', 'b'))), 'a\nb'],
    [el('DIV', el('DIV', 'a', el('SPAN', 'b'), 'c')), 'abc'],
    [el('DIV', '\n\nz'), '\n\nz'],
    [el('DIV', el('DIV', ''), el('DIV', 'a')), 'a'],
  ];
  for (const [root, expected] of cases) assert.equal(textOf(root), expected);
});

test('a text built into blocks reads back whole', () => {
  const random = seeded(7);
  const texts = ['', '\n', '\n\n', 'a', 'a\n', '\na', 'a\n\n', '\n'.repeat(200)];
  for (let i = 0; i < 300; ++i) texts.push(randomText(random, Math.floor(random() * 9000)));
  for (const value of texts) {
    assert.equal(textOf(built(value)), value, JSON.stringify(value.slice(0, 80)));
    assert.equal(lineBlocks(value).join('\n'), value);
  }
});

test('blocks are cut between two lines of text only, once past their size', () => {
  const random = seeded(11);
  for (let i = 0; i < 50; ++i) {
    const blocks = lineBlocks(randomText(random, 20_000));
    blocks.forEach((block, index) => {
      if (index > 0) assert.match(block, /^[^\n]/);
      if (index < blocks.length - 1) assert.match(block, /[^\n]$/);
    });
  }
  const lines = Array.from({length: 5000}, (_, n) => `ligne ${n} ${'x'.repeat(n % 300)}`);
  for (const block of lineBlocks(lines.join('\n'))) {
    const inBlock = block.split('\n');
    assert.ok(inBlock.length <= BLOCK_LINES);
    assert.ok(block.length - inBlock.at(-1).length <= BLOCK_UNITS);
  }
  assert.deepEqual(lineBlocks('x'.repeat(10_000)), ['x'.repeat(10_000)]);
  const doubleSpaced = 'ligne\n\n'.repeat(5000);
  assert.deepEqual(lineBlocks(doubleSpaced), [doubleSpaced]);
});

test('offsets and boundary points map onto each other', () => {
  const random = seeded(3);
  const roots = [
    built(''),
    built('\n\n'),
    built('ab\n\ncd\n'),
    el('DIV', 'a\nb\n', el('DIV', br())),
    el('DIV', el('DIV', 'a', br(), br()), el('DIV', br()), el('DIV', 'b', el('SPAN', 'c'))),
    el('DIV', el('DIV', 'a\n', br()), 'tail'),
  ];
  for (let i = 0; i < 40; ++i) roots.push(built(randomText(random, Math.floor(random() * 600))));
  for (const root of roots) {
    const value = textOf(root);
    for (let offset = 0; offset <= value.length; ++offset) {
      const {node, offset: at} = positionAt(root, offset);
      assert.equal(offsetOf(root, node, at), offset, `${JSON.stringify(value)} at ${offset}`);
    }
    // Every boundary point falls on the text, in document order.
    let previous = 0;
    for (const point of boundaryPoints(root)) {
      const offset = offsetOf(root, point.node, point.offset);
      assert.ok(
          offset >= previous && offset <= value.length,
          `${JSON.stringify(value)}: ${offset} after ${previous}`);
      previous = offset;
    }
  }
  const outside = text('elsewhere');
  assert.equal(offsetOf(built('abc'), outside, 0), 3);
  const short = built('ab');
  const past = positionAt(short, 99);
  assert.equal(offsetOf(short, past.node, past.offset), 2);
});

test(
    'an offset past a block\'s last line break falls on the next line, not behind the break',
    () => {
      const last = el('DIV', br());
      const pasted = el('DIV', 'a\nb\n', last);
      assert.deepEqual(positionAt(pasted, 4), {node: last, offset: 0});
      const closing = text('x\n');
      const next = el('DIV', 'y');
      const blocks = el('DIV', el('DIV', closing), next);
      assert.deepEqual(positionAt(blocks, 1), {node: closing, offset: 1});
      assert.deepEqual(positionAt(blocks, 2), {node: next.childNodes[0], offset: 0});
    });

test('line breaks become LF, as a text field\'s value has them', () => {
  assert.equal(normalizeLineBreaks('a\r\nb\rc\n\r\n'), 'a\nb\nc\n\n');
});
