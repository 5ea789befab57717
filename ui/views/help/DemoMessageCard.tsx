// One demo prompt: its number in the filtered list, category pill, label,
// copy button, preview (collapsed to three lines and "…" when long) and the
// token estimate with the character count.
import { Check, ChevronDown, ChevronUp, Copy } from 'lucide-react';
import { useTranslation } from '../../i18n/useTranslation';
import { formattingLocale } from '../../i18n/locale';
import { estimatePromptTokens, isCollapsiblePrompt, promptPreview, type DemoCategory, type DemoMessage } from '../../lib/demoMessages';
import { formatInteger } from '../../lib/format';

/** The pill of each category, in the design tokens' colours. */
export const CATEGORY_PILLS: Readonly<Record<DemoCategory, string>> = {
  short: 'bg-orva-light-muted/15 text-orva-light-muted dark:bg-orva-dark-muted/15 dark:text-orva-dark-muted',
  business: 'bg-orva-accent/15 text-orva-accent',
  long: 'bg-orva-success/15 text-orva-success',
  reasoning: 'bg-orva-warning/15 text-orva-warning',
  // The second accent is dark: on the dark theme its text is lightened to stay readable.
  recall: 'bg-orva-accent2/15 text-orva-accent2 dark:bg-orva-accent2/30 dark:text-[color-mix(in_oklab,var(--color-orva-accent2),white_45%)]',
  norwegian: 'bg-orva-danger/15 text-orva-danger',
};

const MUTED = 'text-orva-light-muted dark:text-orva-dark-muted';

export function DemoMessageCard({ message, number, expanded, copied, onToggle, onCopy }: {
  message: DemoMessage;
  number: string;
  expanded: boolean;
  copied: boolean;
  onToggle: () => void;
  onCopy: (text: string) => void;
}) {
  const { t, language } = useTranslation();
  const label = t(`demoMessages.${message.id}.label`);
  const text = t(`demoMessages.${message.id}.text`);
  const locale = formattingLocale(language);
  const figures =
    '~' + formatInteger(estimatePromptTokens(text), locale) + ' ' + t('knowledge.tokensSuffix') +
    ' · ' + formatInteger(text.length, locale) + ' chars';
  const collapsible = isCollapsiblePrompt(text);

  return (
    <article
      data-testid={`demo-card-${message.id}`}
      data-copied={copied || undefined}
      aria-label={label}
      className={`flex h-full flex-col gap-3 rounded-lg border p-4 ${
        copied
          ? 'border-orva-success bg-orva-success/5'
          : 'border-orva-light-border bg-orva-light-surface dark:border-orva-dark-border dark:bg-orva-dark-surface'
      }`}
    >
      <div className="flex items-start gap-3">
        <div className="min-w-0 flex-1">
          <div className="flex items-center gap-2">
            <span className={`font-mono text-xs font-semibold ${MUTED}`}>{number}</span>
            <span
              data-category={message.category}
              className={`min-w-0 rounded-full px-2 py-0.5 text-[11px] leading-tight font-medium break-words ${CATEGORY_PILLS[message.category]}`}
            >
              {t(`demoMessages.categories.${message.category}`)}
            </span>
          </div>
          <h2 className="mt-1.5 truncate text-sm font-semibold" title={label}>
            {label}
          </h2>
        </div>
        <button
          type="button"
          title={t('demoMessages.copyAction')}
          onClick={() => onCopy(text)}
          className={`inline-flex shrink-0 items-center gap-1.5 rounded-md border px-2.5 py-1 text-xs font-medium ${
            copied
              ? 'border-orva-success bg-orva-success/10 text-orva-success'
              : 'border-orva-light-border hover:border-orva-accent hover:text-orva-accent dark:border-orva-dark-border'
          }`}
        >
          {copied ? <Check size={13} aria-hidden /> : <Copy size={13} aria-hidden />}
          {t(copied ? 'demoMessages.copiedToast' : 'demoMessages.copyAction')}
        </button>
      </div>

      <p data-testid="demo-preview" className="flex-1 text-sm leading-relaxed break-words whitespace-pre-wrap">
        {promptPreview(text, expanded)}
      </p>

      <div className={`flex flex-wrap items-center justify-between gap-x-3 gap-y-1 text-xs ${MUTED}`}>
        <span data-testid="demo-figures" className="font-mono">{figures}</span>
        {collapsible && (
          <button
            type="button"
            aria-expanded={expanded}
            onClick={onToggle}
            className="inline-flex items-center gap-1 font-medium whitespace-nowrap text-orva-accent hover:underline"
          >
            {expanded ? <ChevronUp size={13} aria-hidden /> : <ChevronDown size={13} aria-hidden />}
            {t(expanded ? 'demoMessages.previewLess' : 'demoMessages.previewMore')}
          </button>
        )}
      </div>
    </article>
  );
}
