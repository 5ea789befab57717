// The billing mode of a reply when it is not the normal one: a badge that
// opens its explanation.
import { useState } from 'react';
import { useTranslation } from '../../../i18n/useTranslation';
import type { BillingMode } from '../../../lib/chatTypes';
import { orvaModeCase, TONE_CLASSES } from './savingsFigures';

export interface OrvaModeBannerProps {
  mode?: BillingMode;
  firstTurn?: boolean;
  balanceEstimated?: boolean;
  degradedReason?: string;
}

export function OrvaModeBanner({ mode, firstTurn, balanceEstimated, degradedReason }: OrvaModeBannerProps) {
  const { t } = useTranslation();
  const [open, setOpen] = useState(false);
  const which = orvaModeCase(mode, firstTurn, balanceEstimated);
  if (which === null) return null;
  const reason = which.badge === 'orvaMode.degradedBadge' ? degradedReason?.trim() : undefined;
  const body = which.body === null ? null : t(which.body) + (reason ? `\n${reason}` : '');
  return (
    <div className="text-xs" data-testid="orva-mode-banner">
      <button
        type="button"
        aria-expanded={body === null ? undefined : open}
        onClick={() => setOpen((o) => !o)}
        className={`rounded px-1.5 py-0.5 font-medium ${TONE_CLASSES[which.tone]}`}
        data-testid="orva-mode-badge"
      >
        {t(which.badge)}
      </button>
      {open && body !== null && (
        <p className="mt-1 whitespace-pre-line text-orva-light-muted dark:text-orva-dark-muted" data-testid="orva-mode-body">
          {body}
        </p>
      )}
    </div>
  );
}
