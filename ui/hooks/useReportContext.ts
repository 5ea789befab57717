// What the PDF report builders need besides their data: the interface
// language's texts, the signed-in user's name and e-mail, and the money
// formatter of the user's currency.
import { useMemo } from 'react';
import { useTranslation } from '../i18n/useTranslation';
import type { MoneyReportContext } from '../lib/reports/pdfKit';
import { useSettingsStore } from '../store/settingsStore';
import { useCurrency } from './useCurrency';

export function useReportContext(): MoneyReportContext {
  const { t, language } = useTranslation();
  const { formatCostPrecise } = useCurrency();
  const userName = useSettingsStore((s) => s.userName);
  const userEmail = useSettingsStore((s) => s.userEmail);
  return useMemo(
    () => ({ t, language, userName, userEmail, formatCost: formatCostPrecise }),
    [t, language, userName, userEmail, formatCostPrecise],
  );
}
