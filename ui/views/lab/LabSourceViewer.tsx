// The exact source of a built-in test: three tabs (the test, the shared
// helpers, the shared types) over the files the build compiled.
import { useTranslation, type TranslationKey } from '../../i18n/useTranslation';
import type { BuiltInTest } from '../../lab/builtInTests';

export type SourceTab = 'test' | 'helpers' | 'types';

const TABS: readonly { tab: SourceTab; label: TranslationKey; text: (t: BuiltInTest) => string }[] = [
  { tab: 'test', label: 'lab.testSrcLabel', text: (t) => t.source },
  { tab: 'helpers', label: 'lab.helpersSrcLabel', text: (t) => t.helpersSource },
  { tab: 'types', label: 'lab.typesSrcLabel', text: (t) => t.typesSource },
];

export function LabSourceViewer({ test, tab, onTab }: { test: BuiltInTest; tab: SourceTab; onTab: (tab: SourceTab) => void }) {
  const { t } = useTranslation();
  const current = TABS.find((x) => x.tab === tab) ?? TABS[0]!;
  return (
    <section data-testid="lab-source" className="flex flex-col gap-2 rounded-lg border border-orva-light-border p-3 dark:border-orva-dark-border">
      <div role="tablist" className="flex flex-wrap gap-1">
        {TABS.map((x) => (
          <button
            key={x.tab}
            type="button"
            role="tab"
            aria-selected={x.tab === current.tab}
            data-testid={`lab-source-tab-${x.tab}`}
            onClick={() => onTab(x.tab)}
            className={`rounded-md px-3 py-1.5 text-xs font-medium focus-visible:outline-2 focus-visible:outline-orva-accent ${
              x.tab === current.tab
                ? 'fill-accent'
                : 'text-orva-light-muted hover:bg-orva-light-surface dark:text-orva-dark-muted dark:hover:bg-orva-dark-surface'
            }`}
          >
            {t(x.label)}
          </button>
        ))}
      </div>
      <p className="text-xs text-orva-light-muted dark:text-orva-dark-muted">{t('lab.sourceIntro')}</p>
      <pre
        role="tabpanel"
        data-testid="lab-source-text"
        className="custom-scroll max-h-[480px] overflow-auto rounded-md bg-orva-light-surface p-3 font-mono text-xs leading-relaxed dark:bg-orva-dark-bg"
      >
        {current.text(test)}
      </pre>
    </section>
  );
}
