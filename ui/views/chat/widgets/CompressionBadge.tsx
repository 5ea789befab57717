// How much of the prompt compression removed, as token counts and a bar.
import { useTranslation } from '../../../i18n/useTranslation';
import { formattingLocale } from '../../../i18n/locale';
import { formatInteger } from '../../../lib/format';
import { compressionPercent } from './savingsFigures';
import { MARKS } from './marks';

export interface CompressionBadgeProps {
  originalTokens?: number;
  compressedTokens?: number;
  compressionRatio?: number;
}

export function CompressionBadge({ originalTokens, compressedTokens, compressionRatio }: CompressionBadgeProps) {
  const { t, language } = useTranslation();
  if (compressionRatio === undefined || !(compressionRatio > 0)) return null;
  const p = compressionPercent(compressionRatio);
  const locale = formattingLocale(language);
  const tokenCounts =
    originalTokens !== undefined && compressedTokens !== undefined
      ? formatInteger(originalTokens, locale) + MARKS.arrow + formatInteger(compressedTokens, locale) + ' ' + t('common.tokens')
      : '';
  const barColour = p >= 50 ? 'bg-orva-success' : p >= 25 ? 'bg-orva-warning' : 'bg-orva-accent';
  return (
    <div className="flex flex-wrap items-center gap-2 text-xs text-orva-light-muted dark:text-orva-dark-muted" data-testid="compression-badge">
      {originalTokens !== undefined && compressedTokens !== undefined && (
        <span data-testid="compression-tokens">
          {tokenCounts}
        </span>
      )}
      <span>{MARKS.viaIndexing}</span>
      <span className="h-1.5 w-20 overflow-hidden rounded-full bg-orva-light-border dark:bg-orva-dark-border">
        <span className={`block h-full ${barColour}`} style={{ width: `${p}%` }} data-testid="compression-bar" />
      </span>
      <span className="font-medium text-orva-light-text dark:text-orva-dark-text" data-testid="compression-percent">{p + MARKS.percent}</span>
    </div>
  );
}
