// Logging out: views ask for it (the confirmation opens), the confirmation
// dialog runs it. The sequence forgets the sign-in and the user's loaded
// data in this page, and the sign-in client revokes the refresh token on
// the server; it keeps the database rows, the stored user id and e-mail,
// the provider keys in the credential store, the persisted preferences and
// the background workers.
import { useCallback } from 'react';
import { useNavigate, type NavigateFunction } from 'react-router-dom';
import { logAuditEvent } from '../lib/auditService';
import { logout } from '../lib/authService';
import { deleteCredential } from '../lib/credentials';
import { useChatStore } from '../store/chatStore';
import { useKnowledgeStore } from '../store/knowledgeStore';
import { useLabStore } from '../store/labStore';
import { useSettingsStore } from '../store/settingsStore';

/** Opens the logout confirmation. */
export function useRequestLogout(): () => void {
  const setShowLogoutConfirm = useSettingsStore((s) => s.setShowLogoutConfirm);
  return useCallback(() => setShowLogoutConfirm(true), [setShowLogoutConfirm]);
}

/** Runs `step`; a failure only skips it (and is logged when a text is given). */
async function guarded(step: () => unknown, failureText?: string): Promise<void> {
  try {
    await step();
  } catch (e) {
    if (failureText) console.warn(failureText, e);
  }
}

/**
 * The logout, in order, each step guarded so that it always reaches the
 * sign-in view: the audit row (while the user is still known), the
 * sign-in client's logout (renewal stopped, tokens deleted, the refresh
 * token revoked), the
 * credential entry of the proxy key, the stores of the user's data, the
 * sign-in fields of the settings store, then "/onboarding" in place of the
 * current history entry. A repeat is harmless.
 */
export async function performLogout(navigate: NavigateFunction): Promise<void> {
  await guarded(() => logAuditEvent('auth', 'auth.logout'));
  await guarded(() => logout(), '[performLogout] authService.logout failed:');
  await guarded(() => deleteCredential('ORVA_API_KEY'), '[performLogout] keychain purge failed:');
  await guarded(() => {
    useChatStore.getState().resetForLogout();
    useLabStore.getState().resetForLogout();
    useKnowledgeStore.getState().resetForLogout();
  });
  await guarded(() => {
    const s = useSettingsStore.getState();
    s.setConnectedToOrvaco(false);
    s.setOrvaApiKey('');
    s.setUserEmail('');
    s.setUserName('');
    s.forgetCreditBalance();
    s.setEnterpriseDiscount(null, null, null);
    s.setSessionWarning(false);
    s.setSessionEnded(false);
    s.setWelcomeBackPending(false);
    s.setRateLimitInfo(null);
    s.setShowLogoutConfirm(false);
    useSettingsStore.setState({ providerKeys: [] });
  });
  navigate('/onboarding', { replace: true });
}

/** The logout sequence for the confirmation dialog. */
export function usePerformLogout(): () => Promise<void> {
  const navigate = useNavigate();
  return useCallback(() => performLogout(navigate), [navigate]);
}
