// The page's root: the quick-chat window gets its own page, every other
// route the main frame. A placeholder until the application frame lands;
// its texts come from the translation table.
import { Minus, Square, X } from 'lucide-react';
import { useEffect, useState } from 'react';
import { BrowserRouter } from 'react-router-dom';
import { getCurrentWindow, getVersion } from '../lib/host/window';
import { useTranslation } from '../i18n/useTranslation';
import { type Language, useSettingsStore } from '../store/settingsStore';
import { BuyCreditsModal } from '../views/billing/BuyCreditsModal';
import { CatalogueRoutes } from '../views/models/CatalogueRoutes';
import { startMainPage, startQuickChatPage } from './startup';

/** The language switch's short labels, which are the same in both languages. */
const LANGUAGE_SHORT_LABELS: Record<Language, string> = { en: 'EN', nb: 'NO' };

function TitleBar() {
  const { t } = useTranslation();
  const language = useSettingsStore((s) => s.language);
  const setLanguage = useSettingsStore((s) => s.setLanguage);
  const other: Language = language === 'en' ? 'nb' : 'en';
  const win = getCurrentWindow();
  return (
    <div className="ovd-titlebar" data-ovd-drag-region>
      <span className="ovd-title">{t('common.appName')}</span>
      <button
        type="button"
        data-testid="language-switch"
        aria-label={t(other === 'nb' ? 'settings.languageNb' : 'settings.languageEn')}
        onClick={() => setLanguage(other)}
      >
        {LANGUAGE_SHORT_LABELS[language]}
      </button>
      <button type="button" aria-label={t('titleBar.minimize')} onClick={() => void win.minimize()}>
        <Minus size={14} aria-hidden />
      </button>
      <button type="button" aria-label={t('titleBar.maximize')} onClick={() => void win.toggleMaximize()}>
        <Square size={12} aria-hidden />
      </button>
      <button type="button" aria-label={t('titleBar.closeWindow')} onClick={() => void win.close()}>
        <X size={14} aria-hidden />
      </button>
    </div>
  );
}

type DbState = { kind: 'opening' } | { kind: 'ready' } | { kind: 'failed'; error: string };

function MainFrame() {
  const [version, setVersion] = useState<string | null>(null);
  // The page's start opens (creates, migrates, seeds) the local database first.
  const [db, setDb] = useState<DbState>({ kind: 'opening' });
  useEffect(() => {
    startMainPage().then(
      () => setDb({ kind: 'ready' }),
      (e: unknown) => setDb({ kind: 'failed', error: String(e) }),
    );
    getVersion().then(setVersion, () => setVersion(null));
  }, []);
  return (
    <>
      <TitleBar />
      <main data-testid="main-frame">
        <p data-testid="version">{version ?? ''}</p>
        {db.kind === 'ready' && <span data-testid="db-ready" hidden />}
        {db.kind === 'failed' && <p data-testid="db-error">{db.error}</p>}
        <CatalogueRoutes />
      </main>
      <BuyCreditsModal />
    </>
  );
}

function QuickChatFrame() {
  const { t } = useTranslation();
  const [draft, setDraft] = useState('');
  useEffect(startQuickChatPage, []);
  return (
    <main data-testid="quickchat-frame" data-ovd-drag-region>
      <input
        data-testid="quickchat-input"
        placeholder={t('chat.placeholder')}
        value={draft}
        onChange={(e) => setDraft(e.target.value)}
      />
    </main>
  );
}

export function Root() {
  const isQuickChat = window.location.pathname.replace(/\/+$/, '') === '/quickchat';
  return isQuickChat ? (
    <QuickChatFrame />
  ) : (
    <BrowserRouter>
      <MainFrame />
    </BrowserRouter>
  );
}
