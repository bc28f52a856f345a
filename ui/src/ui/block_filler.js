/**
 * Puts the highlights into the output's blocks that were first shown as plain text, a few at a
 * time between frames, so that a result with tens of thousands of highlights never holds the
 * page for long. The blocks the user can see come first, also after a scroll; the rest follow in
 * reading order.
 *
 * A block the user's selection touches waits until the selection collapses or leaves it: filling
 * shortens the block's text node, and the selection would lose the part it held in that node.
 */

/** Time spent filling blocks per frame; the frame then styles what was added. */
const SLICE_MS = 8;

/**
 * @template Block
 */
export class BlockFiller {
  /**
   * @param {HTMLElement} output the scrolling panel holding the blocks
   * @param {(box: HTMLElement, block: Block) => void} fillBlock replaces a block's plain text by
   *     its pieces
   */
  constructor(output, fillBlock) {
    this.output = output;
    this.fillBlock = fillBlock;
    /** @type {Map<Element, Block>} blocks still shown as plain text */
    this.pending = new Map();
    /** @type {Element[]} the same, in reading order */
    this.order = [];
    /** @type {number} where the walk through `order` stands */
    this.next = 0;
    /** @type {number} how many blocks of `order` the walk has passed */
    this.walked = 0;
    this.frame = 0;
    /** @type {Set<Element>} blocks the walk passed while the selection touched them */
    this.held = new Set();
    this.fillHeld = () => {
      for (const box of this.held) this.fill(box);
      if (this.pending.size === 0) this.cancel();
    };
  }

  /**
   * Starts filling, after what the current frame shows; drops what an earlier result left.
   * @param {Array<[HTMLElement, Block]>} blocks in reading order
   * @param {number} first where in `blocks` to begin: the walk goes on to the end, then from
   *     the start
   */
  start(blocks, first) {
    this.cancel();
    this.pending = new Map(blocks);
    this.order = blocks.map(([box]) => box);
    this.next = Math.min(Math.max(first, 0), this.order.length - 1);
    this.frame = requestAnimationFrame(() => this.step());
    document.addEventListener('selectionchange', this.fillHeld);
  }

  /** Stops filling; the blocks not filled yet keep their plain text. */
  cancel() {
    cancelAnimationFrame(this.frame);
    this.pending = new Map();
    this.order = [];
    this.next = 0;
    this.walked = 0;
    this.held = new Set();
    document.removeEventListener('selectionchange', this.fillHeld);
  }

  /** Fills for one slice of time, the visible blocks first, then asks for the next frame. */
  step() {
    const deadline = performance.now() + SLICE_MS;
    for (const box of this.visibleBlocks()) this.fill(box);
    while (this.walked < this.order.length && performance.now() < deadline) {
      this.fill(this.order[this.next]);
      this.next = (this.next + 1) % this.order.length;
      this.walked += 1;
    }
    // Once the walk is done, what is left waits for the selection to let go of it.
    if (this.walked < this.order.length) {
      this.frame = requestAnimationFrame(() => this.step());
    } else if (this.pending.size === 0) {
      this.cancel();
    }
  }

  /**
   * Fills at once the first block still plain that `holds` picks.
   * @param {(block: Block) => boolean} holds
   */
  fillFirst(holds) {
    for (const [box, block] of this.pending) {
      if (holds(block)) {
        this.fill(box);
        return;
      }
    }
  }

  /** @param {Element} box */
  fill(box) {
    const block = this.pending.get(box);
    if (block === undefined) return;
    const selection = getSelection();
    if (selection && !selection.isCollapsed && selection.containsNode(box, true)) {
      this.held.add(box);
      return;
    }
    this.pending.delete(box);
    this.held.delete(box);
    this.fillBlock(/** @type {HTMLElement} */ (box), block);
  }

  /** @returns {Element[]} the blocks at the top, middle and bottom of the visible panel */
  visibleBlocks() {
    const panel = this.output.getBoundingClientRect();
    const x = panel.left + panel.width / 2;
    /** @type {Element[]} */
    const found = [];
    for (const y of [panel.top + 1, panel.top + panel.height / 2, panel.bottom - 1]) {
      const box = document.elementFromPoint(x, y)?.closest('.output-block');
      if (box && this.output.contains(box) && this.pending.has(box)) found.push(box);
    }
    return found;
  }
}
