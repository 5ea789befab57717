// The save flow of an export button: busy while it runs, the saved path or
// the failure's text afterwards, nothing after a cancelled dialog.
import { useCallback, useEffect, useRef, useState } from 'react';
import { exportFile, type ExportContents, type ExportKind } from '../lib/exportFile';

export interface ExportAction {
  busy: boolean;
  /** The path of the last save, "" before one and while the next runs. */
  savedPath: string;
  /** The last failure's text, "" when the last run did not fail. */
  error: string;
  /**
   * Clears the saved path and the error, then builds, asks for the path,
   * writes and audits (`exportFile`). A call while one runs does nothing.
   */
  run(kind: ExportKind, build: () => ExportContents | Promise<ExportContents>, details?: string | null): Promise<void>;
}

export function useExportAction(): ExportAction {
  const [busy, setBusy] = useState(false);
  const [savedPath, setSavedPath] = useState('');
  const [error, setError] = useState('');
  const running = useRef(false);
  const shown = useRef(true);
  useEffect(() => {
    shown.current = true;
    return () => {
      shown.current = false;
    };
  }, []);

  const run = useCallback<ExportAction['run']>(async (kind, build, details = null) => {
    // A second click before the first re-render must not open a second dialog.
    if (running.current) return;
    running.current = true;
    setBusy(true);
    setSavedPath('');
    setError('');
    try {
      const outcome = await exportFile(kind, build, details);
      if (!shown.current) return;
      if (outcome.status === 'saved') setSavedPath(outcome.path);
      else if (outcome.status === 'failed') setError(outcome.error);
    } finally {
      running.current = false;
      if (shown.current) setBusy(false);
    }
  }, []);

  return { busy, savedPath, error, run };
}
