// One provider: its models on the account's plan with prices, and in
// own-key mode the state of the user's key for it (prefix, last test,
// balance). Reloads when the provider in the address changes.
import { ArrowLeft, CheckCircle2, CircleAlert, CircleDashed, KeyRound, XCircle } from 'lucide-react';
import { useEffect, useState } from 'react';
import { Link, useParams } from 'react-router-dom';
import { formattingLocale } from '../../i18n/locale';
import { useTranslation } from '../../i18n/useTranslation';
import { listRemoteProviderKeys, type RemoteProviderKey } from '../../lib/providerKeyRegistry';
import { fetchAllowedModelsRich, type RichAllowedModels } from '../../lib/providersApi';
import { TableHead } from '../shared/TableHead';
import { localDateTime, NO_VALUE, providerKeyStatus, providerTypeLabel, type StatusTone } from './providerStatus';
import { StatusChip } from './StatusChip';
import { cardClass, mutedClass, pageClass, primaryButtonClass, scrollClass } from './styles';

/** A price per 1,000 tokens on this page: "$" and six decimals. */
const detailPrice = (usd: number): string => `$${usd.toFixed(6)}`;

const TONE_ICONS: Record<StatusTone, typeof CheckCircle2> = {
  ok: CheckCircle2,
  warn: CircleAlert,
  bad: XCircle,
  plain: CircleDashed,
};

interface Loaded {
  list: RichAllowedModels;
  key: RemoteProviderKey | undefined;
}

export function ProviderDetailView() {
  const { t, language } = useTranslation();
  const slug = useParams().slug ?? '';
  const [loaded, setLoaded] = useState<Loaded | null>(null);
  const [failed, setFailed] = useState(false);

  useEffect(() => {
    let alive = true;
    void Promise.all([fetchAllowedModelsRich(), listRemoteProviderKeys()]).then(([list, keys]) => {
      if (!alive) return;
      if (!list) {
        setFailed(true);
        return;
      }
      setFailed(false);
      setLoaded({ list, key: (keys ?? []).find((k) => k.provider === slug) });
    });
    return () => {
      alive = false;
    };
  }, [slug]);

  const locale = formattingLocale(language);
  const models = loaded ? loaded.list.models.filter((m) => m.provider_id === slug) : [];
  const name = models[0]?.provider_name || slug;
  const type = providerTypeLabel(models[0]?.provider_type);
  const ownKey = loaded?.list.customer_type === 'api';
  const key = loaded?.key;
  const status = providerKeyStatus(key);
  const StatusIcon = TONE_ICONS[status.tone];
  const countText = `(${models.length})`;
  const balanceText = key?.balanceUsd != null ? `${t('providers.balanceLabel')}: $${key.balanceUsd.toFixed(4)}` : '';
  const testedText = key
    ? `${
        key.lastTestedAt
          ? t('providers.lastTested').replace('${time}', localDateTime(key.lastTestedAt, locale))
          : t('providers.notTested')
      } · ${t('providers.createdAt').replace('${time}', localDateTime(key.createdAt, locale, true))}`
    : '';

  return (
    <div className={scrollClass}>
      <div className={pageClass} data-testid="provider-detail-view">
      <Link to="/settings/providers" className={`inline-flex w-fit items-center gap-1 text-sm hover:text-orva-accent ${mutedClass}`}>
        <ArrowLeft size={14} aria-hidden />
        {t('providers.back')}
      </Link>

      {failed && (
        <p role="alert" data-testid="providers-error" className="rounded-lg border border-orva-danger/30 bg-orva-danger/10 px-4 py-3 text-sm text-orva-danger">
          {t('providers.errorFetch')}
        </p>
      )}

      {loaded && (
        <>
          <header className="flex flex-wrap items-center gap-3">
            <h1 className="text-2xl font-semibold" data-testid="provider-detail-name">{name}</h1>
            {type && <StatusChip tone="plain">{t(type)}</StatusChip>}
            {loaded.list.filtered_by && (
              <span className={`text-sm ${mutedClass}`}>{t('providers.filteredBy').replace('${label}', loaded.list.filtered_by)}</span>
            )}
          </header>

          <section className="flex flex-col gap-2">
            <h2 className="text-base font-semibold">
              {t('providers.detailModelsHeader')} <span className={mutedClass}>{countText}</span>
            </h2>
            {models.length === 0 ? (
              <p className={`text-sm ${mutedClass}`}>{t('providers.detailNoModels')}</p>
            ) : (
              <div className={`${cardClass} overflow-hidden`}>
                <table className="w-full text-left text-sm" data-testid="provider-models-table">
                  <TableHead
                    columns={[
                      { label: t('providers.modelCol.name') },
                      { label: t('providers.modelCol.code') },
                      { label: t('providers.modelCol.tier') },
                      { label: t('providers.modelCol.input'), end: true },
                      { label: t('providers.modelCol.output'), end: true },
                    ]}
                  />
                  <tbody className="divide-y divide-orva-light-border dark:divide-orva-dark-border">
                    {models.map((m) => (
                      <tr key={m.id}>
                        <td className="px-4 py-2.5 font-medium">{m.display_name}</td>
                        <td className={`px-4 py-2.5 font-mono text-xs ${mutedClass}`}>{m.id}</td>
                        <td className="px-4 py-2.5">{m.tier || NO_VALUE}</td>
                        <td className="px-4 py-2.5 text-right font-mono">{detailPrice(m.input_price_per_1k_usd)}</td>
                        <td className="px-4 py-2.5 text-right font-mono">{detailPrice(m.output_price_per_1k_usd)}</td>
                      </tr>
                    ))}
                  </tbody>
                </table>
              </div>
            )}
          </section>

          {ownKey ? (
            <section className={`${cardClass} flex flex-col gap-3 p-5`} data-testid="provider-key-section">
              <h2 className="flex items-center gap-2 text-base font-semibold">
                <KeyRound size={16} aria-hidden className="text-orva-accent" />
                {t('providers.detailKeyHeader').replace('${provider}', name)}
              </h2>
              {key ? (
                <>
                  <div className="flex flex-wrap items-center gap-3">
                    <code className="font-mono text-sm">{key.keyPrefix || NO_VALUE}</code>
                    {status.label && (
                      <StatusChip tone={status.tone} testId="provider-key-status">
                        <StatusIcon size={12} aria-hidden />
                        {t(status.label)}
                      </StatusChip>
                    )}
                  </div>
                  {key.balanceStatus === 'ok' && key.balanceUsd !== null && (
                    <p className="text-sm">
                      {balanceText}
                      {key.balanceCheckedAt && (
                        <span className={`ml-2 ${mutedClass}`}>
                          {t('providers.balanceLastChecked').replace('${time}', localDateTime(key.balanceCheckedAt, locale))}
                        </span>
                      )}
                    </p>
                  )}
                  <p className={`text-sm ${mutedClass}`} data-testid="provider-key-tested">{testedText}</p>
                </>
              ) : (
                <p className={`text-sm ${mutedClass}`}>{t('providers.noKeyYet').replace('${provider}', name)}</p>
              )}
              <Link to="/my-api-keys" className={`${primaryButtonClass} w-fit`}>
                {t('myApiKeys.title')}
              </Link>
            </section>
          ) : (
            <p className={`${cardClass} p-5 text-sm`} data-testid="provider-credit-message">
              {t('providers.creditModeMessage')}
            </p>
          )}
        </>
      )}
      </div>
    </div>
  );
}
