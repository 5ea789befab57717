// The providers the account can reach, from the rich entitlement list: in
// own-key mode those with an active key of the user's (with its prefix and
// state), in credit mode every provider of the plan. A row opens the
// provider's detail.
import { KeyRound, RefreshCw } from 'lucide-react';
import { useCallback, useEffect, useMemo, useState } from 'react';
import { Link, useNavigate } from 'react-router-dom';
import { formattingLocale } from '../../i18n/locale';
import { useTranslation } from '../../i18n/useTranslation';
import { listRemoteProviderKeys, type RemoteProviderKey } from '../../lib/providerKeyRegistry';
import {
  fetchAllowedModelsRich,
  groupByProvider,
  invalidateAllowedModelsRich,
  type RichAllowedModels,
} from '../../lib/providersApi';
import { SearchField } from '../shared/SearchField';
import { TableHead } from '../shared/TableHead';
import { NO_VALUE, providerKeyStatus, providerTypeLabel } from './providerStatus';
import { cardClass, iconButtonClass, mutedClass, pageClass, primaryButtonClass, scrollClass } from './styles';
import { StatusChip } from './StatusChip';

interface Loaded {
  list: RichAllowedModels;
  keys: Map<string, RemoteProviderKey>;
}

export function ProvidersView() {
  const { t, language } = useTranslation();
  const navigate = useNavigate();
  const [loaded, setLoaded] = useState<Loaded | null>(null);
  const [failed, setFailed] = useState(false);
  const [busy, setBusy] = useState(true);
  const [search, setSearch] = useState('');

  const load = useCallback(async (force: boolean) => {
    setBusy(true);
    if (force) invalidateAllowedModelsRich();
    const [list, keys] = await Promise.all([fetchAllowedModelsRich(force), listRemoteProviderKeys()]);
    if (list) {
      setLoaded({ list, keys: new Map((keys ?? []).map((k) => [k.provider, k])) });
      setFailed(false);
    } else {
      // The previous list stays under the message.
      setFailed(true);
    }
    setBusy(false);
  }, []);

  useEffect(() => {
    void load(false);
  }, [load]);

  const collator = useMemo(() => new Intl.Collator(formattingLocale(language)), [language]);
  const ownKey = loaded?.list.customer_type === 'api';
  const groups = useMemo(() => (loaded ? groupByProvider(loaded.list.models, collator) : []), [loaded, collator]);
  const activeGroups = ownKey ? groups.filter((g) => loaded?.keys.get(g.provider_id)?.active === true) : groups;
  const needle = search.trim().toLowerCase();
  const rows = needle
    ? activeGroups.filter((g) => g.provider_name.toLowerCase().includes(needle) || g.provider_id.toLowerCase().includes(needle))
    : activeGroups;
  const callToAction = ownKey && groups.length > 0 && activeGroups.length === 0;

  return (
    <div className={scrollClass}>
      <div className={pageClass} data-testid="providers-view">
      <header className="flex items-start justify-between gap-4">
        <div>
          <h1 className="text-2xl font-semibold">{t('providers.title')}</h1>
          <p className={`mt-1 text-sm ${mutedClass}`}>{t(ownKey ? 'providers.subtitleApi' : 'providers.subtitleCredit')}</p>
        </div>
        <button
          type="button"
          className={iconButtonClass}
          onClick={() => void load(true)}
          disabled={busy}
          aria-label={t('common.refresh')}
          data-testid="providers-refresh"
        >
          <RefreshCw size={14} aria-hidden className={busy ? 'animate-spin' : ''} />
          {t('common.refresh')}
        </button>
      </header>

      {failed && (
        <p role="alert" data-testid="providers-error" className="rounded-lg border border-orva-danger/30 bg-orva-danger/10 px-4 py-3 text-sm text-orva-danger">
          {t('providers.errorFetch')}
        </p>
      )}

      {loaded && callToAction && (
        <div className={`${cardClass} flex flex-col items-center gap-3 px-6 py-10 text-center`} data-testid="providers-cta">
          <KeyRound size={28} aria-hidden className="text-orva-accent" />
          <h2 className="text-lg font-semibold">{t('providers.emptyApiHeading')}</h2>
          <p className={`max-w-md text-sm ${mutedClass}`}>{t('providers.emptyApiBody')}</p>
          <Link to="/my-api-keys" className={primaryButtonClass}>
            {t('providers.addFirstProviderCta')}
          </Link>
        </div>
      )}

      {loaded && !callToAction && (
        <>
          <SearchField value={search} onChange={setSearch} placeholder={t('providers.searchPlaceholder')} />
          {rows.length === 0 ? (
            <p className={`py-8 text-center text-sm ${mutedClass}`} data-testid="providers-empty">
              {t('providers.emptySearch')}
            </p>
          ) : (
            <div className={`${cardClass} overflow-hidden`}>
              <table className="w-full text-left text-sm" data-testid="providers-table">
                <TableHead
                  columns={[
                    { label: t('providers.colName') },
                    { label: t('providers.colType') },
                    { label: t('providers.colModels'), end: true },
                    ...(ownKey ? [{ label: t('providers.colYourKey') }, { label: t('providers.colStatus') }] : []),
                  ]}
                />
                <tbody className="divide-y divide-orva-light-border dark:divide-orva-dark-border">
                  {rows.map((g) => {
                    const key = loaded.keys.get(g.provider_id);
                    const status = providerKeyStatus(key);
                    const type = providerTypeLabel(g.type);
                    const detail = `/settings/providers/${encodeURIComponent(g.provider_id)}`;
                    return (
                      <tr
                        key={g.provider_id}
                        data-testid={`providers-row-${g.provider_id}`}
                        className="cursor-pointer hover:bg-orva-light-bg dark:hover:bg-orva-dark-bg"
                        onClick={() => navigate(detail)}
                      >
                        <td className="px-4 py-3 font-medium">
                          <Link to={detail} className="hover:text-orva-accent focus-visible:outline-2 focus-visible:outline-orva-accent">
                            {g.provider_name}
                          </Link>
                        </td>
                        <td className="px-4 py-3">
                          {type ? <StatusChip tone="plain">{t(type)}</StatusChip> : <span className={mutedClass}>{NO_VALUE}</span>}
                        </td>
                        <td className="px-4 py-3 text-right font-mono">{g.models.length}</td>
                        {ownKey && <td className="px-4 py-3 font-mono text-xs">{key?.keyPrefix || NO_VALUE}</td>}
                        {ownKey && (
                          <td className="px-4 py-3">
                            {status.label ? (
                              <StatusChip tone={status.tone} testId={`providers-status-${g.provider_id}`}>
                                {t(status.label)}
                              </StatusChip>
                            ) : (
                              <span className={mutedClass}>{NO_VALUE}</span>
                            )}
                          </td>
                        )}
                      </tr>
                    );
                  })}
                </tbody>
              </table>
            </div>
          )}
          {!ownKey && rows.length > 0 && <p className={`text-sm ${mutedClass}`}>{t('providers.creditModeHint')}</p>}
        </>
      )}
      </div>
    </div>
  );
}
