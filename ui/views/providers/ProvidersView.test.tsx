// @vitest-environment happy-dom
// The providers list and a provider's detail, on the harness and the
// stand-in: credit and own-key mode, the key column and its states, the call
// to action, search, refresh, and the failure that keeps the list.
import { cleanup, screen, waitFor, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { Route, Routes, useNavigate } from 'react-router-dom';
import { describe, expect, it } from 'vitest';
import { invalidateAllowedModelsRich } from '../../lib/providersApi';
import { renderAt, useCatalogueViews } from '../../test/catalogueView';
import { ProviderDetailView } from './ProviderDetailView';
import { ProvidersView } from './ProvidersView';

const views = useCatalogueViews();
const ALLOWED = 'GET account /api/me/allowed-models';

const ownKeyAccount = () => views.standin.seed({ catalogue: { customer_type: 'api' } });

function pages(path: string) {
  return renderAt(
    path,
    <Routes>
      <Route path="/settings/providers" element={<ProvidersView />} />
      <Route path="/settings/providers/:slug" element={<ProviderDetailView />} />
      <Route path="/my-api-keys" element={<p data-testid="keys-page" />} />
    </Routes>,
  );
}

const rowNames = () => screen.getAllByTestId(/^providers-row-/).map((r) => within(r).getAllByRole('cell')[0]?.textContent);
const headers = () => screen.getAllByRole('columnheader').map((h) => h.textContent);

describe('the providers list', () => {
  it('in credit mode lists every provider of the plan by name, with the note and without key columns', async () => {
    pages('/settings/providers');
    await screen.findByTestId('providers-table');
    expect(screen.getByText('The providers and models included in your OrvaCo plan')).toBeInTheDocument();
    expect(rowNames()).toEqual(['Anthropic', 'Google', 'Mistral', 'OpenAI']);
    expect(headers()).toEqual(['Provider', 'Type', 'Models']);
    expect(within(screen.getByTestId('providers-row-openai')).getAllByRole('cell').map((c) => c.textContent)).toEqual(['OpenAI', 'Direct', '4']);
    expect(screen.getByText(/In credit mode every request goes through the OrvaCo proxy/)).toBeInTheDocument();
  });

  it('in own-key mode lists the providers with an active key, its prefix and its state', async () => {
    await ownKeyAccount();
    await views.standin.seed({
      provider_keys: [
        { provider: 'openai', key: 'sk-proj-123456789', lastTestStatus: 'rate_limit' },
        { provider: 'anthropic', key: 'sk-ant-123456789', lastTestStatus: 'ok' },
        { provider: 'google', key: 'AIza123456789', active: false },
      ],
    });
    pages('/settings/providers');
    await screen.findByTestId('providers-table');
    expect(screen.getByText('The providers you can reach with your own API keys')).toBeInTheDocument();
    expect(headers()).toEqual(['Provider', 'Type', 'Models', 'Your key', 'Status']);
    expect(rowNames()).toEqual(['Anthropic', 'OpenAI']);
    expect(within(screen.getByTestId('providers-row-openai')).getAllByRole('cell').map((c) => c.textContent)).toEqual([
      'OpenAI', 'Direct', '4', 'sk-proj-…', 'Rate-limited',
    ]);
    expect(screen.getByTestId('providers-status-anthropic')).toHaveTextContent('OK');
    expect(screen.queryByText(/In credit mode/)).not.toBeInTheDocument();
  });

  it('in own-key mode with only inactive keys shows the call to action instead of the table and the search', async () => {
    const user = userEvent.setup();
    await ownKeyAccount();
    await views.standin.seed({ provider_keys: [{ provider: 'openai', key: 'sk-proj-1234567', active: false }] });
    const view = pages('/settings/providers');
    expect(await screen.findByTestId('providers-cta')).toHaveTextContent('No active provider keys yet');
    expect(screen.queryByRole('searchbox')).not.toBeInTheDocument();
    expect(screen.queryByTestId('providers-table')).not.toBeInTheDocument();
    await user.click(screen.getByRole('link', { name: 'Add your first key' }));
    expect(view.location()).toBe('/my-api-keys');
  });

  it('searches names and ids without letter case, and says when nothing matches', async () => {
    const user = userEvent.setup();
    pages('/settings/providers');
    await screen.findByTestId('providers-table');
    await user.type(screen.getByRole('searchbox', { name: 'Search providers…' }), '  OPENAI ');
    expect(rowNames()).toEqual(['OpenAI']);
    await user.clear(screen.getByRole('searchbox'));
    await user.type(screen.getByRole('searchbox'), 'nothing');
    expect(screen.getByTestId('providers-empty')).toHaveTextContent('No providers match your search.');
  });

  it('keeps the list under the message when a refresh fails, and refreshes afresh', async () => {
    const user = userEvent.setup();
    pages('/settings/providers');
    await screen.findByTestId('providers-table');
    await views.standin.script(ALLOWED, { status: 500 });
    await user.click(screen.getByRole('button', { name: 'Refresh' }));
    expect(await screen.findByRole('alert')).toHaveTextContent('Could not load providers — check your connection.');
    expect(rowNames()).toHaveLength(4);
    await user.click(screen.getByRole('button', { name: 'Refresh' }));
    await waitFor(() => expect(screen.queryByRole('alert')).not.toBeInTheDocument());
    expect(await views.standin.requests(ALLOWED)).toHaveLength(3);
  });

  it('shows the message alone when the first load fails', async () => {
    await views.standin.script(ALLOWED, { status: 503 });
    pages('/settings/providers');
    expect(await screen.findByRole('alert')).toHaveTextContent('Could not load providers');
    expect(screen.queryByTestId('providers-table')).not.toBeInTheDocument();
  });

  it('opens a provider’s detail from its row, by mouse and by keyboard', async () => {
    const user = userEvent.setup();
    const view = pages('/settings/providers');
    await screen.findByTestId('providers-table');
    await user.click(within(screen.getByTestId('providers-row-google')).getAllByRole('cell')[2]!);
    expect(view.location()).toBe('/settings/providers/google');
    await screen.findByTestId('provider-detail-name');
    await user.click(screen.getByRole('link', { name: 'Back to providers' }));
    await screen.findByTestId('providers-table');
    screen.getByRole('link', { name: 'Anthropic' }).focus();
    await user.keyboard('{Enter}');
    expect(view.location()).toBe('/settings/providers/anthropic');
  });
});

describe('a provider’s detail', () => {
  it('lists its models with prices in six decimals and, in credit mode, the credit message', async () => {
    pages('/settings/providers/openai');
    expect(await screen.findByTestId('provider-detail-name')).toHaveTextContent('OpenAI');
    expect(screen.getByText('Direct')).toBeInTheDocument();
    const rows = within(screen.getByTestId('provider-models-table')).getAllByRole('row').slice(1);
    expect(rows.map((r) => within(r).getAllByRole('cell').map((c) => c.textContent))[0]).toEqual([
      'GPT-4o mini', 'gpt-4o-mini', 'fast', '$0.000150', '$0.000600',
    ]);
    expect(screen.getByRole('heading', { name: 'Models (4)' })).toBeInTheDocument();
    expect(screen.getByTestId('provider-credit-message')).toHaveTextContent('You pay with Orva Credits');
  });

  it('in own-key mode shows the key with its state, balance, last test and creation', async () => {
    await ownKeyAccount();
    await views.standin.seed({
      provider_keys: [
        {
          provider: 'anthropic', key: 'sk-ant-123456789', lastTestStatus: 'invalid', lastTestedAt: '2026-04-02T08:30:00Z',
          balanceStatus: 'ok', balanceUsd: 12.5, balanceCheckedAt: '2026-04-03T09:00:00Z', createdAt: '2026-03-01T12:00:00Z',
        },
      ],
    });
    pages('/settings/providers/anthropic');
    const section = await screen.findByTestId('provider-key-section');
    expect(within(section).getByRole('heading')).toHaveTextContent('Your API key for Anthropic');
    expect(within(section).getByText('sk-ant-1…')).toBeInTheDocument();
    expect(screen.getByTestId('provider-key-status')).toHaveTextContent('Invalid');
    expect(section).toHaveTextContent(`Provider balance: $12.5000Checked ${new Date('2026-04-03T09:00:00Z').toLocaleString('en-US')}`);
    expect(screen.getByTestId('provider-key-tested')).toHaveTextContent(
      `Last tested ${new Date('2026-04-02T08:30:00Z').toLocaleString('en-US')} · Created ${new Date('2026-03-01T12:00:00Z').toLocaleDateString('en-US')}`,
    );
    expect(within(section).getByRole('link', { name: 'My API Keys' })).toHaveAttribute('href', '/my-api-keys');
  });

  it('in own-key mode without a key says so; an unknown provider has no models and its id as name', async () => {
    await ownKeyAccount();
    pages('/settings/providers/acme%20ai');
    expect(await screen.findByTestId('provider-detail-name')).toHaveTextContent('acme ai');
    expect(screen.getByText('No models from this provider are available to you.')).toBeInTheDocument();
    expect(screen.getByText('No key on file for acme ai yet. Paste one below to enable BYOK.')).toBeInTheDocument();
  });

  it('shows the plan filter, or the message when the list cannot be had', async () => {
    await views.standin.seed({ catalogue: { customer_type: 'api' } });
    pages('/settings/providers/openai');
    expect(await screen.findByText('Filtered by byok')).toBeInTheDocument();
    cleanup();
    invalidateAllowedModelsRich();
    await views.standin.script(ALLOWED, { status: 500 });
    pages('/settings/providers/openai');
    expect(await screen.findByRole('alert')).toHaveTextContent('Could not load providers — check your connection.');
    expect(screen.queryByTestId('provider-detail-name')).not.toBeInTheDocument();
  });

  it('reloads when the provider in the address changes', async () => {
    const user = userEvent.setup();
    function Jump() {
      const navigate = useNavigate();
      return (
        <button type="button" data-testid="jump" onClick={() => navigate('/settings/providers/google')} />
      );
    }
    renderAt(
      '/settings/providers/mistral',
      <>
        <Routes>
          <Route path="/settings/providers/:slug" element={<ProviderDetailView />} />
        </Routes>
        <Jump />
      </>,
    );
    expect(await screen.findByTestId('provider-detail-name')).toHaveTextContent('Mistral');
    await user.click(screen.getByTestId('jump'));
    await waitFor(() => expect(screen.getByTestId('provider-detail-name')).toHaveTextContent('Google'));
    expect(within(screen.getByTestId('provider-models-table')).getAllByRole('row')).toHaveLength(2);
  });
});
