// How the saving of every answer is split between the customer and OrvaCo:
// compact on the get-started view, full on the credit-balance and green-AI
// pages.
import { BadgeCheck, Sparkles } from 'lucide-react';
import { useTranslation } from '../../i18n/useTranslation';

function BonusBadge({ text }: { text: string }) {
  return (
    <span className="inline-flex items-center gap-1.5 rounded-full border border-orva-success/30 bg-orva-success/10 px-2.5 py-1 text-xs font-medium text-orva-success">
      <span aria-hidden className="h-1.5 w-1.5 rounded-full bg-orva-success" />
      {text}
    </span>
  );
}

export function HonestSplitCard({ variant = 'full', className = '' }: { variant?: 'full' | 'compact'; className?: string }) {
  const { t } = useTranslation();
  if (variant === 'compact') {
    return (
      <section
        data-testid="honest-split-compact"
        className={`flex flex-col gap-2 rounded-lg border border-orva-success/30 bg-orva-success/5 p-4 ${className}`}
      >
        <div className="flex items-center gap-2">
          <BadgeCheck size={18} aria-hidden className="shrink-0 text-orva-success" />
          <h3 className="text-sm font-semibold">{t('honestSplit.heading')}</h3>
          <span className="ml-auto text-xs text-orva-success italic">{t('honestSplit.tagline')}</span>
        </div>
        <p className="text-xs leading-relaxed text-orva-light-muted dark:text-orva-dark-muted">{t('honestSplit.body')}</p>
        <p className="text-xs font-semibold">{t('honestSplit.promise1') + ' ' + t('honestSplit.promise2')}</p>
        <p className="text-[11px] text-orva-light-muted italic dark:text-orva-dark-muted">{t('honestSplit.firstTurnNote')}</p>
      </section>
    );
  }
  return (
    <section
      data-testid="honest-split-full"
      className={`flex flex-col gap-3 rounded-xl border border-orva-success/40 bg-gradient-to-br from-orva-success/10 to-orva-accent/5 p-5 ${className}`}
    >
      <div className="flex items-center gap-2">
        <BadgeCheck size={20} aria-hidden className="shrink-0 text-orva-success" />
        <h3 className="text-base font-semibold">{t('honestSplit.heading')}</h3>
      </div>
      <p className="text-sm text-orva-success italic">{t('honestSplit.tagline')}</p>
      <p className="text-sm leading-relaxed text-orva-light-muted dark:text-orva-dark-muted">{t('honestSplit.body')}</p>
      <div className="flex flex-wrap gap-2">
        <BonusBadge text={t('honestSplit.promise1')} />
        <BonusBadge text={t('honestSplit.promise2')} />
      </div>
      <p className="text-xs text-orva-light-muted italic dark:text-orva-dark-muted">{t('honestSplit.firstTurnNote')}</p>
      <div className="rounded-lg border border-orva-light-border bg-orva-light-bg/60 p-3 dark:border-orva-dark-border dark:bg-orva-dark-bg/60">
        <div className="mb-1 flex items-center gap-1.5 text-[11px] font-semibold tracking-wide text-orva-light-muted uppercase dark:text-orva-dark-muted">
          <Sparkles size={12} aria-hidden className="text-orva-accent" />
          {t('honestSplit.exampleTitle')}
        </div>
        <p className="text-xs leading-relaxed">{t('honestSplit.exampleBody')}</p>
      </div>
    </section>
  );
}
