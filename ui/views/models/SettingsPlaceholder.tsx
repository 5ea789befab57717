// Stands in for the settings page at "/settings" until it lands: its title
// and, for "?tab=models" and "?tab=billing", the models and payment-method tabs.
import { useSearchParams } from 'react-router-dom';
import { useTranslation } from '../../i18n/useTranslation';
import { BillingSettingsTab } from '../billing/BillingSettingsTab';
import { ModelPreferencesTab } from './ModelPreferencesTab';

export function SettingsPlaceholder() {
  const { t } = useTranslation();
  const [params] = useSearchParams();
  return (
    <div className="custom-scroll h-full overflow-y-auto">
      <div className="mx-auto flex w-full max-w-3xl flex-col gap-6 p-6" data-testid="settings-placeholder">
        <h1 className="text-2xl font-semibold text-orva-light-text dark:text-orva-dark-text">{t('settings.title')}</h1>
        {params.get('tab') === 'models' && <ModelPreferencesTab />}
        {params.get('tab') === 'billing' && <BillingSettingsTab />}
      </div>
    </div>
  );
}
