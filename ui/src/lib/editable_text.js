/**
 * The text of a plain-text editable element, read the way the user sees it: the text nodes'
 * data, a line break between blocks (div, p) and one for each <br> followed by more of its
 * block's content. What the webview's editing puts at a block's end only to hold a line open, a
 * last <br> or a last line break, adds no character.
 *
 * Offsets count UTF-16 code units of that text, as a text field's selection does.
 */

const TEXT_NODE = 3;
const ELEMENT_NODE = 1;
const BLOCK_NAMES = new Set(['DIV', 'P']);

/**
 * @typedef {{nodeType: number, nodeName: string, childNodes: ArrayLike<DomNode>,
 *     data?: string}} DomNode
 */

/** The walk over an editable's nodes that writes its text; the queries below hook into it. */
class LineWriter {
  constructor() {
    /** @type {string[]} */
    this.parts = [];
    this.length = 0;
    /** Whether some line has been written, even an empty one. */
    this.started = false;
    /** A block edge passed since the last content: one line break owed before the next. */
    this.edgeOwed = false;
    /** The <br> met since the last content of the current block. */
    this.heldBreaks = 0;
    /**
     * Whether the last content ends with a line break. At the end of its block that break only
     * ends the line, and shows nothing; before more of the block, it is a line break.
     */
    this.heldNewline = false;
  }

  /** @returns {number} the line breaks the next content of the same block starts with */
  owed() {
    return (this.heldNewline ? 1 : 0) + (this.edgeOwed ? 1 : 0) + this.heldBreaks;
  }

  /**
   * @returns {number} the line breaks owed at a block's end: neither the last <br> held, which
   *     only holds its line open, nor a held line break count there
   */
  owedAtEnd() {
    return this.heldBreaks > 0 || this.heldNewline ? this.owed() - 1 : this.owed();
  }

  /** @param {string} text */
  push(text) {
    this.parts.push(text);
    this.length += text.length;
  }

  /** @param {string} text some of a line, never empty */
  write(text) {
    const owed = this.owed();
    if (owed > 0) this.push('\n'.repeat(owed));
    this.edgeOwed = false;
    this.heldBreaks = 0;
    this.started = true;
    this.heldNewline = text.endsWith('\n');
    this.push(this.heldNewline ? text.slice(0, -1) : text);
  }

  /** A block starts or ends. */
  edge() {
    if (this.heldBreaks > 0) {
      const owed = this.owedAtEnd();
      if (owed > 0) this.push('\n'.repeat(owed));
      this.heldBreaks = 0;
      this.edgeOwed = false;
      this.started = true;
    }
    this.heldNewline = false;
    if (this.started) this.edgeOwed = true;
  }

  /**
   * Walks `node`'s children.
   * @param {DomNode} node
   * @param {(parent: DomNode, index: number) => boolean} [visit] asked before each child and
   *     once after the last (index = number of children); true stops the walk
   * @returns {boolean} whether the walk was stopped
   */
  walk(node, visit) {
    const children = node.childNodes;
    for (let index = 0; index < children.length; ++index) {
      if (visit !== undefined && visit(node, index)) return true;
      const child = children[index];
      if (child.nodeType === TEXT_NODE) {
        if (child.data) this.write(child.data);
      } else if (child.nodeType === ELEMENT_NODE) {
        if (child.nodeName === 'BR') {
          this.heldBreaks += 1;
        } else if (BLOCK_NAMES.has(child.nodeName)) {
          this.edge();
          if (this.walk(child, visit)) return true;
          this.edge();
        } else if (this.walk(child, visit)) {
          return true;
        }
      }
    }
    return visit !== undefined && visit(node, children.length);
  }

  /** @returns {string} */
  text() {
    this.edge();
    return this.parts.join('');
  }
}

/**
 * @param {DomNode} root the editable element
 * @returns {string} its text
 */
export function textOf(root) {
  const writer = new LineWriter();
  writer.walk(root);
  return writer.text();
}

/**
 * @param {DomNode} parent
 * @param {number} index
 * @param {DomNode} root
 * @returns {boolean} whether the boundary point (parent, index) closes a line: the end of a
 *     block, where a <br> held is a placeholder
 */
function endsBlock(parent, index, root) {
  return index === parent.childNodes.length &&
      (parent === root || BLOCK_NAMES.has(parent.nodeName));
}

/**
 * @param {LineWriter} writer at the boundary point (parent, index) of its walk
 * @param {DomNode} parent
 * @param {number} index
 * @param {DomNode} root
 * @returns {number} the text offset of that boundary point
 */
function offsetAt(writer, parent, index, root) {
  return writer.length + (endsBlock(parent, index, root) ? writer.owedAtEnd() : writer.owed());
}

/**
 * @param {DomNode} root the editable element
 * @param {DomNode} container a DOM boundary point's node, inside `root`
 * @param {number} offset the boundary point's offset
 * @returns {number} the text offset of that boundary point, or the text's length when it is not
 *     inside `root`
 */
export function offsetOf(root, container, offset) {
  const writer = new LineWriter();
  let found = -1;
  writer.walk(root, (parent, index) => {
    // Once found, the walk goes on only to learn the text's length.
    if (found >= 0) return false;
    const child = parent.childNodes[index];
    if (child === container && (child.nodeType === TEXT_NODE || child.nodeName === 'BR')) {
      // Inside a <br> is before it.
      found = writer.length + writer.owed() + (child.nodeType === TEXT_NODE ? offset : 0);
    } else if (parent === container && index === offset) {
      found = offsetAt(writer, parent, index, root);
    }
    return false;
  });
  const length = writer.text().length;
  return found >= 0 ? Math.min(found, length) : length;
}

/**
 * @param {DomNode} root the editable element
 * @param {number} target a text offset
 * @returns {{node: DomNode, offset: number}} the first DOM boundary point at that offset; the
 *     end of `root` for an offset past the text
 */
export function positionAt(root, target) {
  const writer = new LineWriter();
  /** @type {{node: DomNode, offset: number}|null} */
  let position = null;
  writer.walk(root, (parent, index) => {
    const child = parent.childNodes[index];
    const start = offsetAt(writer, parent, index, root);
    if (child?.nodeType === TEXT_NODE) {
      // Past a last line break is where the next line starts, after the next node or block edge.
      const data = child.data ?? '';
      const length = data.endsWith('\n') ? data.length - 1 : data.length;
      if (data !== '' && target >= start && target <= start + length) {
        position = {node: child, offset: target - start};
      }
    } else if ((child === undefined || child.nodeName === 'BR') && target === start) {
      position = {node: parent, offset: index};
    }
    return position !== null;
  });
  return position ?? {node: root, offset: root.childNodes.length};
}

/**
 * A block is closed after this many lines or this many UTF-16 code units, at the first line break
 * between two lines of text.
 */
export const BLOCK_LINES = 64;
export const BLOCK_UNITS = 4096;

/**
 * Cuts a text into blocks of whole lines, small enough that an edit lays out one block only.
 * Joined with line breaks, the blocks give the text back. A text without two lines of text in a
 * row stays one block.
 * @param {string} text
 * @returns {string[]} none for an empty text
 */
export function lineBlocks(text) {
  if (text === '') return [];
  const blocks = [];
  let start = 0;
  let lines = 0;
  for (let end = text.indexOf('\n'); end !== -1; end = text.indexOf('\n', end + 1)) {
    ++lines;
    // Only between two lines of text: the webview's editing mishandles a block that starts or
    // ends with an empty line next to another block.
    const betweenText =
        end > start && text[end - 1] !== '\n' && end + 1 < text.length && text[end + 1] !== '\n';
    if (betweenText && (lines >= BLOCK_LINES || end - start >= BLOCK_UNITS)) {
      blocks.push(text.slice(start, end));
      start = end + 1;
      lines = 0;
    }
  }
  blocks.push(text.slice(start));
  return blocks;
}

/**
 * @param {string} block one of `lineBlocks`
 * @returns {boolean} whether its element needs a closing <br> to show its last, empty line
 */
export function needsPlaceholder(block) {
  return block === '' || block.endsWith('\n');
}

/**
 * @param {string} text
 * @returns {string} the text with every CR LF and lone CR made a LF, as a text field's value has
 */
export function normalizeLineBreaks(text) {
  return text.replace(/\r\n?/g, '\n');
}
