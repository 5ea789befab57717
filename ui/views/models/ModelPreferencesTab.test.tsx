// @vitest-environment happy-dom
// The models tab by keyboard and mouse, on the harness and the stand-in: the
// six filters, the category chips by language, the price line, and the star
// and eye that sync through the model store.
import { screen, waitFor, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { describe, expect, it } from 'vitest';
import { fetchAllowedModels } from '../../lib/allowedModels';
import { useModelStore } from '../../store/modelStore';
import { useSettingsStore } from '../../store/settingsStore';
import { renderAt, useCatalogueViews } from '../../test/catalogueView';
import { ModelPreferencesTab } from './ModelPreferencesTab';

const views = useCatalogueViews();

async function shown() {
  await useModelStore.getState().loadModels();
  renderAt('/settings?tab=models', <ModelPreferencesTab />);
  await screen.findByRole('button', { name: 'Chat' });
}

const ids = () => screen.queryAllByTestId(/^models-tab-row-/).map((r) => r.dataset.testid!.replace('models-tab-row-', ''));
const ALL = ['gpt-4o-mini', 'gpt-4o', 'o3-mini', 'claude-3-5-haiku', 'claude-sonnet-4', 'gemini-2.0-flash', 'mistral-large'];

describe('the list and its filters', () => {
  it('lists the available models in the store’s order, within a non-empty entitlement list', async () => {
    await shown();
    expect(ids()).toEqual(ALL);
    await views.standin.seed({ catalogue: { allowed_models: { allowedModelIds: ['o3-mini', 'gpt-3.5-turbo'] } } });
    await fetchAllowedModels();
    await useModelStore.getState().loadAllowedModels();
    await waitFor(() => expect(ids()).toEqual(['o3-mini']));
  });

  it('filters nothing with an empty entitlement list', async () => {
    await views.standin.seed({ catalogue: { allowed_models: { allowedModelIds: [] } } });
    await useModelStore.getState().loadAllowedModels();
    await shown();
    expect(ids()).toEqual(ALL);
  });

  it('in own-key mode keeps the providers with an active key', async () => {
    useSettingsStore.setState({
      apiMode: 'own-key',
      providerKeys: [
        { provider: 'anthropic', key: 'k', active: true },
        { provider: 'openai', key: 'k', active: false },
      ],
    });
    await shown();
    expect(ids()).toEqual(['claude-3-5-haiku', 'claude-sonnet-4']);
  });

  it('filters by a category chip; the active chip clears it', async () => {
    const user = userEvent.setup();
    await shown();
    const all = screen.getByRole('button', { name: 'All' });
    expect(all).toHaveAttribute('aria-pressed', 'true');
    await user.click(screen.getByRole('button', { name: 'Vision' }));
    expect(ids()).toEqual(['gpt-4o', 'gemini-2.0-flash']);
    expect(all).toHaveAttribute('aria-pressed', 'false');
    await user.click(screen.getByRole('button', { name: 'Vision' }));
    expect(ids()).toEqual(ALL);
  });

  it('labels the chips in Norwegian from the catalogue', async () => {
    useSettingsStore.setState({ language: 'nb' });
    await useModelStore.getState().loadModels();
    renderAt('/settings?tab=models', <ModelPreferencesTab />);
    await screen.findByRole('button', { name: 'Samtale' });
    expect(screen.getAllByRole('button', { pressed: false }).slice(0, 4).map((b) => b.textContent)).toEqual([
      'Samtale',
      'Rask',
      'Resonnering',
      'Bilder',
    ]);
    expect(screen.getByRole('button', { name: 'Alle' })).toBeInTheDocument();
  });

  it('searches name, provider and id without letter case, clears by its button, and says when nothing matches', async () => {
    const user = userEvent.setup();
    await shown();
    const search = screen.getByRole('searchbox', { name: 'Search by name, provider, or id…' });
    await user.type(search, 'GEMINI-2');
    expect(ids()).toEqual(['gemini-2.0-flash']);
    await user.clear(search);
    await user.type(search, 'anthropic');
    expect(ids()).toEqual(['claude-3-5-haiku', 'claude-sonnet-4']);
    await user.type(search, 'zzz');
    expect(screen.getByText('No models match the current filter.')).toBeInTheDocument();
    await user.click(screen.getByRole('button', { name: 'Cancel' }));
    expect(search).toHaveValue('');
    expect(ids()).toEqual(ALL);
    expect(screen.queryByRole('button', { name: 'Cancel' })).not.toBeInTheDocument();
  });
});

describe('a row', () => {
  it('shows tier and the price line with the context window in the locale', async () => {
    await shown();
    const row = screen.getByTestId('models-tab-row-gpt-4o');
    expect(row).toHaveTextContent('OpenAI · flagship');
    expect(row).toHaveTextContent('$0.002500/1K in · $0.010000/1K out · 128,000 ctx');
    useSettingsStore.setState({ language: 'nb', usdToNokRate: 10 });
    await waitFor(() => expect(row).toHaveTextContent(`0.025000 kr/1K inn · 0.100000 kr/1K ut · ${(128000).toLocaleString('nb-NO').replace(/\s/g, ' ')} ctx`));
  });

  it('stars and hides through the store, sending each change; hidden rows are dimmed and the switch drops them', async () => {
    const user = userEvent.setup();
    await shown();
    const row = () => screen.getByTestId('models-tab-row-o3-mini');
    await user.click(within(row()).getByRole('button', { name: 'Add to favorites: o3-mini' }));
    expect(within(row()).getByRole('button', { name: 'Remove from favorites: o3-mini' })).toHaveAttribute('aria-pressed', 'true');
    // By keyboard: the eye follows the star.
    await user.tab();
    await user.keyboard('{Enter}');
    expect(row()).toHaveAttribute('data-hidden', 'true');
    expect(row()).toHaveClass('opacity-50');
    expect(within(row()).getByRole('button', { name: 'Show in selector: o3-mini' })).toHaveAttribute('title', 'Show in selector');
    expect(useModelStore.getState().getPreference('o3-mini')).toMatchObject({ isFavorite: true, isHidden: true });

    await user.click(screen.getByRole('switch', { name: 'Hide already-hidden models' }));
    expect(ids()).not.toContain('o3-mini');
    await waitFor(async () => expect((await views.standin.state()).catalogue.preferences).toEqual([
      { model_id: 'o3-mini', is_hidden: true, is_favorite: true, sort_order: null, last_used_utc: null },
    ]));
    expect(screen.getByText('Changes sync to your other installations and to your account on orvaco.test.')).toBeInTheDocument();
  });
});
