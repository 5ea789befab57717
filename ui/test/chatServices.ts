// Stand-ins for the account and catalogue services a chat turn calls, over
// the real host command (`http_request`) and credential store, until those
// services are wired in. Each is a spy, so a test can check or replace it.
import { vi } from 'vitest';
import type { ChatMessage } from '../lib/chat/chatRequest';
import type { ChatTurnServices } from '../lib/chat/turnServices';
import { getCredential } from '../lib/credentials';
import { invoke } from '../lib/host/commands';

const PROVIDER_BASE: Record<string, string> = {
  openai: 'https://api.openai.com',
  anthropic: 'https://api.anthropic.com',
};

async function proxyHeaders(key: string): Promise<Record<string, string>> {
  const token = await getCredential('AUTH_TOKEN');
  return token ? { 'X-Orva-Key': key, Authorization: 'Bearer ' + token, 'X-Client-Id': 'ovd' } : { Authorization: 'Bearer ' + key };
}

export function chatTestServices(): ChatTurnServices {
  return {
    buildOrvaProxyHeaders: vi.fn(proxyHeaders),
    detectProvider: vi.fn((key: string) => (key.startsWith('sk-ant-') ? 'anthropic' : key.startsWith('sk-') ? 'openai' : null)),
    getProviderBaseURL: vi.fn((provider: string) => PROVIDER_BASE[provider] ?? null),
    getBillingSettings: vi.fn(async () => ({ customerType: 'credit' as const })),
    chatCompletion: vi.fn(
      async (baseUrl: string, apiKey: string, messages: ChatMessage[], model: string, extra: Record<string, string> = {}) => {
        const proxy = baseUrl.includes('orvaco.test');
        const auth = proxy ? await proxyHeaders(apiKey) : { Authorization: 'Bearer ' + apiKey };
        const r = await invoke('http_request', {
          req: {
            url: baseUrl + '/v1/chat/completions',
            method: 'POST',
            headers: { 'Content-Type': 'application/json', ...auth, ...extra },
            body: JSON.stringify({ model, messages }),
          },
        });
        let data: unknown;
        try {
          data = JSON.parse(r.body);
        } catch {
          data = { error: { message: r.body } };
        }
        return { data, headers: r.headers, status: r.status };
      },
    ),
  };
}
