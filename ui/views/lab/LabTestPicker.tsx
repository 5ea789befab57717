// The lab's test picker: a button naming the shown test and, when open, the
// list of every definition over the page. Choosing an entry selects it and
// closes the list; Escape and a click outside close it too.
import { ChevronDown } from 'lucide-react';
import { useEffect, useRef, useState } from 'react';
import { useTranslation } from '../../i18n/useTranslation';
import type { LabTestDefinition } from '../../lib/labTypes';
import { LabTestIcon } from './LabTestIcon';

const muted = 'text-orva-light-muted dark:text-orva-dark-muted';
/** Between a test's name and its duration; the same in every language. */
const DURATION_SEPARATOR = '· ';

function durationText(def: LabTestDefinition): string | null {
  return def.durationEstimate ? DURATION_SEPARATOR + def.durationEstimate : null;
}

export function LabTestPicker({
  tests,
  shown,
  onSelect,
}: {
  tests: readonly LabTestDefinition[];
  shown: LabTestDefinition;
  onSelect: (id: string) => void;
}) {
  const { t } = useTranslation();
  const [open, setOpen] = useState(false);
  const root = useRef<HTMLDivElement>(null);
  const button = useRef<HTMLButtonElement>(null);

  useEffect(() => {
    if (!open) return undefined;
    const onKey = (e: KeyboardEvent) => {
      if (e.key !== 'Escape') return;
      setOpen(false);
      button.current?.focus();
    };
    const onPointer = (e: PointerEvent) => {
      if (!root.current?.contains(e.target as Node)) setOpen(false);
    };
    document.addEventListener('keydown', onKey);
    document.addEventListener('pointerdown', onPointer);
    return () => {
      document.removeEventListener('keydown', onKey);
      document.removeEventListener('pointerdown', onPointer);
    };
  }, [open]);

  return (
    <div ref={root} className="relative flex flex-col gap-1.5">
      <span id="lab-picker-label" className={`text-xs font-medium ${muted}`}>
        {t('lab.selectTest')}
      </span>
      <button
        ref={button}
        type="button"
        data-testid="lab-picker"
        data-test-id={shown.id}
        aria-expanded={open}
        aria-controls="lab-picker-list"
        aria-labelledby="lab-picker-label lab-picker-value"
        onClick={() => setOpen((o) => !o)}
        className="flex w-full items-center gap-2 rounded-md border border-orva-light-border bg-orva-light-surface px-3 py-2 text-left text-sm hover:border-orva-accent focus-visible:outline-2 focus-visible:outline-offset-2 focus-visible:outline-orva-accent dark:border-orva-dark-border dark:bg-orva-dark-surface"
      >
        <LabTestIcon name={shown.icon} />
        <span id="lab-picker-value" className="min-w-0 flex-1 truncate">
          <span className="font-medium">{shown.name}</span>
          {durationText(shown) && <span className={`ml-2 text-xs ${muted}`}>{durationText(shown)}</span>}
        </span>
        <ChevronDown size={16} aria-hidden className={`shrink-0 transition-transform ${open ? 'rotate-180' : ''} ${muted}`} />
      </button>
      {open && (
        <ul
          id="lab-picker-list"
          data-testid="lab-picker-list"
          aria-labelledby="lab-picker-label"
          className="custom-scroll absolute top-full right-0 left-0 z-20 mt-1 max-h-[320px] overflow-y-auto rounded-md border border-orva-light-border bg-orva-light-bg py-1 shadow-xl shadow-black/20 dark:border-orva-dark-border dark:bg-orva-dark-bg dark:shadow-black/60"
        >
          {tests.map((def) => {
            const current = def.id === shown.id;
            return (
              <li key={def.id}>
                <button
                  type="button"
                  data-testid="lab-picker-entry"
                  aria-current={current ? 'true' : undefined}
                  data-test-id={def.id}
                  onClick={() => {
                    onSelect(def.id);
                    setOpen(false);
                  }}
                  className="flex w-full flex-col gap-1 px-3 py-2 text-left hover:bg-orva-light-surface focus-visible:bg-orva-light-surface focus-visible:outline-none dark:hover:bg-orva-dark-surface dark:focus-visible:bg-orva-dark-surface"
                >
                  <span className="flex w-full items-center gap-2 text-sm">
                    <LabTestIcon name={def.icon} />
                    <span className={`min-w-0 flex-1 truncate font-medium ${current ? 'text-orva-accent' : ''}`}>
                      {def.name}
                      {durationText(def) && <span className={`ml-2 text-xs font-normal ${muted}`}>{durationText(def)}</span>}
                    </span>
                    <span className="shrink-0 rounded-full bg-orva-success/15 px-2 py-0.5 text-[11px] font-medium text-orva-success">
                      {t('lab.statusReady')}
                    </span>
                  </span>
                  <span className={`line-clamp-2 pl-6 text-xs ${muted}`}>{def.summary}</span>
                </button>
              </li>
            );
          })}
        </ul>
      )}
    </div>
  );
}
