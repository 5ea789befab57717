// The account's billing settings as a chat turn reads them (the customer
// type decides "X-Payment-Method"). The catalogue's billing client is bound
// here by the page (`bindBillingSettingsReader`); while none is bound a turn
// goes on as when the read fails: without the payment header.
import type { CustomerType } from '../chatTypes';

export type BillingSettingsReader = () => Promise<{ customerType: CustomerType }>;

let bound: BillingSettingsReader | null = null;

/** Binds the billing settings' reader; null unbinds. */
export function bindBillingSettingsReader(reader: BillingSettingsReader | null): void {
  bound = reader;
}

/** The account's billing settings; rejects when no reader is bound or the read fails. */
export function readBillingSettings(): Promise<{ customerType: CustomerType }> {
  return bound ? bound() : Promise.reject(new Error('[chat] no billing settings reader is bound'));
}
