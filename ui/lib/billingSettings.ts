// The account's commercial settings on the account server. Here: the
// customer type, paying with credits ("credit") or with own provider keys
// ("api"), which the welcome view and the payment-method tab set.
import { accountRequest } from './accountServer';
import { getAccessToken } from './authService';

export type CustomerType = 'credit' | 'api';

/** Stores the customer type; true on a 2xx answer, false otherwise (also without a sign-in or on a failed call). */
export async function updateCustomerType(customerType: CustomerType): Promise<boolean> {
  try {
    const reply = await accountRequest(await getAccessToken(), '/api/me/customer-type', {
      method: 'PUT',
      body: JSON.stringify({ customer_type: customerType }),
      headers: { 'Content-Type': 'application/json' },
    });
    return reply !== null && reply.status >= 200 && reply.status < 300;
  } catch (e) {
    console.warn('[customerType] update failed:', e);
    return false;
  }
}
