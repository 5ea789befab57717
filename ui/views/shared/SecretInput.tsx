// A key field: masked by default in a fixed-width font, with a button that
// shows or hides the key and one that copies it (disabled while empty),
// which reads "Copied!" for 1.5 seconds.
import { Check, Copy, Eye, EyeOff } from 'lucide-react';
import { useEffect, useRef, useState } from 'react';
import { useTranslation } from '../../i18n/useTranslation';

export const COPIED_LABEL_MS = 1500;

export interface SecretInputProps {
  value: string;
  onChange(value: string): void;
  placeholder?: string;
  className?: string;
  /** The field's accessible label. */
  label: string;
}

const iconButton =
  'inline-flex h-8 w-8 shrink-0 items-center justify-center rounded-md text-orva-light-muted dark:text-orva-dark-muted ' +
  'hover:bg-orva-light-bg hover:text-orva-light-text dark:hover:bg-orva-dark-bg dark:hover:text-orva-dark-text ' +
  'focus-visible:outline-2 focus-visible:outline-orva-accent disabled:cursor-not-allowed disabled:opacity-40';

export function SecretInput({ value, onChange, placeholder, className = '', label }: SecretInputProps) {
  const { t } = useTranslation();
  const [shown, setShown] = useState(false);
  const [copied, setCopied] = useState(false);
  const timer = useRef<ReturnType<typeof setTimeout> | null>(null);

  useEffect(
    () => () => {
      if (timer.current !== null) clearTimeout(timer.current);
    },
    [],
  );

  const copy = async () => {
    try {
      await navigator.clipboard.writeText(value);
    } catch (e) {
      console.warn('[SecretInput] clipboard write failed:', e);
      return;
    }
    setCopied(true);
    if (timer.current !== null) clearTimeout(timer.current);
    timer.current = setTimeout(() => {
      timer.current = null;
      setCopied(false);
    }, COPIED_LABEL_MS);
  };

  const showLabel = t(shown ? 'keyField.hide' : 'keyField.show');
  const copyLabel = t(copied ? 'keyField.copied' : 'keyField.copy');
  return (
    <div
      className={
        'flex items-center gap-1 rounded-lg border border-orva-light-border bg-orva-light-bg px-2 ' +
        'focus-within:border-orva-accent dark:border-orva-dark-border dark:bg-orva-dark-bg ' +
        className
      }
    >
      <input
        type={shown ? 'text' : 'password'}
        className="min-w-0 flex-1 bg-transparent py-2 font-mono text-sm text-orva-light-text outline-none placeholder:text-orva-light-muted dark:text-orva-dark-text dark:placeholder:text-orva-dark-muted"
        value={value}
        onChange={(e) => onChange(e.target.value)}
        placeholder={placeholder}
        aria-label={label}
        autoComplete="off"
        spellCheck={false}
      />
      <button type="button" className={iconButton} aria-label={showLabel} title={showLabel} onClick={() => setShown((s) => !s)}>
        {shown ? <EyeOff size={16} aria-hidden /> : <Eye size={16} aria-hidden />}
      </button>
      <button
        type="button"
        className={iconButton}
        aria-label={copyLabel}
        title={copyLabel}
        disabled={!value}
        onClick={() => void copy()}
      >
        {copied ? <Check size={16} aria-hidden className="text-orva-success" /> : <Copy size={16} aria-hidden />}
      </button>
    </div>
  );
}
