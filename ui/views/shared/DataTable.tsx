// A data table of the report and log views: a header row of column names
// and rows of cells; the columns marked `end` right-aligned in figures'
// type, those marked `nowrap` kept on one line.
import type { ReactNode } from 'react';
import { TableHead, type TableColumn } from './TableHead';

export interface DataColumn extends TableColumn {
  nowrap?: boolean;
}

export function DataTable({
  label,
  columns,
  rows,
  testId,
  headless = false,
}: {
  label: string;
  /** The columns' names (shown unless `headless`) and alignment. */
  columns: readonly DataColumn[];
  rows: readonly (readonly ReactNode[])[];
  testId?: string;
  headless?: boolean;
}) {
  const cellClass = columns.map((c) =>
    ['px-4 py-2 align-top', c.end ? 'text-right font-mono' : '', c.end || c.nowrap ? 'whitespace-nowrap' : ''].join(' ').trim(),
  );
  return (
    <div className="overflow-x-auto rounded-xl border border-orva-light-border bg-orva-light-surface dark:border-orva-dark-border dark:bg-orva-dark-surface">
      <table data-testid={testId} aria-label={label} className="w-full text-left text-sm">
        {!headless && <TableHead columns={columns} />}
        <tbody className="divide-y divide-orva-light-border dark:divide-orva-dark-border">
          {rows.map((cells, r) => (
            <tr key={r}>
              {cells.map((cell, c) => (
                <td key={c} className={cellClass[c]}>
                  {cell}
                </td>
              ))}
            </tr>
          ))}
        </tbody>
      </table>
    </div>
  );
}
