// The one way the page builds SQL: a tagged template whose literal parts are
// the statement text and whose interpolations become `$1..$n` parameters.
// Values never become statement text; the only names that may be put into the
// text are table and column names from the schema's closed lists, via
// `table()`, `columns()` and `assignFromExcluded()`.
import type { SqlValue } from '../host/sql';
import { type ColumnName, SCHEMA_COLUMNS, TABLE_NAMES, type TableName } from './tables';

export type { ColumnName, TableName } from './tables';
export { TABLE_NAMES } from './tables';

const knownTables: ReadonlySet<string> = new Set(TABLE_NAMES);
const statementBrand = Symbol('SqlStatement');

/**
 * A statement ready for the SQL plug-in. Only `sql` makes these. The
 * statement is frozen, so its text stays what `sql` wrote; its values are
 * read-only by type alone: JavaScriptCore keeps a frozen array in a slow
 * form, and freezing the values of one 35-column insert cost more than
 * building the whole statement. A value never becomes text either way.
 */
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

/** A list of column names placed into the statement text, each double-quoted. */
export class ColumnIdentifiers {
  private constructor(readonly text: string) {}

  /** @internal used by `columns` and `assignFromExcluded` only */
  static of(text: string): ColumnIdentifiers {
    return new ColumnIdentifiers(text);
  }
}

function checkedColumns<T extends TableName>(name: T, list: readonly ColumnName<T>[]): string[] {
  if (!knownTables.has(name)) throw new Error(`[sql] unknown table name: ${String(name)}`);
  const known: readonly string[] = SCHEMA_COLUMNS[name];
  if (list.length === 0) throw new Error(`[sql] empty column list for ${name}`);
  return list.map((c) => {
    if (!known.includes(c)) throw new Error(`[sql] unknown column of ${name}: ${String(c)}`);
    return `"${c}"`;
  });
}

/** `"a", "b", …` for a SELECT or INSERT list; throws for a name outside the table's schema. */
export function columns<T extends TableName>(name: T, list: readonly ColumnName<T>[]): ColumnIdentifiers {
  return ColumnIdentifiers.of(checkedColumns(name, list).join(', '));
}

/** `"a" = excluded."a", …` for the DO UPDATE SET of an upsert. */
export function assignFromExcluded<T extends TableName>(name: T, list: readonly ColumnName<T>[]): ColumnIdentifiers {
  return ColumnIdentifiers.of(checkedColumns(name, list).map((c) => `${c} = excluded.${c}`).join(', '));
}

/** Values bound as one comma-separated run of parameters (a VALUES or SELECT list). */
export class ParameterList {
  private constructor(readonly values: readonly SqlValue[]) {}

  /** @internal used by `parameters` only */
  static of(values: readonly SqlValue[]): ParameterList {
    return new ParameterList(values);
  }
}

/** `$n, $n+1, …` bound to the values in order. */
export function parameters(values: readonly SqlValue[]): ParameterList {
  return ParameterList.of(values);
}

/** Rows of values bound as `($1, $2), ($3, $4), …`: the VALUES of a many-row insert. */
export class ParameterRows {
  private constructor(readonly rows: readonly (readonly SqlValue[])[]) {}

  /** @internal used by `parameterRows` only */
  static of(rows: readonly (readonly SqlValue[])[]): ParameterRows {
    return new ParameterRows(rows);
  }
}

/**
 * `($n, …), ($m, …), …` bound row by row: one statement, and so one commit,
 * for rows that would otherwise be inserted one call at a time. Every row
 * has as many values as the first.
 */
export function parameterRows(rows: readonly (readonly SqlValue[])[]): ParameterRows {
  const width = rows[0]?.length ?? 0;
  if (width === 0) throw new Error('[sql] no rows, or an empty row');
  if (rows.some((r) => r.length !== width)) throw new Error(`[sql] every row takes ${width} values`);
  return ParameterRows.of(rows);
}

export type SqlInterpolation =
  | SqlValue
  | TableIdentifier
  | ColumnIdentifiers
  | ParameterList
  | ParameterRows
  | SqlStatement;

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
 * The statement with other values for its parameters, given in the order of
 * its own and as many: for a statement sent again and again (one per saved
 * message), whose text is then built once. The values are checked as `sql`
 * checks them.
 */
export function withValues(stmt: SqlStatement, values: readonly SqlValue[]): SqlStatement {
  if (!isStatement(stmt)) throw new Error('[sql] withValues takes a statement made by sql');
  if (values.length !== stmt.params.length) {
    throw new Error(`[sql] the statement takes ${stmt.params.length} values, not ${values.length}`);
  }
  return Object.freeze({ text: stmt.text, params: values.map(checkValue), [statementBrand]: true as const });
}

/** `$n, $n+1, …` for `values`, appended to `params` after checking. */
function bindList(values: readonly SqlValue[], params: SqlValue[]): string {
  return values
    .map((p) => {
      params.push(checkValue(p));
      return `$${params.length}`;
    })
    .join(', ');
}

/**
 * Builds a statement. Interpolated values become parameters numbered in
 * order; an interpolated statement is spliced in with its parameters
 * renumbered; `table()` and `columns()` identifiers are written as quoted
 * names, a `parameters()` list as one parameter per value, and
 * `parameterRows()` as one bracketed list per row.
 */
export function sql(strings: TemplateStringsArray, ...values: readonly SqlInterpolation[]): SqlStatement {
  if (!isTemplateStrings(strings)) throw new Error('[sql] sql must be used as a tagged template');
  const params: SqlValue[] = [];
  let text = strings[0] ?? '';
  values.forEach((v, i) => {
    if (v instanceof TableIdentifier) {
      text += `"${v.name}"`;
    } else if (v instanceof ColumnIdentifiers) {
      text += v.text;
    } else if (v instanceof ParameterList) {
      if (v.values.length === 0) throw new Error('[sql] empty parameter list');
      text += bindList(v.values, params);
    } else if (v instanceof ParameterRows) {
      text += v.rows.map((row) => `(${bindList(row, params)})`).join(', ');
    } else if (isStatement(v)) {
      const offset = params.length;
      // Spliced first (no parameter before it), its numbers stand as they are.
      text += offset === 0 ? v.text : v.text.replace(/\$(\d+)/g, (_m, n: string) => `$${Number(n) + offset}`);
      params.push(...v.params);
    } else {
      params.push(checkValue(v));
      text += `$${params.length}`;
    }
    text += strings[i + 1] ?? '';
  });
  return Object.freeze({ text, params, [statementBrand]: true as const });
}

/**
 * The statements as one query inside one transaction, run in order by one
 * call and committed once: either all are done or, when one fails, none is
 * (the plug-in rolls back a transaction that the failing call opened).
 * IMMEDIATE takes the write lock at once, so another process's writer makes
 * it wait its busy timeout instead of failing part-way.
 */
export function inOneTransaction(stmts: readonly SqlStatement[]): SqlStatement {
  const [first, ...rest] = stmts;
  if (!first) throw new Error('[sql] no statements for the transaction');
  const body = rest.reduce((query, stmt) => sql`${query};\n${stmt}`, first);
  return sql`BEGIN IMMEDIATE;\n${body};\nCOMMIT`;
}
