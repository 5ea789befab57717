// The page's root: the quick-chat window gets its own page, every other
// route the main frame.
import { useEffect, useState } from 'react';
import { openDatabase } from '../lib/startup/openDatabase';
import { getCurrentWindow, getVersion } from '../lib/host/window';

function TitleBar() {
  const win = getCurrentWindow();
  return (
    <div className="ovd-titlebar" data-ovd-drag-region>
      <span className="ovd-title">Orva Vendrel</span>
      <button type="button" aria-label="minimize" onClick={() => void win.minimize()}>
        –
      </button>
      <button type="button" aria-label="maximize" onClick={() => void win.toggleMaximize()}>
        □
      </button>
      <button type="button" aria-label="close" onClick={() => void win.close()}>
        ×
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
    openDatabase().then(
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
      </main>
    </>
  );
}

function QuickChatFrame() {
  const [draft, setDraft] = useState('');
  return (
    <main data-testid="quickchat-frame" data-ovd-drag-region>
      <input data-testid="quickchat-input" value={draft} onChange={(e) => setDraft(e.target.value)} />
    </main>
  );
}

export function Root() {
  const isQuickChat = window.location.pathname.replace(/\/+$/, '') === '/quickchat';
  return isQuickChat ? <QuickChatFrame /> : <MainFrame />;
}
