// The account's customer type on the account server: "credit" (pays with
// OrvaCo credits) or "api" (own provider keys). A change alters what the
// account may use, so a stored one drops the cached billing settings and
// reloads the entitlements and the models. Used by the billing tab and the
// get-started view. Logs with the tag "[customerType]".
import { accountRequest } from '../accountServer';
import { reloadModelCaches } from '../apiSettingsSync';
import { getAccessToken } from '../authService';
import { invalidateBillingSettings, type CustomerType } from '../billingSettings';

export const CUSTOMER_TYPE_PATH = '/api/me/customer-type';

/**
 * Stores the customer type: true on a 2xx answer, false otherwise (also
 * without a sign-in, when nothing is sent, and on a failed call), and then
 * nothing else changes. After a 2xx the billing settings are forgotten,
 * both allowed-model caches dropped and the allowed models, then the
 * models, reloaded before it resolves; a failure there is logged and the
 * answer stays true.
 */
export async function updateCustomerType(customerType: CustomerType): Promise<boolean> {
  try {
    const reply = await accountRequest(await getAccessToken(), CUSTOMER_TYPE_PATH, {
      method: 'PUT',
      body: JSON.stringify({ customer_type: customerType }),
      headers: { 'Content-Type': 'application/json' },
    });
    if (reply === null || reply.status < 200 || reply.status > 299) return false;
  } catch (e) {
    console.warn('[customerType] update failed:', e);
    return false;
  }
  try {
    invalidateBillingSettings();
    await reloadModelCaches();
  } catch (e) {
    console.warn('[customerType] cache invalidation/reload after switch failed:', e);
  }
  return true;
}
