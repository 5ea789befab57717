// The signed-in identity in the local database: whose rows the repository
// reads and writes from now on.
import { loadSetting, saveSetting } from './repositories';

/**
 * Stores `USER_ID` and `USER_EMAIL` and reads the id back; rejects when
 * the database does not hold what was written, with a text that shows both
 * values.
 */
export async function writeSignInIdentity(userId: string, email: string): Promise<void> {
  await saveSetting('USER_ID', userId);
  await saveSetting('USER_EMAIL', email);
  const stored = await loadSetting('USER_ID');
  if (stored !== userId) {
    throw new Error(`USER_ID write verification failed (wrote "${userId}", read back "${stored ?? ''}")`);
  }
}
