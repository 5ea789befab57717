// The account's standing when money is owed: a warning before suspension,
// the suspension itself, or collection, each with a way to pay.
import { AlertOctagon } from 'lucide-react';
import { useNavigate } from 'react-router-dom';
import { useAccountStatus } from '../../hooks/useAccountStatus';
import { useCurrency } from '../../hooks/useCurrency';
import { useTranslation } from '../../i18n/useTranslation';
import { useSuspensionThresholds } from '../useBillingFacts';
import { accountStatusNotice } from './accountStatusNotice';
import { NoticeStrip, StripButton } from './NoticeStrip';

export function AccountStatusBanner() {
  const { t } = useTranslation();
  const navigate = useNavigate();
  const { formatCostPrecise } = useCurrency();
  const status = useAccountStatus();
  const thresholds = useSuspensionThresholds();
  const notice = thresholds ? accountStatusNotice(status, thresholds) : null;
  if (!notice) return null;
  const tone = notice.severity === 'warn' ? 'warning' : 'danger';
  const body = t(notice.bodyKey).replace('${amount}', formatCostPrecise(notice.amountUsd)).replace('{days}', String(notice.days));
  return (
    <NoticeStrip
      tone={tone}
      testId="account-status-banner"
      icon={<AlertOctagon size={16} />}
      actions={
        <StripButton tone={tone} onClick={() => void navigate('/credit-balance')}>
          {t('billing.suspension.payNow')}
        </StripButton>
      }
    >
      <span className="font-medium">{t(notice.titleKey)}</span> <span>{body}</span>
    </NoticeStrip>
  );
}
