import assert from 'node:assert/strict';
import {test} from 'node:test';

import {counted} from '../src/lib/plural.js';
import {anonymizeMeta, backendLine, confidenceText, copiedText, inputMeta, restoreMeta, sessionInfo} from '../src/lib/wording.js';

test('counted words: singular for 0 and 1, plural from 2', () => {
  assert.equal(counted(0, 'caractère'), '0 caractère');
  assert.equal(counted(1, 'substitution'), '1 substitution');
  assert.equal(counted(2, 'substitution'), '2 substitutions');
  assert.equal(restoreMeta(1), '1 valeur restaurée');
  assert.equal(restoreMeta(3), '3 valeurs restaurées');
});

test('the input counter counts UTF-16 code units', () => {
  assert.equal(inputMeta(''.length), '0 caractère');
  assert.equal(inputMeta('é'.length), '1 caractère');
  assert.equal(inputMeta('😀'.length), '2 caractères');
});

test('meta line, session counter, confidence and copy toast', () => {
  assert.equal(anonymizeMeta(0, 4), '0 substitution — 4 ms');
  assert.equal(anonymizeMeta(3, 12), '3 substitutions — 12 ms');
  assert.equal(sessionInfo(0), 'Session vide');
  assert.equal(sessionInfo(2), '2 substitutions en mémoire');
  assert.equal(confidenceText(0.87), '87 %');
  assert.equal(confidenceText(0.995), '100 %');
  assert.equal(confidenceText(null), '0 %');
  assert.equal(copiedText(60), 'Copié. Le presse-papier sera vidé dans 60 s.');
  assert.equal(copiedText(0), 'Copié.');
});

test('detector line and its title', () => {
  assert.deepEqual(backendLine({detector: 'ollama:qwen3:8b', alerts: []}), {
    text: 'ollama:qwen3:8b',
    title: 'Détecteur contextuel actif : ollama:qwen3:8b',
  });
  const fallback = backendLine({detector: null, alerts: [{message: 'un'}, {message: 'deux'}]});
  assert.deepEqual(fallback, {
    text: 'Déterministe seul — noms, organisations et projets non couverts',
    title: 'un\ndeux',
  });
  assert.match(backendLine({detector: null, alerts: []}).title, /^Sans détecteur contextuel, /);
});
