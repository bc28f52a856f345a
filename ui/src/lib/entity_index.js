/**
 * The entities of the result on screen, found by id for the tooltip. The index is built at the
 * first lookup: most results are never inspected, and a long one holds hundreds of thousands.
 */
export class EntityIndex {
  /** @param {ReadonlyArray<{id: string}>} [entities] */
  constructor(entities = []) {
    this.entities = entities;
    /** @type {Map<string, any>|null} */
    this.byId = null;
  }

  /**
   * @param {string} id
   * @returns {any} the entity with this id, or undefined
   */
  get(id) {
    this.byId ??= new Map(this.entities.map((entity) => [entity.id, entity]));
    return this.byId.get(id);
  }
}
