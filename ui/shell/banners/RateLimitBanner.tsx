// The countdown after the chat met the account's rate limit; it clears the
// limit itself when the time is up.
import { Clock } from 'lucide-react';
import { useEffect, useState } from 'react';
import { useTranslation } from '../../i18n/useTranslation';
import { useSettingsStore } from '../../store/settingsStore';
import { NoticeStrip } from './NoticeStrip';
import { rateLimitSecondsLeft } from './rateLimit';

export function RateLimitBanner() {
  const { t } = useTranslation();
  const info = useSettingsStore((s) => s.rateLimitInfo);
  const setRateLimitInfo = useSettingsStore((s) => s.setRateLimitInfo);
  const [now, setNow] = useState(() => Date.now());
  useEffect(() => {
    if (!info) return undefined;
    setNow(Date.now());
    const timer = setInterval(() => setNow(Date.now()), 1000);
    return () => clearInterval(timer);
  }, [info]);
  const seconds = info ? rateLimitSecondsLeft(info, now) : 0;
  useEffect(() => {
    if (info && seconds === 0) setRateLimitInfo(null);
  }, [info, seconds, setRateLimitInfo]);
  if (!info || seconds === 0) return null;
  return (
    <NoticeStrip
      tone="warning"
      testId="rate-limit-banner"
      icon={<Clock size={16} />}
      closeLabel={t('common.close')}
      onClose={() => setRateLimitInfo(null)}
    >
      <span className="font-semibold">{t('rateLimit.title')}</span>{' '}
      <span>{t('rateLimit.body').replace('{seconds}', String(seconds))}</span>
      {info.limit !== undefined && (
        <span className="ml-2 text-orva-light-muted dark:text-orva-dark-muted">
          {t('rateLimit.tierInfo').replace('{limit}', String(info.limit))}
        </span>
      )}
    </NoticeStrip>
  );
}
