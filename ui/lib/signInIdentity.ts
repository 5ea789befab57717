// The signed-in identity in the local database: whose rows the repository
// reads and writes from now on.
import { logAuditEventFor } from './auditService';
import { adoptUnownedRows, loadSetting, saveSetting } from './repositories';

/** The audit action of an adoption; its details name the rows adopted per table. */
export const ADOPTED_ROWS_ACTION = 'data.adopt.unowned';

/**
 * Stores `USER_ID` and `USER_EMAIL` and reads the id back; rejects when
 * the database does not hold what was written, with a text that shows both
 * values. Then the user adopts the rows an older database left without an
 * owner (`adoptUnownedRowsOnce`).
 */
export async function writeSignInIdentity(userId: string, email: string): Promise<void> {
  await saveSetting('USER_ID', userId);
  await saveSetting('USER_EMAIL', email);
  const stored = await loadSetting('USER_ID');
  if (stored !== userId) {
    throw new Error(`USER_ID write verification failed (wrote "${userId}", read back "${stored ?? ''}")`);
  }
  await adoptUnownedRowsOnce(userId);
}

/**
 * Gives the rows that a migration left without an owner to `userId`, the
 * first signed-in user after it, and records it in the user's audit log
 * ("data" / "data.adopt.unowned", with the count per table). Does nothing
 * once they are adopted. Never fails: a failure is logged, and the rows
 * wait for the next sign-in.
 */
export async function adoptUnownedRowsOnce(userId: string): Promise<void> {
  try {
    const adopted = await adoptUnownedRows(userId);
    if (!adopted) return;
    const details = Object.entries(adopted)
      .map(([t, n]) => `${t}=${n}`)
      .join(' ');
    console.warn(`[identity] adopted the rows left without an owner: ${details}`);
    await logAuditEventFor(userId, 'data', ADOPTED_ROWS_ACTION, details);
  } catch (e) {
    console.warn('[identity] adopting the rows left without an owner failed:', e);
  }
}
