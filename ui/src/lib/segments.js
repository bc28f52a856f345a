/**
 * Cuts an anonymised text into plain pieces and highlights.
 *
 * Entity spans are UTF-16 code units of the output text, the unit of JavaScript string indices,
 * so they slice the text directly. Overlapping entities cannot both be highlighted: the one that
 * starts first wins, and the later one is only counted (legend, meta line). Empty spans are
 * skipped the same way.
 */

/** Highlights past this position share its animation delay. */
export const MAX_ANIMATION_INDEX = 40;

/**
 * @typedef {{id: string, type: string, start: number, end: number}} SpanEntity
 * @typedef {{text: string}} PlainPiece
 * @typedef {{text: string, entity: SpanEntity, index: number}} HighlightPiece
 */

/**
 * @param {string} text the output text
 * @param {ReadonlyArray<SpanEntity>} entities in the result's order
 * @returns {Array<PlainPiece|HighlightPiece>} pieces covering the text in order; a highlight
 *     carries its entity and its animation index (0, 1, 2 … capped at 40)
 */
export function segmentOutput(text, entities) {
  /** @type {Array<PlainPiece|HighlightPiece>} */
  const pieces = [];
  let cursor = 0;
  highlightedEntities(entities).forEach((entity, highlights) => {
    if (entity.start > cursor) pieces.push({text: text.slice(cursor, entity.start)});
    pieces.push({
      text: text.slice(entity.start, entity.end),
      entity,
      index: Math.min(highlights, MAX_ANIMATION_INDEX),
    });
    cursor = entity.end;
  });
  if (cursor < text.length) pieces.push({text: text.slice(cursor)});
  return pieces;
}

/**
 * @template {SpanEntity} Entity
 * @param {ReadonlyArray<Entity>} entities in the result's order
 * @returns {Entity[]} those that get a highlight, in reading order
 */
export function highlightedEntities(entities) {
  const spans = entities.filter((entity) => entity.end > entity.start);
  // Results usually list their entities in text order already; sorting is stable otherwise, so
  // equal starts keep the result's order either way.
  if (!spans.every((entity, i) => i === 0 || spans[i - 1].start <= entity.start)) {
    spans.sort((a, b) => a.start - b.start);
  }
  let cursor = 0;
  return spans.filter((entity) => {
    if (entity.start < cursor) return false;
    cursor = entity.end;
    return true;
  });
}
