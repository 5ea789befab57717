// Shown while the silent renewal could not renew the sign-in: signing in
// again goes through the logout confirmation and the sign-in view.
import { ShieldAlert } from 'lucide-react';
import { useRequestLogout } from '../../hooks/useLogout';
import { useTranslation } from '../../i18n/useTranslation';
import { useSettingsStore } from '../../store/settingsStore';
import { NoticeStrip, StripButton } from './NoticeStrip';

export function SessionWarningBanner() {
  const { t } = useTranslation();
  const sessionWarning = useSettingsStore((s) => s.sessionWarning);
  const setSessionWarning = useSettingsStore((s) => s.setSessionWarning);
  const requestLogout = useRequestLogout();
  if (!sessionWarning) return null;
  return (
    <NoticeStrip
      tone="warning"
      testId="session-warning"
      icon={<ShieldAlert size={16} />}
      actions={
        <StripButton tone="warning" onClick={requestLogout}>
          {t('sessionWarning.signInAgain')}
        </StripButton>
      }
      closeLabel={t('sessionWarning.dismiss')}
      onClose={() => setSessionWarning(false)}
    >
      {t('sessionWarning.body')}
    </NoticeStrip>
  );
}
