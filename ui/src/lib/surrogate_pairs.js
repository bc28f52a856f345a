/**
 * @param {string} text
 * @param {number} cut a position inside `text`, in UTF-16 code units
 * @returns {number} `cut`, or one less when it would part a surrogate pair
 */
export function keepSurrogatePair(text, cut) {
  const before = text.charCodeAt(cut - 1);
  return before >= 0xd800 && before <= 0xdbff ? cut - 1 : cut;
}
