// The header row of the views' data tables: small upper-case column names.

export interface TableColumn {
  label: string;
  /** Right-aligned, for figures and actions. */
  end?: boolean;
}

export function TableHead({ columns }: { columns: readonly TableColumn[] }) {
  return (
    <thead className="border-b border-orva-light-border text-xs uppercase tracking-wide text-orva-light-muted dark:border-orva-dark-border dark:text-orva-dark-muted">
      <tr>
        {columns.map((c) => (
          <th key={c.label} scope="col" className={`px-4 py-2 font-medium ${c.end ? 'text-right' : ''}`}>
            {c.label}
          </th>
        ))}
      </tr>
    </thead>
  );
}
