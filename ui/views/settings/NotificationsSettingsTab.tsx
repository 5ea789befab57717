// The notifications tab: the account's low-balance e-mail alerts, kept on
// the account server. The switches change only this tab's copy until saved;
// leaving without saving keeps nothing. When the preferences cannot be read
// the tab shows the defaults, says the endpoint is missing and allows no
// change.
import { AlertTriangle, Bell, Check, Loader2, Mail } from 'lucide-react';
import { useEffect, useRef, useState } from 'react';
import { useTranslation, type TranslationKey } from '../../i18n/useTranslation';
import {
  DEFAULT_NOTIFICATION_PREFERENCES,
  fetchNotificationPreferences,
  saveNotificationPreferences,
  type NotificationPreferences,
} from '../../lib/notificationPreferences';
import { SettingSwitch } from './SettingSwitch';
import { cardClass, headingClass, mutedClass, primaryButtonClass } from './styles';

/** How long the saved mark stays after a successful save. */
export const SAVED_MARK_MS = 2_500;

const ROWS: readonly { preference: keyof NotificationPreferences; titleKey: TranslationKey; thresholdKey: TranslationKey }[] = [
  { preference: 'emailWarn', titleKey: 'notifications.warnTitle', thresholdKey: 'notifications.warnThreshold' },
  { preference: 'emailCritical', titleKey: 'notifications.criticalTitle', thresholdKey: 'notifications.criticalThreshold' },
  { preference: 'emailEmpty', titleKey: 'notifications.emptyTitle', thresholdKey: 'notifications.emptyThreshold' },
  { preference: 'emailBonusHalfBurned', titleKey: 'notifications.bonusHalfTitle', thresholdKey: 'notifications.bonusHalfThreshold' },
];

export function NotificationsSettingsTab() {
  const { t } = useTranslation();
  const [loading, setLoading] = useState(true);
  const [endpointMissing, setEndpointMissing] = useState(false);
  const [preferences, setPreferences] = useState<NotificationPreferences>({ ...DEFAULT_NOTIFICATION_PREFERENCES });
  const [saving, setSaving] = useState(false);
  const [saved, setSaved] = useState(false);
  const [saveFailed, setSaveFailed] = useState(false);
  const alive = useRef(true);
  const savedTimer = useRef<ReturnType<typeof setTimeout> | null>(null);

  useEffect(() => {
    alive.current = true;
    void fetchNotificationPreferences().then((stored) => {
      if (!alive.current) return;
      if (stored) setPreferences(stored);
      else setEndpointMissing(true);
      setLoading(false);
    });
    return () => {
      alive.current = false;
      if (savedTimer.current !== null) clearTimeout(savedTimer.current);
    };
  }, []);

  const save = async () => {
    setSaveFailed(false);
    setSaving(true);
    const ok = await saveNotificationPreferences(preferences);
    if (!alive.current) return;
    setSaving(false);
    if (!ok) {
      setSaveFailed(true);
      return;
    }
    if (savedTimer.current !== null) clearTimeout(savedTimer.current);
    setSaved(true);
    savedTimer.current = setTimeout(() => {
      savedTimer.current = null;
      setSaved(false);
    }, SAVED_MARK_MS);
  };

  if (loading) {
    return (
      <section data-testid="notifications-tab" className={`flex items-center gap-2 text-sm ${mutedClass}`}>
        <Loader2 size={16} className="animate-spin" aria-hidden />
        {t('common.loading')}
      </section>
    );
  }

  const locked = endpointMissing || saving;
  return (
    <section data-testid="notifications-tab" className="flex flex-col gap-4">
      <header className="flex items-start gap-3">
        <Bell size={20} className="mt-0.5 shrink-0 text-orva-accent" aria-hidden />
        <div>
          <h2 className={headingClass}>{t('notifications.title')}</h2>
          <p className={`mt-1 text-sm ${mutedClass}`}>{t('notifications.subtitle')}</p>
        </div>
      </header>

      {endpointMissing && (
        <div
          role="status"
          data-testid="notifications-endpoint-missing"
          className="flex items-start gap-2 rounded-lg border border-orva-warning/40 bg-orva-warning/10 p-3 text-sm text-orva-warning"
        >
          <AlertTriangle size={16} className="mt-0.5 shrink-0" aria-hidden />
          {t('notifications.endpointMissing')}
        </div>
      )}

      <div className={cardClass}>
        <table className="w-full table-fixed text-sm">
          <thead>
            <tr className={`border-b border-orva-light-border text-left text-xs dark:border-orva-dark-border ${mutedClass}`}>
              <th scope="col" className="px-4 py-2 font-medium">
                {t('notifications.eventCol')}
              </th>
              <th scope="col" className="w-[120px] px-2 py-2 font-medium">
                {t('notifications.thresholdCol')}
              </th>
              <th scope="col" className="w-[80px] px-2 py-2 font-medium">
                <span className="inline-flex items-center gap-1">
                  <Mail size={12} aria-hidden />
                  {t('notifications.emailCol')}
                </span>
              </th>
            </tr>
          </thead>
          <tbody>
            {ROWS.map((row) => (
              <tr
                key={row.preference}
                data-testid={`notifications-row-${row.preference}`}
                className="border-b border-orva-light-border last:border-b-0 dark:border-orva-dark-border"
              >
                <td className="px-4 py-3">{t(row.titleKey)}</td>
                <td className={`px-2 py-3 font-mono text-xs ${mutedClass}`}>{t(row.thresholdKey)}</td>
                <td className="px-2 py-3">
                  <SettingSwitch
                    checked={preferences[row.preference]}
                    disabled={locked}
                    label={t(row.titleKey) + ': ' + t('notifications.emailCol')}
                    onChange={(on) => setPreferences((p) => ({ ...p, [row.preference]: on }))}
                  />
                </td>
              </tr>
            ))}
          </tbody>
        </table>
      </div>

      <p className={`text-xs ${mutedClass}`}>{t('notifications.antiSpamNote')}</p>

      <div className="flex flex-wrap items-center gap-3">
        <button type="button" className={primaryButtonClass} disabled={locked} onClick={() => void save()} data-testid="notifications-save">
          {saving && <Loader2 size={14} className="animate-spin" aria-hidden />}
          {t('notifications.saveButton')}
        </button>
        {saved && (
          <span role="status" data-testid="notifications-saved" className="inline-flex items-center gap-1 text-sm text-orva-success">
            <Check size={14} aria-hidden />
            {t('notifications.saved')}
          </span>
        )}
        {saveFailed && (
          <span role="alert" data-testid="notifications-save-error" className="text-sm text-orva-danger">
            {t('notifications.saveError')}
          </span>
        )}
      </div>
    </section>
  );
}
