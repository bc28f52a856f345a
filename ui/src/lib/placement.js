/** Where the entity tooltip goes, in window coordinates (CSS pixels). */

/** Gap between the highlight and the tooltip. */
export const ANCHOR_GAP = 6;
/** Margin the tooltip keeps from the window's edges. */
export const EDGE_MARGIN = 8;

/**
 * Places the tooltip below the highlight, left-aligned with it, kept inside the window; when it
 * does not fit below it goes above.
 * @param {{left: number, top: number, bottom: number}} anchor the highlight's box
 * @param {{width: number, height: number}} size the tooltip's box
 * @param {{width: number, height: number}} viewport the window's inner size
 * @returns {{left: number, top: number}} the tooltip's position
 */
export function placeTooltip(anchor, size, viewport) {
  let left = anchor.left;
  if (left + size.width > viewport.width - EDGE_MARGIN)
    left = viewport.width - EDGE_MARGIN - size.width;
  left = Math.max(left, EDGE_MARGIN);

  let top = anchor.bottom + ANCHOR_GAP;
  if (top + size.height > viewport.height - EDGE_MARGIN)
    top = anchor.top - ANCHOR_GAP - size.height;
  top = Math.max(top, EDGE_MARGIN);
  return {left, top};
}
