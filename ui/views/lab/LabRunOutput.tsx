// The live log of the lab's run, from the lab store: its own component, so
// a new line redraws the log alone and not the whole lab page.
import { useTranslation } from '../../i18n/useTranslation';
import { useLabStore } from '../../store/labStore';

export function LabRunOutput() {
  const { t } = useTranslation();
  const output = useLabStore((s) => s.output);
  return (
    <pre
      data-testid="lab-output"
      className={`min-h-[180px] rounded-lg border border-orva-light-border bg-orva-light-surface p-3 font-mono text-xs leading-relaxed break-words whitespace-pre-wrap dark:border-orva-dark-border dark:bg-orva-dark-bg ${
        output ? '' : 'text-orva-light-muted italic dark:text-orva-dark-muted'
      }`}
    >
      {output || t('lab.noResults')}
    </pre>
  );
}
