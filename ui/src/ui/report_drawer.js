/** The drawer under the workspace holding the last anonymisation's Markdown report as text. */
export class ReportDrawer {
  /**
   * @param {HTMLElement} drawer
   * @param {HTMLElement} report
   * @param {HTMLElement} toggle the footer's "Rapport" button
   */
  constructor(drawer, report, toggle) {
    this.drawer = drawer;
    this.report = report;
    this.toggleButton = toggle;
    toggle.addEventListener('click', () => this.toggle());
  }

  /** Opens a closed drawer, closes an open one. */
  toggle() {
    const open = this.drawer.dataset.open !== 'true';
    this.drawer.dataset.open = String(open);
    this.toggleButton.setAttribute('aria-expanded', String(open));
  }

  /** @param {string} text the report, shown unrendered */
  setReport(text) {
    this.report.textContent = text;
  }
}
