/**
 * Cuts the output into blocks of whole lines. Each block is laid out and painted only while it is
 * near the visible part of the panel (the style sheet skips the others), so showing a result costs
 * about the same whatever its length. Until a block has been shown once, the panel reserves its
 * estimated height, so the scroll bar is right from the start.
 *
 * Blocks end after a line end, which the block keeps: the text of the blocks, put end to end, is
 * the output text, and a selection across blocks reads as the same text. A line longer than the
 * blocks' maximum size has to be cut inside; the cut then shows as a line break.
 */

import {keepSurrogatePair} from './surrogate_pairs.js';

/** A block closes at the first line end after this many UTF-16 code units, or more. */
export const BLOCK_UNITS = 4096;
/**
 * Longer texts get longer blocks, so that there are about this many: the webview's own work for
 * each block grows faster than their number (1,200 blocks cost it 0.2 s at the first frame,
 * 4,800 blocks 3.6 s).
 */
export const MAX_BLOCKS = 256;
/** The first blocks, those in sight when a result arrives, keep the smallest size. */
export const LEADING_BLOCKS = 16;

/**
 * @typedef {{units: number, maxUnits: number, leading: number, leadingUnits: number}} BlockSize
 *     the target size of the blocks and the size above which a line is cut (never inside a
 *     highlight), but `leadingUnits` and four times that for the first `leading` blocks
 */

/**
 * @param {number} length the text's length in UTF-16 code units
 * @returns {BlockSize} the sizes of its blocks
 */
export function blockSize(length) {
  const rest = Math.max(0, length - LEADING_BLOCKS * BLOCK_UNITS);
  const units = Math.max(BLOCK_UNITS, Math.ceil(rest / (MAX_BLOCKS - LEADING_BLOCKS)));
  return {units, maxUnits: 4 * units, leading: LEADING_BLOCKS, leadingUnits: BLOCK_UNITS};
}

/**
 * @typedef {import('./segments.js').PlainPiece} PlainPiece
 * @typedef {import('./segments.js').HighlightPiece} HighlightPiece
 * @typedef {{start: number, end: number, pieces: Array<PlainPiece|HighlightPiece>}} Block
 *     a stretch [start, end) of the output text in code units, with its pieces in order
 */

/**
 * @param {ReadonlyArray<PlainPiece|HighlightPiece>} pieces a segmentation of the output text
 * @param {BlockSize} size
 * @returns {Block[]} blocks covering the pieces in order; plain pieces may be split between two
 *     blocks, highlights never are
 */
export function cutBlocks(pieces, size) {
  /** @type {Block[]} */
  const blocks = [];
  /** @type {Block} */
  let block = {start: 0, end: 0, pieces: []};
  let units = size.leading > 0 ? size.leadingUnits : size.units;
  let maxUnits = size.leading > 0 ? 4 * size.leadingUnits : size.maxUnits;
  const close = () => {
    blocks.push(block);
    block = {start: block.end, end: block.end, pieces: []};
    if (blocks.length === size.leading) {
      units = size.units;
      maxUnits = size.maxUnits;
    }
  };
  for (const piece of pieces) {
    if ('entity' in piece) {
      block.pieces.push(piece);
      block.end += piece.text.length;
      if (block.end - block.start >= maxUnits) close();
      continue;
    }
    const text = piece.text;
    let offset = 0;
    while (offset < text.length) {
      const used = block.end - block.start;
      const lineEnd = text.indexOf('\n', offset + Math.max(0, units - used - 1));
      let stop;
      if (lineEnd >= 0 && used + lineEnd + 1 - offset <= maxUnits) {
        stop = lineEnd + 1;
      } else if (used + text.length - offset < maxUnits) {
        stop = text.length;
      } else {
        // No line end between the target and the maximum: the last one before, if any, or a cut.
        const lastLineEnd = text.lastIndexOf('\n', offset + maxUnits - used - 1);
        stop = lastLineEnd >= offset ? lastLineEnd + 1 :
                                       keepSurrogatePair(text, offset + maxUnits - used);
      }
      if (stop > offset) block.pieces.push({text: text.slice(offset, stop)});
      block.end += stop - offset;
      offset = stop;
      const size = block.end - block.start;
      if (size >= maxUnits || (text[stop - 1] === '\n' && size >= units) || offset < text.length) {
        close();
      }
    }
  }
  if (block.pieces.length > 0) blocks.push(block);
  return blocks;
}

/**
 * @param {string} text the output text
 * @param {number} start
 * @param {number} end a stretch of `text`
 * @param {number} unitsPerRow how many code units one wrapped row holds
 * @returns {number} the rows the stretch takes once wrapped: each line one row or more
 */
export function estimatedRows(text, start, end, unitsPerRow) {
  let rows = 0;
  let lineStart = start;
  while (lineStart < end) {
    const lineEnd = text.indexOf('\n', lineStart);
    const stop = lineEnd < 0 || lineEnd >= end ? end : lineEnd;
    rows += Math.max(1, Math.ceil((stop - lineStart) / unitsPerRow));
    lineStart = stop + 1;
  }
  return rows;
}
