import assert from 'node:assert/strict';
import {test} from 'node:test';

import {TOAST_LINE_UNITS, TOAST_LINES, toastText} from '../src/lib/toast_text.js';

test('a toast keeps line breaks, cuts long lines and shows a bounded number of lines', () => {
  const long = 'x'.repeat(TOAST_LINE_UNITS + 1);
  const cases = [
    // name, message, expected
    ['one line', 'Réglages enregistrés.', 'Réglages enregistrés.'],
    ['position lines kept, final line feed dropped',
     'TOML parse error at line 2, column 5\n  |\n2 | a = \n  |     ^\nexpected a value\n',
     'TOML parse error at line 2, column 5\n  |\n2 | a = \n  |     ^\nexpected a value'],
    ['line at the limit', 'x'.repeat(TOAST_LINE_UNITS), 'x'.repeat(TOAST_LINE_UNITS)],
    ['line past the limit', `avant\n${long}\naprès`,
     `avant\n${'x'.repeat(TOAST_LINE_UNITS - 1)}…\naprès`],
    ['surrogate pair kept whole', `${'x'.repeat(TOAST_LINE_UNITS - 2)}😀😀`,
     `${'x'.repeat(TOAST_LINE_UNITS - 2)}…`],
  ];
  for (const [name, message, expected] of cases) {
    assert.equal(toastText(message), expected, name);
  }
});

test('a megabyte message makes a small toast', () => {
  const lines = Array.from({length: 40}, (_, i) => `${i} | ${'y'.repeat(50_000)}`);
  const shown = toastText(lines.join('\n')).split('\n');
  assert.equal(shown.length, TOAST_LINES);
  assert.equal(shown[TOAST_LINES - 1], '…');
  assert.ok(shown.every((line) => line.length <= TOAST_LINE_UNITS));
});
