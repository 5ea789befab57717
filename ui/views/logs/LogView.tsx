// The frame the three logs share: title, introduction and the export
// button; the error box; a spinner while the rows load; the empty text
// without rows (also under an error), else the table. The export is
// disabled while there are no rows and while one runs, and shows only a
// failure.
import type { ReactNode } from 'react';
import { useExportAction } from '../../hooks/useExportAction';
import type { LoadOnceState } from '../../hooks/useLoadOnce';
import { EXPORT_KINDS, type ExportKindName } from '../../lib/exportFile';
import { ErrorBox } from '../shared/ErrorBox';
import { ViewPage } from '../shared/ViewPage';
import { ViewSpinner } from '../shared/ViewSpinner';
import { LogExportButton } from './LogExportButton';

export interface LogViewProps<Row> {
  testId: string;
  title: string;
  intro: string;
  exportLabel: string;
  emptyText: string;
  rows: LoadOnceState<Row[]>;
  exportKind: ExportKindName;
  buildCsv: (rows: readonly Row[]) => string;
  table: (rows: readonly Row[]) => ReactNode;
}

export function LogView<Row>({ testId, title, intro, exportLabel, emptyText, rows, exportKind, buildCsv, table }: LogViewProps<Row>) {
  const save = useExportAction();
  const list = rows.data ?? [];
  const exportRows = () => void save.run(EXPORT_KINDS[exportKind], () => buildCsv(list), `rows=${list.length}`);
  return (
    <ViewPage
      testId={testId}
      title={title}
      intro={intro}
      actions={<LogExportButton label={exportLabel} disabled={save.busy || list.length === 0} onClick={exportRows} />}
    >
      <ErrorBox text={save.error || rows.error} />
      {rows.loading ? (
        <ViewSpinner testId={`${testId}-loading`} />
      ) : list.length === 0 ? (
        <p data-testid={`${testId}-empty`} className="text-sm text-orva-light-muted dark:text-orva-dark-muted">
          {emptyText}
        </p>
      ) : (
        table(list)
      )}
    </ViewPage>
  );
}
