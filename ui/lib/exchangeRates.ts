// The US-dollar-to-krone rate that money in kroner is written with, from the
// account server (asked without a token). Only a rate above 0 is stored;
// every failure leaves the stored rate as it is and is not reported.
import { getApiOrigin } from './accountServer';
import { invoke } from './host/commands';
import { isJsonObject } from './json';
import { settingsPort } from './settingsPort';

/** The first USD-to-NOK entry's numeric rate in a body's `rates`, or null. */
export function readUsdToNokRate(body: unknown): number | null {
  const rates = isJsonObject(body) && Array.isArray(body.rates) ? body.rates : [];
  const entry = rates.find((r) => isJsonObject(r) && r.from === 'USD' && r.to === 'NOK' && typeof r.rate === 'number');
  return isJsonObject(entry) ? (entry.rate as number) : null;
}

export async function fetchExchangeRates(): Promise<void> {
  try {
    const reply = await invoke('http_request', {
      req: { url: `${getApiOrigin()}/api/exchange-rates`, method: 'GET', headers: { Accept: 'application/json' }, body: null },
    });
    if (reply.status !== 200) return;
    const rate = readUsdToNokRate(JSON.parse(reply.body));
    if (rate !== null && Number.isFinite(rate) && rate > 0) settingsPort().getState().setUsdToNokRate(rate);
  } catch {
    // The stored rate stays.
  }
}
