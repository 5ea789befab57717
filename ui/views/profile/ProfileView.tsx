// The profile page at "/profile" (also the settings page's profile tab): who
// is signed in, the agent status and code, the balance with its bar, when
// the page last synchronised and how often the program refreshes, the
// account site's links, buying credits, the usage history and logging out;
// for administrators the diagnostics block. It loads when opened and on
// refresh, never by a timer. Every account call may fail: the page then
// shows what the settings store and the ID token give, and only a refresh
// without a profile says so. Nothing is written once the page has closed.
import { CreditCard, Database, ExternalLink, LogOut, RefreshCw, RefreshCcw, User, Users } from 'lucide-react';
import { useCallback, useEffect, useRef, useState, type ReactNode } from 'react';
import { useNavigate } from 'react-router-dom';
import { formattingLocale } from '../../i18n/locale';
import { useTranslation, type TranslationKey } from '../../i18n/useTranslation';
import { useCurrency } from '../../hooks/useCurrency';
import { useRequestLogout } from '../../hooks/useLogout';
import { fetchOrvaKey, fetchProfile, type AccountProfile } from '../../lib/accountProfile';
import { creditBar, isAdministrator, type CreditBarTone } from '../../lib/accountStanding';
import { getIdTokenClaims, refreshTokens } from '../../lib/authService';
import { loadSetting } from '../../lib/persistence';
import { saveOrvaApiKey } from '../../lib/secrets';
import { openOrvacoUserLink, ORVACO_PATHS } from '../../lib/urls';
import { useSettingsStore, type SyncFrequency } from '../../store/settingsStore';
import { AgentStatusPanel } from '../settings/AgentStatusPanel';
import {
  cardClass,
  choiceClass,
  columnClass,
  labelClass,
  linkButtonClass,
  mutedClass,
  outlineButtonClass,
  primaryButtonClass,
  scrollClass,
} from '../settings/styles';
import { ProfileDiagnostics } from './ProfileDiagnostics';

/** The account site's exports, opened in the browser as the desktop's user. */
export const DATA_EXPORT_PATHS = {
  usage: '/Customer/DataExport/usage.csv',
  account: '/Customer/DataExport/account.json',
} as const;

const SYNC_FREQUENCIES: readonly { value: SyncFrequency; labelKey: TranslationKey }[] = [
  { value: 'live', labelKey: 'settings.syncLive' },
  { value: 'hourly', labelKey: 'settings.syncHourly' },
  { value: 'daily', labelKey: 'settings.syncDaily' },
  { value: 'manual', labelKey: 'settings.syncManual' },
];

const BAR_TONES: Readonly<Record<CreditBarTone, string>> = {
  success: 'bg-orva-success',
  warning: 'bg-orva-warning',
  danger: 'bg-orva-danger',
};

const textClaim = (v: unknown): string => (typeof v === 'string' ? v : '');

/** The profile's e-mail, balance and rate in the settings store. */
function storeProfile(profile: AccountProfile): void {
  const s = useSettingsStore.getState();
  if (profile.email) s.setUserEmail(profile.email);
  s.setCreditBalance(profile.creditBalance);
  if (profile.usdToNokRate !== undefined) s.setUsdToNokRate(profile.usdToNokRate);
}

/** The step's failure is ignored: the page goes on with what it has. */
async function ignoringFailure(step: () => Promise<void>): Promise<void> {
  try {
    await step();
  } catch {
    // Each step of opening and refreshing may fail on its own.
  }
}

function Card({ icon, title, children, testId }: { icon: ReactNode; title: string; children: ReactNode; testId: string }) {
  return (
    <section className={cardClass} data-testid={testId}>
      <h2 className="mb-3 flex items-center gap-2 text-sm font-semibold">
        <span className="text-orva-accent">{icon}</span>
        {title}
      </h2>
      {children}
    </section>
  );
}

export function ProfileView() {
  const { t, language } = useTranslation();
  const navigate = useNavigate();
  const requestLogout = useRequestLogout();
  const { formatCostPrecise } = useCurrency();
  const email = useSettingsStore((s) => s.userEmail);
  const balance = useSettingsStore((s) => s.creditBalance);
  const syncFrequency = useSettingsStore((s) => s.syncFrequency);
  const setSyncFrequency = useSettingsStore((s) => s.setSyncFrequency);
  const setShowBuyCreditsModal = useSettingsStore((s) => s.setShowBuyCreditsModal);

  const [loading, setLoading] = useState(true);
  const [name, setName] = useState('');
  const [memberId, setMemberId] = useState('');
  const [memberSince, setMemberSince] = useState('');
  const [agentCode, setAgentCode] = useState('');
  const [lastSynced, setLastSynced] = useState<string | null>(null);
  const [refreshFailed, setRefreshFailed] = useState(false);
  const [administrator, setAdministrator] = useState(false);
  const open = useRef(false);

  /** The proxy key, fetched and stored when the store holds none. */
  const ensureProxyKey = useCallback(async () => {
    if (useSettingsStore.getState().orvaApiKey) return;
    const key = await fetchOrvaKey();
    if (key && open.current) saveOrvaApiKey(key);
  }, []);

  /** A profile on the page and in the store; the member id only when asked. */
  const showProfile = useCallback((profile: AccountProfile, withMemberId: boolean) => {
    storeProfile(profile);
    setName(profile.name);
    if (withMemberId) setMemberId(profile.userId);
    if (profile.memberSince) setMemberSince(profile.memberSince);
    setAgentCode(profile.agentCode || profile.agentId || '');
    setLastSynced(new Date().toISOString());
  }, []);

  useEffect(() => {
    open.current = true;
    const live = () => open.current;
    void (async () => {
      setLoading(true);
      await ignoringFailure(async () => {
        const stored = await loadSetting('AGENT_ID');
        if (stored && live()) setAgentCode(stored);
      });
      await ignoringFailure(async () => {
        const admin = isAdministrator(await getIdTokenClaims());
        if (live()) setAdministrator(admin);
      });
      await ignoringFailure(ensureProxyKey);
      const profile = await fetchProfile();
      if (!live()) return;
      if (profile) {
        showProfile(profile, true);
        setLoading(false);
        return;
      }
      try {
        const claims = await getIdTokenClaims();
        if (!live()) return;
        if (!claims) {
          setLoading(false);
          return;
        }
        const claimedEmail = textClaim(claims.email) || textClaim(claims.preferred_username);
        if (claimedEmail && claimedEmail !== useSettingsStore.getState().userEmail) {
          useSettingsStore.getState().setUserEmail(claimedEmail);
        }
        setName(textClaim(claims.name));
        setMemberId(textClaim(claims.sub));
      } catch (e) {
        console.warn('[profile] failed to read id_token claims:', e);
      }
      if (!live()) return;
      setLastSynced(new Date().toISOString());
      setLoading(false);
    })();
    return () => {
      open.current = false;
    };
  }, [ensureProxyKey, showProfile]);

  const refresh = async () => {
    const live = () => open.current;
    setLoading(true);
    setRefreshFailed(false);
    // A rejected renewal signs the user out by itself; the page goes on.
    await ignoringFailure(refreshTokens);
    await ignoringFailure(ensureProxyKey);
    let stored = '';
    await ignoringFailure(async () => {
      stored = (await loadSetting('AGENT_ID')) ?? '';
    });
    if (!live()) return;
    setAgentCode(stored);
    let profile: AccountProfile | null = null;
    try {
      profile = await fetchProfile();
    } catch (e) {
      console.warn('[Profile] refresh failed:', e);
    }
    if (!live()) return;
    if (profile) showProfile(profile, false);
    else setRefreshFailed(true);
    setLoading(false);
  };

  const locale = formattingLocale(language);
  const initial = (name || email || '?').charAt(0).toUpperCase();
  const bar = creditBar(balance);
  const since = memberSince ? new Date(memberSince) : null;
  const sinceText = since && !Number.isNaN(since.getTime()) ? since.toLocaleDateString(locale) : memberSince;

  return (
    <div className={scrollClass} data-testid="profile-view" data-loading={loading || undefined}>
      <div className={columnClass}>
        <header className="flex flex-wrap items-center gap-3">
          <h1 className="mr-auto text-2xl font-semibold">{t('profile.title')}</h1>
          {refreshFailed && (
            <span role="alert" data-testid="profile-refresh-error" className="text-sm text-orva-warning">
              {t('profile.refreshError')}
            </span>
          )}
          <button
            type="button"
            title={t('profile.refresh')}
            aria-label={t('profile.refresh')}
            disabled={loading}
            onClick={() => void refresh()}
            data-testid="profile-refresh"
            className={`${outlineButtonClass} px-2.5`}
          >
            <RefreshCw size={16} className={loading ? 'animate-spin' : undefined} aria-hidden />
          </button>
        </header>

        <Card icon={<User size={16} aria-hidden />} title={t('profile.userInfo')} testId="profile-user">
          <div className="flex items-center gap-4">
            <div
              aria-hidden
              data-testid="profile-avatar"
              className="flex h-14 w-14 shrink-0 items-center justify-center rounded-full bg-orva-accent/15 text-xl font-semibold text-orva-accent"
            >
              {initial}
            </div>
            <div className="min-w-0">
              <div data-testid="profile-name" className="truncate text-base font-semibold">
                {name || email || t('profile.noEmail')}
              </div>
              {name && email && <div className={`truncate text-sm ${mutedClass}`}>{email}</div>}
              {memberId && (
                <div data-testid="profile-member-id" className={`text-xs ${mutedClass}`}>
                  {t('profile.memberId') + ': '}
                  <span className="font-mono">{memberId}</span>
                </div>
              )}
              {sinceText && (
                <div data-testid="profile-member-since" className={`text-xs ${mutedClass}`}>
                  {t('profile.memberSince') + ': ' + sinceText}
                </div>
              )}
            </div>
          </div>
          <hr className="my-4 border-orva-light-border dark:border-orva-dark-border" />
          <AgentStatusPanel variant="profile" />
          <hr className="my-4 border-orva-light-border dark:border-orva-dark-border" />
          <button type="button" className={linkButtonClass} onClick={() => void openOrvacoUserLink(ORVACO_PATHS.profile)}>
            {t('profile.editProfile')}
            <ExternalLink size={12} aria-hidden />
          </button>
        </Card>

        <Card icon={<CreditCard size={16} aria-hidden />} title={t('profile.credits')} testId="profile-credits">
          <div data-testid="profile-balance" className="font-mono text-3xl font-semibold text-orva-success">
            {formatCostPrecise(balance)}
          </div>
          <div className="mt-3 h-2 overflow-hidden rounded-full bg-orva-light-bg dark:bg-orva-dark-bg">
            <div
              data-testid="profile-credit-bar"
              data-tone={bar.tone}
              className={`h-full rounded-full ${BAR_TONES[bar.tone]}`}
              style={{ width: `${bar.widthPct}%` }}
            />
          </div>
          <div className="mt-4 flex flex-wrap gap-2">
            <button type="button" className={primaryButtonClass} onClick={() => setShowBuyCreditsModal(true, 'userInitiated')}>
              {t('profile.buyCredits')}
            </button>
            <button type="button" className={outlineButtonClass} onClick={() => navigate('/credit-balance')}>
              {t('profile.viewUsage')}
            </button>
          </div>
        </Card>

        <Card icon={<Users size={16} aria-hidden />} title={t('profile.agent')} testId="profile-agent">
          <p data-testid="profile-agent-code" className="text-sm">
            {agentCode ? (
              <>
                {t('profile.agentCode') + ': '}
                <span className="font-mono">{agentCode}</span>
              </>
            ) : (
              <span className={mutedClass}>{t('profile.noAgent')}</span>
            )}
          </p>
        </Card>

        <Card icon={<RefreshCcw size={16} aria-hidden />} title={t('profile.syncSection')} testId="profile-sync">
          <p data-testid="profile-last-synced" className="text-sm">
            {t('profile.lastSynced') + ': ' + (lastSynced ? new Date(lastSynced).toLocaleTimeString(locale) : '—')}
          </p>
          <div className={`mt-3 mb-2 ${labelClass}`}>{t('settings.syncFrequency')}</div>
          <div className="flex flex-wrap gap-2" role="group" aria-label={t('settings.syncFrequency')}>
            {SYNC_FREQUENCIES.map((f) => (
              <button
                key={f.value}
                type="button"
                aria-pressed={syncFrequency === f.value}
                className={choiceClass(syncFrequency === f.value)}
                onClick={() => setSyncFrequency(f.value)}
              >
                {t(f.labelKey)}
              </button>
            ))}
          </div>
          <div className="mt-4 flex flex-wrap items-center justify-between gap-3">
            <button type="button" className={linkButtonClass} onClick={() => void openOrvacoUserLink(ORVACO_PATHS.billing)}>
              {t('profile.openDashboard')}
              <ExternalLink size={12} aria-hidden />
            </button>
            <button
              type="button"
              data-testid="profile-logout"
              onClick={requestLogout}
              className="inline-flex items-center gap-1.5 rounded-lg border border-orva-danger/40 px-3 py-1.5 text-sm text-orva-danger hover:bg-orva-danger/10 focus-visible:outline-2 focus-visible:outline-orva-danger"
            >
              <LogOut size={14} aria-hidden />
              {t('profile.logout')}
            </button>
          </div>
        </Card>

        <Card icon={<Database size={16} aria-hidden />} title={t('profile.gdprTitle')} testId="profile-data-export">
          <p className={`text-sm ${mutedClass}`}>{t('profile.gdprDesc')}</p>
          <div className="mt-3 flex flex-wrap gap-2">
            <button type="button" className={outlineButtonClass} onClick={() => void openOrvacoUserLink(DATA_EXPORT_PATHS.usage)}>
              {t('profile.gdprExportUsage')}
            </button>
            <button type="button" className={outlineButtonClass} onClick={() => void openOrvacoUserLink(DATA_EXPORT_PATHS.account)}>
              {t('profile.gdprExportAccount')}
            </button>
          </div>
        </Card>

        {administrator && <ProfileDiagnostics />}
      </div>
    </div>
  );
}
