// Asks before logging out, over a dimmed and blurred backdrop. Escape, the
// close and cancel buttons and a click on the backdrop close it.
import { LogOut, X } from 'lucide-react';
import { useEffect, useRef, useState } from 'react';
import { usePerformLogout } from '../hooks/useLogout';
import { useTranslation } from '../i18n/useTranslation';
import { useSettingsStore } from '../store/settingsStore';

export function LogoutConfirmDialog() {
  const { t } = useTranslation();
  const open = useSettingsStore((s) => s.showLogoutConfirm);
  const setOpen = useSettingsStore((s) => s.setShowLogoutConfirm);
  const performLogout = usePerformLogout();
  const [running, setRunning] = useState(false);
  const cancelButton = useRef<HTMLButtonElement>(null);

  useEffect(() => {
    if (!open) return undefined;
    cancelButton.current?.focus();
    const onKey = (e: KeyboardEvent) => {
      if (e.key === 'Escape') setOpen(false);
    };
    window.addEventListener('keydown', onKey);
    return () => window.removeEventListener('keydown', onKey);
  }, [open, setOpen]);

  if (!open) return null;
  const close = () => setOpen(false);
  const confirm = async () => {
    setRunning(true);
    try {
      await performLogout();
    } finally {
      setRunning(false);
    }
  };
  return (
    <div
      data-testid="logout-dialog"
      className="fixed inset-0 z-50 flex items-center justify-center bg-black/50 p-4 backdrop-blur-sm"
      onClick={close}
    >
      <div
        role="dialog"
        aria-modal="true"
        aria-labelledby="logout-confirm-title"
        aria-describedby="logout-confirm-body"
        onClick={(e) => e.stopPropagation()}
        className="relative w-full max-w-sm rounded-xl border border-orva-light-border bg-orva-light-bg p-6 text-center shadow-2xl dark:border-orva-dark-border dark:bg-orva-dark-surface"
      >
        <button
          type="button"
          aria-label={t('common.close')}
          title={t('common.close')}
          onClick={close}
          className="absolute top-3 right-3 rounded p-1 text-orva-light-muted hover:bg-black/5 dark:text-orva-dark-muted dark:hover:bg-white/10"
        >
          <X size={16} aria-hidden />
        </button>
        <div className="mx-auto mb-4 flex h-12 w-12 items-center justify-center rounded-full bg-orva-danger/15 text-orva-danger">
          <LogOut size={22} aria-hidden />
        </div>
        <h2 id="logout-confirm-title" className="text-lg font-semibold">
          {t('logoutConfirm.title')}
        </h2>
        <p id="logout-confirm-body" className="mt-2 text-sm text-orva-light-muted dark:text-orva-dark-muted">
          {t('logoutConfirm.body')}
        </p>
        <div className="mt-6 flex gap-3">
          <button
            ref={cancelButton}
            type="button"
            onClick={close}
            className="flex-1 rounded-md border border-orva-light-border px-4 py-2 text-sm hover:bg-orva-light-surface dark:border-orva-dark-border dark:hover:bg-orva-dark-bg"
          >
            {t('logoutConfirm.cancel')}
          </button>
          <button
            type="button"
            disabled={running}
            onClick={() => void confirm()}
            className="flex-1 rounded-md bg-orva-danger px-4 py-2 text-sm font-medium text-white hover:bg-orva-danger/85 disabled:opacity-60"
          >
            {t('logoutConfirm.confirm')}
          </button>
        </div>
      </div>
    </div>
  );
}
