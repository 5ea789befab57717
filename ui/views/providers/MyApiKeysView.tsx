// The user's own provider keys, as OrvaCo's registry holds them: test,
// activate or deactivate, delete (after a native confirmation), and add a
// key whose provider is recognised from its start. The registry is written
// first; the local copy (settings store and credential store) follows only
// when it took the change.
import { FlaskConical, KeyRound, Loader2, Power, RefreshCw, Trash2 } from 'lucide-react';
import { Fragment, useCallback, useEffect, useMemo, useState } from 'react';
import { formattingLocale } from '../../i18n/locale';
import type { TranslationKey } from '../../i18n/translations';
import { useTranslation } from '../../i18n/useTranslation';
import { confirm } from '../../lib/host/dialog';
import { guessProviderFromKeyPrefix } from '../../lib/keyPrefixes';
import {
  createRemoteProviderKey,
  deleteRemoteProviderKey,
  listRemoteProviderKeys,
  testRemoteProviderKey,
  updateRemoteProviderKey,
  type RemoteProviderKey,
} from '../../lib/providerKeyRegistry';
import { adoptRegisteredProviderKey, removeProviderKey, toggleProviderKeyActive } from '../../lib/providerKeys';
import {
  fetchAllowedModelsRich,
  groupByProvider,
  invalidateAllowedModelsRich,
  providerDisplayName,
} from '../../lib/providersApi';
import { useSettingsStore } from '../../store/settingsStore';
import { SecretInput } from '../shared/SecretInput';
import { TableHead } from '../shared/TableHead';
import { localDateTime, myKeyStatus } from './providerStatus';
import { StatusChip } from './StatusChip';
import { cardClass, iconButtonClass, mutedClass, pageClass, primaryButtonClass, scrollClass } from './styles';

/**
 * The one message shown, under the row it concerns: the server's own words
 * when it gave some, else the text of `key` in the language shown, so the
 * message follows a change of language while it stays.
 */
interface RowMessage {
  provider: string;
  ok: boolean;
  key: TranslationKey;
  serverText?: string;
}

const rowButton =
  'inline-flex items-center gap-1 rounded-md border border-orva-light-border px-2 py-1 text-xs hover:border-orva-accent ' +
  'focus-visible:outline-2 focus-visible:outline-orva-accent disabled:cursor-not-allowed disabled:opacity-50 dark:border-orva-dark-border';

export function MyApiKeysView() {
  const { t, language } = useTranslation();
  const [keys, setKeys] = useState<RemoteProviderKey[]>([]);
  const [names, setNames] = useState<ReadonlyMap<string, string>>(new Map());
  const [loadError, setLoadError] = useState<string | null>(null);
  const [loading, setLoading] = useState(true);
  const [busyRow, setBusyRow] = useState<string | null>(null);
  const [message, setMessage] = useState<RowMessage | null>(null);
  const [draft, setDraft] = useState('');
  const [saving, setSaving] = useState(false);
  const [saveError, setSaveError] = useState(false);

  const locale = formattingLocale(language);
  const collator = useMemo(() => new Intl.Collator(locale), [locale]);

  const load = useCallback(
    async (force: boolean) => {
      setLoading(true);
      try {
        if (force) invalidateAllowedModelsRich();
        const [remote, list] = await Promise.all([listRemoteProviderKeys(), fetchAllowedModelsRich(force)]);
        // A failed list keeps the keys shown; a failed entitlement fetch leaves the names to the table.
        if (remote) setKeys(remote);
        if (list) setNames(new Map(groupByProvider(list.models, collator).map((g) => [g.provider_id, g.provider_name])));
        setLoadError(null);
      } catch (e) {
        setLoadError(e instanceof Error ? e.message : String(e));
      } finally {
        setLoading(false);
      }
    },
    [collator],
  );

  useEffect(() => {
    void load(false);
  }, [load]);

  const nameOf = (provider: string) => names.get(provider) ?? providerDisplayName(provider);
  const trimmed = draft.trim();
  const detected = trimmed ? guessProviderFromKeyPrefix(trimmed) : null;
  const canSave = trimmed !== '' && detected !== null && !saving;

  const save = async () => {
    if (!canSave || !detected) return;
    setSaving(true);
    setSaveError(false);
    setMessage(null);
    const existing = keys.some((k) => k.provider === detected);
    // Replacing makes the key active too: a saved key is one chats can use.
    const stored = existing
      ? await updateRemoteProviderKey(detected, { key: trimmed, active: true })
      : await createRemoteProviderKey(detected, trimmed);
    if (stored) {
      adoptRegisteredProviderKey(detected, trimmed);
      setDraft('');
      setSaving(false);
      await load(true);
    } else {
      setSaveError(true);
      setSaving(false);
    }
  };

  const test = async (k: RemoteProviderKey) => {
    setMessage(null);
    setBusyRow(k.provider);
    const result = await testRemoteProviderKey(k.provider);
    setBusyRow(null);
    if (result?.ok) {
      setMessage({ provider: k.provider, ok: true, key: 'myApiKeys.testOk' });
      await load(true);
    } else {
      setMessage({ provider: k.provider, ok: false, key: 'myApiKeys.errorTest', serverText: result?.message });
    }
  };

  const toggle = async (k: RemoteProviderKey) => {
    setMessage(null);
    setBusyRow(k.provider);
    const active = !k.active;
    const updated = await updateRemoteProviderKey(k.provider, { active });
    setBusyRow(null);
    if (!updated) {
      setMessage({ provider: k.provider, ok: false, key: 'myApiKeys.errorToggle' });
      return;
    }
    // Flip the local entry only when it is not already there, so a copy out
    // of step with the registry is brought to the new state, not away from it.
    const local = useSettingsStore.getState().providerKeys.find((e) => e.provider === k.provider);
    if (local && local.active !== active) toggleProviderKeyActive(k.provider);
    await load(true);
  };

  const remove = async (k: RemoteProviderKey) => {
    setMessage(null);
    const yes = await confirm(t('myApiKeys.deleteConfirm').replace('${provider}', nameOf(k.provider))).catch(() => false);
    if (!yes) return;
    setBusyRow(k.provider);
    const deleted = await deleteRemoteProviderKey(k.provider);
    setBusyRow(null);
    if (!deleted) {
      setMessage({ provider: k.provider, ok: false, key: 'myApiKeys.errorDelete' });
      return;
    }
    removeProviderKey(k.provider);
    await load(true);
  };

  return (
    <div className={scrollClass}>
      <div className={pageClass} data-testid="my-api-keys-view">
      <header className="flex items-start justify-between gap-4">
        <div>
          <h1 className="text-2xl font-semibold">{t('myApiKeys.title')}</h1>
          <p className={`mt-1 max-w-2xl text-sm ${mutedClass}`}>{t('myApiKeys.subtitle')}</p>
        </div>
        <button type="button" className={iconButtonClass} onClick={() => void load(true)} disabled={loading}>
          <RefreshCw size={14} aria-hidden className={loading ? 'animate-spin' : ''} />
          {t('common.refresh')}
        </button>
      </header>

      {loadError && (
        <p role="alert" className="rounded-lg border border-orva-danger/30 bg-orva-danger/10 px-4 py-3 text-sm text-orva-danger">
          {loadError}
        </p>
      )}

      {keys.length === 0 ? (
        <div className={`${cardClass} flex flex-col items-center gap-2 px-6 py-10 text-center`} data-testid="my-keys-empty">
          <KeyRound size={28} aria-hidden className="text-orva-accent" />
          <h2 className="text-lg font-semibold">{t('myApiKeys.emptyTitle')}</h2>
          <p className={`max-w-md text-sm ${mutedClass}`}>{t('myApiKeys.emptyBody')}</p>
        </div>
      ) : (
        <div className={`${cardClass} overflow-hidden`}>
          <table className="w-full text-left text-sm" data-testid="my-keys-table">
            <TableHead
              columns={[
                { label: t('myApiKeys.colProvider') },
                { label: t('myApiKeys.colPrefix') },
                { label: t('myApiKeys.colStatus') },
                { label: t('myApiKeys.colLastTested') },
                { label: t('myApiKeys.colActions'), end: true },
              ]}
            />
            <tbody>
              {keys.map((k) => {
                const status = myKeyStatus(k);
                const busy = busyRow === k.provider;
                const rowMessage = message?.provider === k.provider ? message : null;
                return (
                  <Fragment key={k.provider}>
                    <tr data-testid={`my-key-row-${k.provider}`} className="border-t border-orva-light-border first:border-t-0 dark:border-orva-dark-border">
                      <td className="px-4 py-3 font-medium">{nameOf(k.provider)}</td>
                      <td className="px-4 py-3 font-mono text-xs">{k.keyPrefix}</td>
                      <td className="px-4 py-3">
                        {status.label && (
                          <StatusChip tone={status.tone} testId={`my-key-status-${k.provider}`}>
                            {t(status.label)}
                          </StatusChip>
                        )}
                      </td>
                      <td className={`px-4 py-3 text-xs ${mutedClass}`}>{localDateTime(k.lastTestedAt, locale)}</td>
                      <td className="px-4 py-3">
                        <div className="flex justify-end gap-2">
                          <button type="button" className={rowButton} disabled={busy} onClick={() => void test(k)}>
                            {busy ? <Loader2 size={12} aria-hidden className="animate-spin" /> : <FlaskConical size={12} aria-hidden />}
                            {t('myApiKeys.actionTest')}
                          </button>
                          <button type="button" className={rowButton} disabled={busy} onClick={() => void toggle(k)}>
                            <Power size={12} aria-hidden />
                            {t(k.active ? 'myApiKeys.actionDeactivate' : 'myApiKeys.actionActivate')}
                          </button>
                          <button
                            type="button"
                            className={`${rowButton} text-orva-danger hover:border-orva-danger`}
                            disabled={busy}
                            onClick={() => void remove(k)}
                          >
                            <Trash2 size={12} aria-hidden />
                            {t('myApiKeys.actionDelete')}
                          </button>
                        </div>
                      </td>
                    </tr>
                    {rowMessage && (
                      <tr>
                        <td colSpan={5} className="px-4 pb-3">
                          <p
                            role={rowMessage.ok ? 'status' : 'alert'}
                            data-testid={`my-key-message-${k.provider}`}
                            className={`text-sm ${rowMessage.ok ? 'text-orva-success' : 'text-orva-danger'}`}
                          >
                            {rowMessage.serverText || t(rowMessage.key)}
                          </p>
                        </td>
                      </tr>
                    )}
                  </Fragment>
                );
              })}
            </tbody>
          </table>
        </div>
      )}

      <section className={`${cardClass} flex flex-col gap-3 p-5`} data-testid="my-keys-add">
        <h2 className="text-base font-semibold">{t('myApiKeys.addHeader')}</h2>
        <p className={`text-sm ${mutedClass}`}>{t('myApiKeys.addBody')}</p>
        <span className="-mb-1 text-sm font-medium" aria-hidden>
          {t('myApiKeys.modalKey')}
        </span>
        <SecretInput
          value={draft}
          onChange={(v) => {
            setDraft(v);
            setSaveError(false);
          }}
          placeholder={t('myApiKeys.modalKeyPlaceholder')}
          label={t('myApiKeys.modalKey')}
        />
        {trimmed && (
          <p
            data-testid="my-keys-detect"
            className={`text-sm ${detected ? 'text-orva-success' : 'text-orva-warning'}`}
          >
            {detected ? t('myApiKeys.detectOk').replace('${provider}', nameOf(detected)) : t('myApiKeys.detectUnknown')}
          </p>
        )}
        {saveError && (
          <p role="alert" className="text-sm text-orva-danger">
            {t('myApiKeys.errorSave')}
          </p>
        )}
        <button type="button" className={`${primaryButtonClass} w-fit`} disabled={!canSave} onClick={() => void save()}>
          {saving && <Loader2 size={14} aria-hidden className="animate-spin" />}
          {t('myApiKeys.modalSave')}
        </button>
      </section>
      </div>
    </div>
  );
}
