// The shape of the built-in page-help table: one entry per page of the
// program, with its texts in both interface languages. Types only, so the
// table that uses them stays loadable without the page's modules.

/** The manual's chapters; `MANUAL_GROUPS` gives their order. */
export type ManualGroup =
  | 'getting-started'
  | 'main-app'
  | 'economy'
  | 'knowledge'
  | 'settings'
  | 'reports'
  | 'logs'
  | 'support';

/** The icon names an entry may carry; the drawer draws any other name as an information icon. */
export type PageHelpIconName =
  | 'log-in'
  | 'sparkles'
  | 'message-square'
  | 'layout-dashboard'
  | 'wallet'
  | 'user'
  | 'book-open'
  | 'bar-chart-3'
  | 'flask-conical'
  | 'settings'
  | 'plug'
  | 'plug-zap'
  | 'key'
  | 'leaf'
  | 'file-bar-chart'
  | 'file-text'
  | 'cpu'
  | 'gauge'
  | 'shield-check'
  | 'list-tree'
  | 'list'
  | 'shield'
  | 'brain'
  | 'help-circle'
  | 'zap';

/**
 * One section of a page's help. `body` is plain text of several lines: a line
 * whose text, after leading spaces, begins with "• " is a list item; every
 * other line, blank ones included, belongs to a paragraph.
 */
export interface PageHelpSection {
  readonly heading: string;
  readonly body: string;
}

export interface PageHelpShortcut {
  /** The keys as printed on a key cap, for example "Shift+Enter". */
  readonly keys: string;
  readonly description: string;
}

/** The texts of one page in one language. */
export interface PageHelpBlock {
  readonly title: string;
  /** One paragraph. */
  readonly intro: string;
  /** At least one. */
  readonly sections: readonly PageHelpSection[];
  readonly tips?: readonly string[];
  readonly shortcuts?: readonly PageHelpShortcut[];
  /** Route paths of related pages; the same in both languages. */
  readonly related?: readonly string[];
}

export interface PageHelpEntry {
  /** Segments separated by "/"; a segment beginning with ":" is a parameter. */
  readonly route: string;
  readonly icon: PageHelpIconName;
  readonly manualGroup: ManualGroup;
  /** The entry's place in the manual; each group uses its own hundred (getting-started 100–199, …). */
  readonly manualOrder: number;
  readonly en: PageHelpBlock;
  readonly nb: PageHelpBlock;
}
