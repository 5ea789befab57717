// How the providers pages name a provider's type and the state of the
// user's key for it.
import type { TranslationKey } from '../../i18n/translations';
import type { RemoteProviderKey } from '../../lib/providerKeyRegistry';
import type { ProviderType } from '../../lib/providersApi';

/** Shown where a value is missing. */
export const NO_VALUE = '—';

export type StatusTone = 'ok' | 'warn' | 'bad' | 'plain';

export interface KeyStatus {
  /** Null: no key ("—"). */
  label: TranslationKey | null;
  tone: StatusTone;
}

/** The status chip of the providers list and detail: an inactive key shows as inactive whatever its last test. */
export function providerKeyStatus(key: RemoteProviderKey | undefined): KeyStatus {
  if (!key) return { label: null, tone: 'plain' };
  if (!key.active) return { label: 'providers.statusInactive', tone: 'plain' };
  switch (key.lastTestStatus) {
    case 'ok':
      return { label: 'providers.statusOk', tone: 'ok' };
    case 'invalid':
      return { label: 'providers.statusInvalid', tone: 'bad' };
    case 'rate_limit':
      return { label: 'providers.statusRateLimit', tone: 'warn' };
    case 'network_error':
      return { label: 'providers.statusNetwork', tone: 'warn' };
    default:
      return { label: 'providers.statusUntested', tone: 'plain' };
  }
}

/** The keys page's status: only "ok" and "invalid" are told apart; every other active key is untested. */
export function myKeyStatus(key: RemoteProviderKey): KeyStatus {
  if (!key.active) return { label: 'myApiKeys.statusInactive', tone: 'plain' };
  if (key.lastTestStatus === 'ok') return { label: 'myApiKeys.statusOk', tone: 'ok' };
  if (key.lastTestStatus === 'invalid') return { label: 'myApiKeys.statusInvalid', tone: 'bad' };
  return { label: 'myApiKeys.statusUntested', tone: 'plain' };
}

/** The type chip's text: null for no type ("—"). */
export function providerTypeLabel(type: ProviderType | undefined): TranslationKey | null {
  if (type === undefined) return null;
  if (type === 'llm') return 'providers.typeLlm';
  if (type === 'aggregator') return 'providers.typeAggregator';
  return 'providers.typeProxy';
}

export const TONE_CLASSES: Record<StatusTone, string> = {
  ok: 'border-orva-success/30 bg-orva-success/10 text-orva-success',
  warn: 'border-orva-warning/30 bg-orva-warning/10 text-orva-warning',
  bad: 'border-orva-danger/30 bg-orva-danger/10 text-orva-danger',
  plain:
    'border-orva-light-border bg-orva-light-bg text-orva-light-muted dark:border-orva-dark-border dark:bg-orva-dark-bg dark:text-orva-dark-muted',
};

/** The local date and time of an ISO time, "—" when it has none or does not parse. */
export function localDateTime(iso: string | null | undefined, locale: string, dateOnly = false): string {
  if (!iso) return NO_VALUE;
  const d = new Date(iso);
  if (Number.isNaN(d.getTime())) return NO_VALUE;
  return dateOnly ? d.toLocaleDateString(locale) : d.toLocaleString(locale);
}
