/**
 * Element building. Texts only ever go in through textContent and attributes, never as markup,
 * so nothing the engine or the user wrote can become part of the document.
 */

/**
 * @param {string} tag
 * @param {{className?: string, text?: string, attributes?: Record<string, string>}} [options]
 * @returns {HTMLElement}
 */
export function element(tag, options = {}) {
  const node = document.createElement(tag);
  if (options.className) node.className = options.className;
  if (options.text !== undefined) node.textContent = options.text;
  for (const [name, value] of Object.entries(options.attributes ?? {})) {
    node.setAttribute(name, value);
  }
  return node;
}

/**
 * @param {HTMLElement} template a <template> element holding one root element
 * @returns {HTMLElement} a deep copy of that root
 */
export function cloneTemplate(template) {
  const content = /** @type {HTMLTemplateElement} */ (template).content;
  return /** @type {HTMLElement} */ (content.firstElementChild.cloneNode(true));
}

/**
 * @param {ParentNode} root
 * @param {string} selector
 * @returns {HTMLElement} the first match
 * @throws {Error} when the template lacks it, a build fault
 */
export function part(root, selector) {
  const found = root.querySelector(selector);
  if (found === null) throw new Error(`élément « ${selector} » absent du gabarit`);
  return /** @type {HTMLElement} */ (found);
}

/**
 * @param {KeyboardEvent} event
 * @returns {boolean} whether the key activates a button-like element: Enter or Space
 */
export function isActivationKey(event) {
  return event.key === 'Enter' || event.key === ' ';
}

/**
 * @param {KeyboardEvent} event
 * @returns {boolean} whether the key is Tab, with or without Shift (the webview names Shift+Tab
 *     "Unidentified" under X11, by its code only)
 */
export function isTabKey(event) {
  return event.key === 'Tab' || event.code === 'Tab';
}
