import assert from 'node:assert/strict';
import {test} from 'node:test';

import {familyOf, legendEntries} from '../src/lib/families.js';
import {detectorName, kindName} from '../src/lib/names.js';

test('every kind has its family; secrets by prefix, unknown labels are tokens', () => {
  const cases = [
    ['IPV4', 'network'],
    ['MAC', 'network'],
    ['URL', 'network'],
    ['PERSON', 'identity'],
    ['PROJECT', 'identity'],
    ['EMAIL', 'contact'],
    ['PHONE', 'contact'],
    ['PASSWORD', 'secret'],
    ['HIGH_ENTROPY', 'secret'],
    ['SECRET_BEARER_TOKEN', 'secret'],
    ['USERNAME', 'account'],
    ['PATH_USER', 'account'],
    ['UUID', 'token'],
    ['CONNECTION_STRING', 'token'],
    ['CITY', 'token'],
  ];
  for (const [kind, family] of cases) assert.equal(familyOf(kind), family, kind);
});

test('the legend counts every entity per family, in legend order', () => {
  const types = ['IPV4', 'UUID', 'IPV4', 'SECRET_AWS_KEY', 'EMAIL', 'IPV4'];
  assert.deepEqual(legendEntries(types.map((type) => ({type}))), [
    {family: 'secret', label: 'Secret', count: 1},
    {family: 'network', label: 'Réseau', count: 3},
    {family: 'contact', label: 'Contact', count: 1},
    {family: 'token', label: 'Identifiant', count: 1},
  ]);
  assert.deepEqual(legendEntries([]), []);
});

test('kind names', () => {
  const cases = [
    ['IPV6', 'Adresse IPv6'],
    ['CONNECTION_STRING', 'Chaîne de connexion'],
    ['HIGH_ENTROPY', 'Jeton à forte entropie'],
    ['PATH_USER', 'Compte système'],
    ['SECRET_BEARER_TOKEN', 'Secret — bearer token'],
    ['SECRET_PRIVATE_KEY', 'Secret — private key'],
    ['SECRET_', 'SECRET_'],
    ['CITY', 'CITY'],
  ];
  for (const [kind, name] of cases) assert.equal(kindName(kind), name, kind);
});

test('detector names', () => {
  const cases = [
    ['manual', 'ajout manuel'],
    ['dictionary', 'dictionnaire'],
    ['entropy', 'entropie'],
    ['regex:ipv4', 'motif ipv4'],
    ['secret:github-pat', 'règle github-pat'],
    ['structured:password', 'affectation password'],
    ['ollama:qwen3:8b', 'ollama:qwen3:8b'],
  ];
  for (const [label, name] of cases) assert.equal(detectorName(label), name, label);
});
