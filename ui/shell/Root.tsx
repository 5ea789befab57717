// The page's root: the quick-chat window gets its own page, every other
// route the main frame.
import { useEffect, useState } from 'react';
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

function MainFrame() {
  const [version, setVersion] = useState<string | null>(null);
  useEffect(() => {
    getVersion().then(setVersion, () => setVersion(null));
  }, []);
  return (
    <>
      <TitleBar />
      <main data-testid="main-frame">
        <p data-testid="version">{version ?? ''}</p>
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
