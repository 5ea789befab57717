// @vitest-environment happy-dom
// The keys page by keyboard and mouse, on the harness and the stand-in's
// registry: the list and its states, recognising a pasted key, saving (one
// registry write, the local copy and keychain after it), testing, turning a
// key off, and deleting after the native confirmation.
import { act, screen, waitFor, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { describe, expect, it } from 'vitest';
import type { Answer, StatePatch } from '../../../tests/e2e/lib/standin.mjs';
import { invoke } from '../../lib/host/commands';
import { useSettingsStore } from '../../store/settingsStore';
import { renderAt, useCatalogueViews } from '../../test/catalogueView';
import { MyApiKeysView } from './MyApiKeysView';

const views = useCatalogueViews({ apiMode: 'own-key' });
const KEYS = '/api/me/provider-keys';

const row = (provider: string) => screen.getByTestId(`my-key-row-${provider}`);
const registryWrites = async () =>
  (await views.standin.requests()).filter((r) => r.path.startsWith(KEYS) && r.method !== 'GET').map((r) => `${r.method} ${r.path}`);

async function seedKeys(keys: NonNullable<StatePatch['provider_keys']>) {
  await views.standin.seed({ provider_keys: keys });
}

async function shown() {
  renderAt('/my-api-keys', <MyApiKeysView />);
  await screen.findByTestId('my-keys-add');
  await waitFor(() => expect(screen.queryByRole('button', { name: 'Refresh' })).toBeEnabled());
}

describe('the list', () => {
  it('names each provider and tells only ok and invalid apart', async () => {
    await seedKeys([
      { provider: 'openai', key: 'sk-proj-111111', lastTestStatus: 'ok', lastTestedAt: '2026-04-02T08:30:00Z' },
      { provider: 'anthropic', key: 'sk-ant-22222222', lastTestStatus: 'rate_limit' },
      { provider: 'groq', key: 'gsk_33333333', lastTestStatus: 'invalid' },
      { provider: 'google', key: 'AIza44444444', active: false, lastTestStatus: 'ok' },
      { provider: 'acme', key: 'acme-5555555', lastTestStatus: 'network_error' },
    ]);
    await shown();
    const cells = (p: string) => within(row(p)).getAllByRole('cell').slice(0, 3).map((c) => c.textContent);
    expect(cells('openai')).toEqual(['OpenAI', 'sk-proj-…', 'Works']);
    expect(cells('anthropic')).toEqual(['Anthropic', 'sk-ant-2…', 'Not tested']);
    expect(cells('groq')).toEqual(['Groq', 'gsk_3333…', 'Invalid']);
    expect(cells('google')).toEqual(['Google', 'AIza4444…', 'Inactive']);
    expect(cells('acme')).toEqual(['acme', 'acme-555…', 'Not tested']);
    expect(within(row('openai')).getAllByRole('cell')[3]?.textContent).toBe(new Date('2026-04-02T08:30:00Z').toLocaleString('en-US'));
    expect(within(row('anthropic')).getAllByRole('cell')[3]?.textContent).toBe('—');
    expect(within(row('google')).getByRole('button', { name: 'Activate' })).toBeInTheDocument();
  });

  it('says so when there are none', async () => {
    await shown();
    expect(screen.getByText('No API keys yet')).toBeInTheDocument();
  });
});

describe('adding a key', () => {
  it('recognises the provider while typing and saves only a recognised key', async () => {
    const user = userEvent.setup();
    await shown();
    const field = screen.getByLabelText('API key');
    const save = screen.getByRole('button', { name: 'Save key' });
    expect(save).toBeDisabled();
    await user.type(field, 'pk_live_1');
    expect(screen.getByTestId('my-keys-detect')).toHaveTextContent('⚠ Unknown prefix — check that the key was copied correctly.');
    expect(save).toBeDisabled();
    await user.clear(field);
    await user.type(field, '  sk-ant-api03-new-key  ');
    expect(screen.getByTestId('my-keys-detect')).toHaveTextContent('✓ Provider detected: Anthropic');
    await user.click(save);

    await screen.findByTestId('my-key-row-anthropic');
    expect(field).toHaveValue('');
    expect(await registryWrites()).toEqual([`POST ${KEYS}`]);
    expect(useSettingsStore.getState().providerKeys).toEqual([
      { provider: 'anthropic', key: 'sk-ant-api03-new-key', active: true, keyPrefix: 'sk-ant-a…' },
    ]);
    expect(await invoke('get_credential', { key: 'PROVIDER_API_KEY_ANTHROPIC' })).toBe(
      JSON.stringify({ k: 'sk-ant-api03-new-key', a: true }),
    );
  });

  it('replaces the key of a provider that has one and makes it active, locally too, in one registry write', async () => {
    const user = userEvent.setup();
    await seedKeys([{ provider: 'openai', key: 'sk-old-0000000', active: false }]);
    useSettingsStore.setState({ providerKeys: [{ provider: 'openai', key: 'sk-old-0000000', active: false }] });
    await shown();
    await user.type(screen.getByLabelText('API key'), 'sk-proj-replacement');
    await user.click(screen.getByRole('button', { name: 'Save key' }));
    await waitFor(() => expect(within(row('openai')).getByText('Not tested')).toBeInTheDocument());
    expect(within(row('openai')).getByText('sk-proj-…')).toBeInTheDocument();
    const writes = (await views.standin.requests()).filter((r) => r.method === 'PUT');
    expect(writes.map((w) => [w.path, w.json])).toEqual([[`${KEYS}/openai`, { key: 'sk-proj-replacement', active: true }]]);
    expect(useSettingsStore.getState().providerKeys).toEqual([
      { provider: 'openai', key: 'sk-proj-replacement', active: true, keyPrefix: 'sk-proj-…' },
    ]);
  });

  it('shows a failed save, keeps the typed key, and clears the message when the key is edited', async () => {
    const user = userEvent.setup();
    await views.standin.script(`POST account ${KEYS}`, { status: 500 });
    await shown();
    const field = screen.getByLabelText('API key');
    await user.type(field, 'sk-proj-typed');
    await user.click(screen.getByRole('button', { name: 'Save key' }));
    expect(await screen.findByText('Could not save key.')).toBeInTheDocument();
    expect(field).toHaveValue('sk-proj-typed');
    expect(useSettingsStore.getState().providerKeys).toEqual([]);
    await user.type(field, 'x');
    expect(screen.queryByText('Could not save key.')).not.toBeInTheDocument();
  });
});

describe('the row actions', () => {
  const TEST = `POST account ${KEYS}/openai/test`;

  it.each<[string, Answer | null, string, string]>([
    ['a working key', null, 'Key works.', 'text-orva-success'],
    ['the server’s message', { json: { ok: false, status: 'invalid', message: 'Incorrect API key provided' } }, 'Incorrect API key provided', 'text-orva-danger'],
    ['a failure without a message', { json: { ok: false } }, 'Test failed.', 'text-orva-danger'],
    ['a plain-text 500', { status: 500, body: 'oops' }, 'HTTP 500', 'text-orva-danger'],
    ['no answer', { drop: true }, 'Test failed.', 'text-orva-danger'],
  ])('test: %s', async (_, answer, text, tone) => {
    const user = userEvent.setup();
    await seedKeys([{ provider: 'openai', key: 'sk-proj-111111' }]);
    if (answer) await views.standin.script(TEST, answer);
    await shown();
    await user.click(within(row('openai')).getByRole('button', { name: 'Test' }));
    const message = await screen.findByTestId('my-key-message-openai');
    expect(message).toHaveTextContent(text);
    expect(message).toHaveClass(tone);
  });

  it('says a message of its own in the language shown, and the server’s words as they came', async () => {
    const user = userEvent.setup();
    await seedKeys([{ provider: 'openai', key: 'sk-proj-111111' }]);
    await shown();
    await user.click(within(row('openai')).getByRole('button', { name: 'Test' }));
    expect(await screen.findByTestId('my-key-message-openai')).toHaveTextContent('Key works.');
    act(() => useSettingsStore.setState({ language: 'nb' }));
    expect(screen.getByTestId('my-key-message-openai')).toHaveTextContent('Nøkkelen virker.');

    await views.standin.script(TEST, { json: { ok: false, message: 'Incorrect API key provided' } });
    await user.click(within(row('openai')).getByRole('button', { name: 'Test' }));
    await waitFor(() => expect(screen.getByTestId('my-key-message-openai')).toHaveTextContent('Incorrect API key provided'));
    act(() => useSettingsStore.setState({ language: 'en' }));
    expect(screen.getByTestId('my-key-message-openai')).toHaveTextContent('Incorrect API key provided');
  });

  it('deactivates through the registry, then locally, and shows one message at a time', async () => {
    const user = userEvent.setup();
    await seedKeys([{ provider: 'openai', key: 'sk-proj-111111' }]);
    useSettingsStore.setState({ providerKeys: [{ provider: 'openai', key: 'sk-proj-111111', active: true }] });
    await views.standin.script(`PUT account ${KEYS}/openai`, { status: 500 });
    await shown();
    await user.click(within(row('openai')).getByRole('button', { name: 'Deactivate' }));
    expect(await screen.findByTestId('my-key-message-openai')).toHaveTextContent('Could not toggle key state.');
    expect(useSettingsStore.getState().providerKeys[0]?.active).toBe(true);

    await user.click(within(row('openai')).getByRole('button', { name: 'Deactivate' }));
    await within(row('openai')).findByRole('button', { name: 'Activate' });
    expect(screen.queryByTestId('my-key-message-openai')).not.toBeInTheDocument();
    expect(within(row('openai')).getByText('Inactive')).toBeInTheDocument();
    expect(useSettingsStore.getState().providerKeys[0]?.active).toBe(false);
    expect((await views.standin.state()).provider_keys[0]).toMatchObject({ active: false });
  });

  it('deletes only after a yes: a no sends nothing and keeps the local key', async () => {
    const user = userEvent.setup();
    await seedKeys([{ provider: 'openai', key: 'sk-proj-111111' }]);
    useSettingsStore.setState({ providerKeys: [{ provider: 'openai', key: 'sk-proj-111111', active: true }] });
    await invoke('store_credential', { key: 'PROVIDER_API_KEY_OPENAI', value: JSON.stringify({ k: 'sk-proj-111111', a: true }) });
    views.presetDialogs({ confirm: [false, true] });
    await shown();

    await user.click(within(row('openai')).getByRole('button', { name: 'Delete' }));
    await waitFor(() => expect(views.dialogCalls()).toHaveLength(1));
    expect(views.dialogCalls()[0]?.args).toMatchObject({ message: 'Delete your OpenAI key? This cannot be undone.' });
    expect(await registryWrites()).toEqual([]);
    expect(useSettingsStore.getState().providerKeys).toHaveLength(1);

    await user.click(within(row('openai')).getByRole('button', { name: 'Delete' }));
    expect(await screen.findByText('No API keys yet')).toBeInTheDocument();
    expect((await registryWrites())[0]).toBe(`DELETE ${KEYS}/openai`);
    expect(useSettingsStore.getState().providerKeys).toEqual([]);
    await waitFor(async () => expect(await invoke('get_credential', { key: 'PROVIDER_API_KEY_OPENAI' })).toBeNull());
  });

  it('shows a failed delete under its row', async () => {
    const user = userEvent.setup();
    await seedKeys([{ provider: 'openai', key: 'sk-proj-111111' }]);
    await views.standin.script(`DELETE account ${KEYS}/openai`, { status: 500 });
    views.presetDialogs({ confirm: [true] });
    await shown();
    await user.click(within(row('openai')).getByRole('button', { name: 'Delete' }));
    expect(await screen.findByTestId('my-key-message-openai')).toHaveTextContent('Could not delete key.');
  });
});
