/** @typedef {import('./page_state.js').Mode} Mode */

/**
 * What each tab shows: the run button's label, the input's placeholder and the output's empty
 * state.
 * @type {Readonly<Record<Mode, {run: string, placeholder: string, emptyTitle: string,
 *     emptyText: string}>>}
 */
export const TAB_TEXTS = Object.freeze({
  anonymize: {
    run: 'Anonymiser',
    placeholder:
        'Collez ici le texte à anonymiser : un log, un fichier de configuration, un mail d\'incident, un prompt.',
    emptyTitle: 'Rien à relire pour l\'instant.',
    emptyText:
        'Collez un texte à gauche, puis lancez l\'anonymisation. Chaque substitution sera surlignée par famille ; au survol, vous verrez ce qui a été remplacé, par quoi, et par quel détecteur.',
  },
  restore: {
    run: 'Restaurer',
    placeholder:
        'Collez ici la réponse du LLM. Les substituts de cette session y seront remplacés par les valeurs d\'origine.',
    emptyTitle: 'Rien à restaurer pour l’instant.',
    emptyText:
        'La restauration n\'utilise que le mapping de la session en cours. Une « Nouvelle session » l\'efface définitivement.',
  },
});
