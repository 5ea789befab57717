// The model a run is billed against: "automatic", then a heading row and
// one fixed-width price row per model, in a monospace list. A list of our
// own rather than a <select>: WebKitGTK draws a select's popup itself, in
// the desktop's proportional font, where the columns do not line up. It
// keeps a select's values ("" for automatic, else the model's id) and keys:
// the arrows, Home and End move, Enter or Space choose, Escape and Tab close.
import { ChevronDown } from 'lucide-react';
import { useEffect, useId, useRef, useState, type KeyboardEvent } from 'react';
import { useTranslation } from '../../i18n/useTranslation';
import type { StoreModel } from '../../store/modelStore';
import { formatModelPriceRow, MODEL_PRICE_HEADING } from './labFigures';

const muted = 'text-orva-light-muted dark:text-orva-dark-muted';

interface Choice {
  /** null: the heading row, which cannot be chosen. */
  value: string | null;
  label: string;
}

export function LabModelOverride({
  models,
  value,
  onChange,
  disabled,
}: {
  models: readonly StoreModel[];
  value: string;
  onChange: (value: string) => void;
  disabled: boolean;
}) {
  const { t } = useTranslation();
  const id = useId();
  const [open, setOpen] = useState(false);
  const [active, setActive] = useState(0);
  const button = useRef<HTMLButtonElement>(null);
  const list = useRef<HTMLUListElement>(null);
  const root = useRef<HTMLDivElement>(null);

  const choices: Choice[] = [
    { value: '', label: t('lab.modelOverrideAuto') },
    { value: null, label: MODEL_PRICE_HEADING },
    ...models.map((m) => ({ value: m.id, label: formatModelPriceRow(m) })),
  ];
  const selected = Math.max(0, choices.findIndex((c) => c.value === value));

  useEffect(() => {
    if (disabled) setOpen(false);
  }, [disabled]);

  useEffect(() => {
    if (!open) return undefined;
    list.current?.focus();
    const onPointer = (e: PointerEvent) => {
      if (!root.current?.contains(e.target as Node)) setOpen(false);
    };
    document.addEventListener('pointerdown', onPointer);
    return () => document.removeEventListener('pointerdown', onPointer);
  }, [open]);

  useEffect(() => {
    if (open) list.current?.querySelector(`[data-index="${active}"]`)?.scrollIntoView?.({ block: 'nearest' });
  }, [open, active]);

  const openAt = (index: number) => {
    setActive(index);
    setOpen(true);
  };
  const close = () => {
    setOpen(false);
    button.current?.focus();
  };
  const choose = (index: number) => {
    const choice = choices[index];
    if (!choice || choice.value === null) return;
    onChange(choice.value);
    close();
  };
  /** The next choosable row from `from` in `step`'s direction, else `from`. */
  const step = (from: number, by: 1 | -1) => {
    for (let i = from + by; i >= 0 && i < choices.length; i += by) if (choices[i]!.value !== null) return i;
    return from;
  };

  const onButtonKey = (e: KeyboardEvent) => {
    if (['ArrowDown', 'ArrowUp', 'Enter', ' '].includes(e.key)) {
      e.preventDefault();
      openAt(selected);
    }
  };
  const onListKey = (e: KeyboardEvent) => {
    const moves: Record<string, () => number> = {
      ArrowDown: () => step(active, 1),
      ArrowUp: () => step(active, -1),
      Home: () => step(-1, 1),
      End: () => step(choices.length, -1),
    };
    if (moves[e.key]) {
      e.preventDefault();
      setActive(moves[e.key]!());
    } else if (e.key === 'Enter' || e.key === ' ') {
      e.preventDefault();
      choose(active);
    } else if (e.key === 'Escape') {
      e.preventDefault();
      close();
    } else if (e.key === 'Tab') {
      setOpen(false);
    }
  };

  return (
    <div ref={root} className="relative flex flex-col gap-1.5">
      <span id={`${id}-label`} className={`text-xs font-medium ${muted}`}>
        {t('lab.modelOverrideLabel')}
      </span>
      <button
        ref={button}
        type="button"
        role="combobox"
        data-testid="lab-model-override"
        data-value={value}
        aria-labelledby={`${id}-label`}
        aria-haspopup="listbox"
        aria-expanded={open}
        aria-controls={`${id}-list`}
        disabled={disabled}
        onClick={() => (open ? setOpen(false) : openAt(selected))}
        onKeyDown={onButtonKey}
        className="flex w-full items-center gap-2 rounded-md border border-orva-light-border bg-orva-light-surface px-3 py-2 text-left font-mono text-xs hover:border-orva-accent focus-visible:outline-2 focus-visible:outline-offset-2 focus-visible:outline-orva-accent disabled:cursor-not-allowed disabled:opacity-60 dark:border-orva-dark-border dark:bg-orva-dark-surface"
      >
        <span className="min-w-0 flex-1 truncate whitespace-pre">{choices[selected]!.label}</span>
        <ChevronDown size={16} aria-hidden className={`shrink-0 transition-transform ${open ? 'rotate-180' : ''} ${muted}`} />
      </button>
      {open && (
        <ul
          ref={list}
          id={`${id}-list`}
          role="listbox"
          data-testid="lab-model-list"
          tabIndex={-1}
          aria-labelledby={`${id}-label`}
          aria-activedescendant={`${id}-option-${active}`}
          onKeyDown={onListKey}
          className="custom-scroll absolute top-full right-0 left-0 z-20 mt-1 max-h-[320px] overflow-auto rounded-md border border-orva-light-border bg-orva-light-bg py-1 font-mono text-xs shadow-xl shadow-black/20 focus:outline-none dark:border-orva-dark-border dark:bg-orva-dark-bg dark:shadow-black/60"
        >
          {choices.map((c, i) => {
            const heading = c.value === null;
            return (
              <li
                key={c.value ?? 'heading'}
                id={`${id}-option-${i}`}
                data-index={i}
                role="option"
                aria-selected={i === selected}
                aria-disabled={heading || undefined}
                data-value={c.value ?? undefined}
                onPointerEnter={() => !heading && setActive(i)}
                onClick={() => choose(i)}
                className={`w-max min-w-full px-3 py-1 whitespace-pre ${
                  heading
                    ? `cursor-default font-semibold ${muted}`
                    : `cursor-pointer ${i === active ? 'bg-orva-accent/15' : ''} ${i === selected ? 'text-orva-accent' : ''}`
                }`}
              >
                {c.label}
              </li>
            );
          })}
        </ul>
      )}
    </div>
  );
}
