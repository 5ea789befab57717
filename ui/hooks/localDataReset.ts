// The reset of the signed-in user's local data, offered by the profile's
// diagnostics: the user's rows go, and so does what the chat and knowledge
// stores had loaded of them. The account, its balance, the keys and the
// settings stay.
import { fetchProfile } from '../lib/accountProfile';
import { wipeAllUserData, type WipeCounts } from '../lib/persistence';
import { useChatStore } from '../store/chatStore';
import { useKnowledgeStore } from '../store/knowledgeStore';
import { useSettingsStore } from '../store/settingsStore';

/**
 * Deletes the user's conversations, messages, knowledge documents, lab
 * results, analytics events and audit rows and answers how many there were;
 * then empties the chat and knowledge stores, and sets the balance from a
 * fresh profile (a profile that does not come changes nothing). Rejects when
 * the deletion or the emptying fails; the caller asks the user first.
 */
export async function resetLocalUserData(): Promise<WipeCounts> {
  const counts = await wipeAllUserData();
  useChatStore.getState().resetForLogout();
  useKnowledgeStore.getState().resetForLogout();
  const profile = await fetchProfile().catch(() => null);
  if (profile) useSettingsStore.getState().setCreditBalance(profile.creditBalance);
  return counts;
}
