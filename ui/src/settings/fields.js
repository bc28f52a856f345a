/**
 * The settings sheet's sections and controls, in the order shown. `path` names the member of the
 * settings record (its JSON form) that a control edits; members without a control travel
 * unchanged in the edited copy.
 */

/**
 * @typedef {{control: 'checkbox', label: string, path: string[]}} CheckboxField
 * @typedef {{control: 'number', label: string, path: string[], min: number, max: number,
 *     step: number, whole: boolean, hint?: string}} NumberField
 * @typedef {{control: 'mode'|'model'|'text'|'terms'|'values', label: string, path: string[],
 *     hint?: string}} OtherField
 * @typedef {CheckboxField|NumberField|OtherField} Field
 * @typedef {{title: string, fields: Field[]}} Section
 */

/** The "Mode" choices: label and settings value. */
export const MODE_CHOICES = [
  {label: 'Déterministe seul', value: 'deterministic'},
  {label: 'Ollama', value: 'ollama'},
  {label: 'GLiNER', value: 'gliner'},
  {label: 'Ollama et GLiNER', value: 'ollama_and_gliner'},
];

/** @type {Section[]} */
export const SECTIONS = [
  {
    title: 'Détecteurs déterministes',
    fields: [
      {
        control: 'checkbox',
        label: 'Motifs réseau et identifiants',
        path: ['deterministic', 'patterns']
      },
      {control: 'checkbox', label: 'Secrets à format connu', path: ['deterministic', 'secrets']},
      {
        control: 'checkbox',
        label: 'Affectations et chaînes de connexion',
        path: ['deterministic', 'structured'],
      },
      {control: 'checkbox', label: 'Entropie', path: ['deterministic', 'entropy']},
      {control: 'checkbox', label: 'Dictionnaire', path: ['deterministic', 'dictionary']},
      {
        control: 'number',
        label: 'Seuil d\'entropie (bits par caractère)',
        path: ['entropy', 'threshold'],
        min: 0,
        max: 8,
        step: 0.1,
        whole: false,
        hint:
            'Au-dessus de 4, les empreintes hexadécimales sont épargnées : un hash de commit n\'a pas à être masqué.',
      },
      {
        control: 'number',
        label: 'Longueur minimale d’un jeton',
        path: ['entropy', 'min_length'],
        min: 8,
        max: 200,
        step: 1,
        whole: true,
      },
    ],
  },
  {
    title: 'Détecteur contextuel',
    fields: [
      {control: 'mode', label: 'Mode', path: ['mode']},
      {control: 'model', label: 'Modèle Ollama', path: ['ollama', 'model']},
      {
        control: 'text',
        label: 'URL Ollama',
        path: ['ollama', 'url'],
        hint: 'Boucle locale uniquement. Toute autre adresse est refusée par le moteur.',
      },
      {
        control: 'text',
        label: 'Dossier du modèle GLiNER',
        path: ['gliner', 'model_dir'],
        hint:
            'Doit contenir tokenizer.json et les fichiers .onnx. Les poids ne sont jamais téléchargés par l’application.',
      },
      {
        control: 'number',
        label: 'Seuil de confiance GLiNER',
        path: ['gliner', 'threshold'],
        min: 0,
        max: 1,
        step: 0.05,
        whole: false,
      },
    ],
  },
  {
    title: 'Substituts',
    fields: [
      {
        control: 'text',
        label: 'Domaine substitut de base',
        path: ['substitutes', 'base_domain'],
        hint:
            'Les domaines masqués deviennent domain1.<ce suffixe>. « example » est réservé par la RFC 2606.',
      },
    ],
  },
  {
    title: 'Vocabulaire',
    fields: [
      {
        control: 'terms',
        label: 'Termes toujours masqués',
        path: ['dictionary'],
        hint:
            'Un terme par ligne : noms de clients, noms de code. Ils priment sur tous les détecteurs.',
      },
      {
        control: 'values',
        label: 'Valeurs à ne jamais masquer',
        path: ['allowlist', 'exact'],
        hint: 'Un par ligne. Les plages de documentation et les hôtes conventionnels y sont déjà.',
      },
    ],
  },
  {
    title: 'Confort',
    fields: [
      {
        control: 'number',
        label: 'Effacement du presse-papier (secondes)',
        path: ['clipboard_clear_seconds'],
        min: 0,
        max: 3600,
        step: 5,
        whole: true,
        hint:
            '0 désactive l\'effacement. Le presse-papier n\'est vidé que s\'il contient encore ce que l\'application y a mis.',
      },
      {
        control: 'text',
        label: 'Raccourci global',
        path: ['global_shortcut'],
        hint: 'Prend effet au prochain démarrage. Laisser vide pour aucun raccourci.',
      },
    ],
  },
];

/** The last section: where the settings file lives. */
export const LOCATION_TITLE = 'Emplacement';
export const LOCATION_NOTE =
    'Ce fichier ne contient que des préférences : aucun texte analysé, aucun mapping, aucune valeur détectée n\'est écrit sur le disque.';
