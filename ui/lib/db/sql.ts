// The one way the page builds SQL: a tagged template whose literal parts are
// the statement text and whose interpolations become `$1..$n` parameters.
// Values never become statement text; the only names that may be put into the
// text are table names from the closed `TableName` union, via `table()`.
import type { SqlValue } from '../host/sql';

export type TableName =
  | 'conversations'
  | 'messages'
  | 'settings'
  | 'lab_results'
  | 'knowledge_docs'
  | 'analytics_events'
  | 'models'
  | 'help_articles'
  | 'help_faq'
  | 'outbox'
  | 'audit_log'
  | 'lab_test_definitions';

export const TABLE_NAMES: readonly TableName[] = [
  'conversations',
  'messages',
  'settings',
  'lab_results',
  'knowledge_docs',
  'analytics_events',
  'models',
  'help_articles',
  'help_faq',
  'outbox',
  'audit_log',
  'lab_test_definitions',
];

const knownTables: ReadonlySet<string> = new Set(TABLE_NAMES);
const statementBrand = Symbol('SqlStatement');

/** A statement ready for the SQL plug-in. Only `sql` makes these. */
export interface SqlStatement {
  readonly text: string;
  readonly params: readonly SqlValue[];
  readonly [statementBrand]: true;
}

/** A table name placed into the statement text (double-quoted). */
export class TableIdentifier {
  private constructor(readonly name: TableName) {}

  /** @internal used by `table` only */
  static of(name: TableName): TableIdentifier {
    return new TableIdentifier(name);
  }
}

/** A table name for the statement text; throws for anything outside the closed list (the type is erased at run time). */
export function table(name: TableName): TableIdentifier {
  if (!knownTables.has(name)) throw new Error(`[sql] unknown table name: ${String(name)}`);
  return TableIdentifier.of(name);
}

export type SqlInterpolation = SqlValue | TableIdentifier | SqlStatement;

function isStatement(v: unknown): v is SqlStatement {
  return typeof v === 'object' && v !== null && (v as Partial<SqlStatement>)[statementBrand] === true;
}

function isTemplateStrings(strings: unknown): strings is TemplateStringsArray {
  // A real template object is frozen and carries `raw`; a hand-made array of
  // runtime text is refused so that no outside text can become SQL.
  return Array.isArray(strings) && Object.isFrozen(strings) && Array.isArray((strings as { raw?: unknown }).raw);
}

function checkValue(v: unknown): SqlValue {
  if (v === null || typeof v === 'string' || typeof v === 'boolean') return v;
  if (typeof v === 'number') {
    if (!Number.isFinite(v)) throw new Error(`[sql] refusing a non-finite number parameter: ${v}`);
    return v;
  }
  if (Array.isArray(v) && v.every((b) => Number.isInteger(b))) return v as number[];
  throw new Error(`[sql] unsupported parameter value: ${v === undefined ? 'undefined' : typeof v}`);
}

/**
 * Builds a statement. Interpolated values become parameters numbered in
 * order; an interpolated statement is spliced in with its parameters
 * renumbered; a `table()` identifier is written as a quoted name.
 */
export function sql(strings: TemplateStringsArray, ...values: readonly SqlInterpolation[]): SqlStatement {
  if (!isTemplateStrings(strings)) throw new Error('[sql] sql must be used as a tagged template');
  const params: SqlValue[] = [];
  let text = strings[0] ?? '';
  values.forEach((v, i) => {
    if (v instanceof TableIdentifier) {
      text += `"${v.name}"`;
    } else if (isStatement(v)) {
      const offset = params.length;
      text += v.text.replace(/\$(\d+)/g, (_m, n: string) => `$${Number(n) + offset}`);
      params.push(...v.params);
    } else {
      params.push(checkValue(v));
      text += `$${params.length}`;
    }
    text += strings[i + 1] ?? '';
  });
  return Object.freeze({ text, params: Object.freeze(params), [statementBrand]: true as const });
}
