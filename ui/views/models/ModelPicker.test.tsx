// @vitest-environment happy-dom
// The model picker by keyboard and mouse, on the harness and the stand-in:
// the closed button's four cases, the three sections, the two banners (and
// none for a mix), chips and tooltips, choosing with its touch request, the
// refresh button and the focus refresh's 60-second throttle, and the end of
// the wait when the catalogue does not answer, with its retry.
import { act, screen, waitFor, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { describe, expect, it, vi } from 'vitest';
import { en } from '../../i18n/en';
import { nb } from '../../i18n/nb';
import { useChatStore } from '../../store/chatStore';
import { useModelStore } from '../../store/modelStore';
import { useSettingsStore } from '../../store/settingsStore';
import { renderAt, useCatalogueViews } from '../../test/catalogueView';
import { ModelPicker, PICKER_REFRESH_MIN_INTERVAL_MS } from './ModelPicker';

const views = useCatalogueViews();
const BOOTSTRAP = 'GET account /api/catalog/v1/bootstrap';

async function picker(selected = 'gpt-4o-mini') {
  useChatStore.setState({ selectedModelId: selected });
  await useModelStore.getState().loadModels();
  const view = renderAt('/chat', <ModelPicker />);
  await waitFor(() => expect(screen.getByTestId('model-picker-button')).toBeEnabled());
  return view;
}

const button = () => screen.getByTestId('model-picker-button');
const list = () => screen.getByTestId('model-picker-list');
const open = async () => {
  await userEvent.click(button());
  return list();
};
const sections = () =>
  within(list())
    .getAllByRole('group')
    .map((g) => [g.getAttribute('aria-label') ?? '', within(g).getAllByRole('button').map((b) => b.dataset.testid?.replace('model-row-', ''))]);
const daysAgo = (d: number) => new Date(Date.now() - d * 86_400_000).toISOString();

describe('the closed button', () => {
  it('shows the selected usable model with its provider', async () => {
    await picker('claude-sonnet-4');
    expect(button()).toHaveTextContent('Claude Sonnet 4Anthropic');
  });

  it('shows the first usable model when the selection is not usable, and keeps the selection', async () => {
    await picker('gpt-3.5-turbo');
    expect(screen.getByTestId('model-picker-current')).toHaveTextContent('Claude 3.5 Haiku');
    expect(useChatStore.getState().selectedModelId).toBe('gpt-3.5-turbo');
  });

  it('waits, disabled, while the store has no models', () => {
    renderAt('/chat', <ModelPicker />);
    expect(button()).toBeDisabled();
    expect(button()).toHaveClass('cursor-wait');
    expect(button()).toHaveTextContent('Loading models…');
  });

  it('asks to pick a model when none is usable', async () => {
    await picker();
    act(() => useSettingsStore.setState({ creditBalance: 0, creditBalanceKnown: true }));
    expect(button()).toHaveTextContent('Pick a model');
  });
});

describe('the open list', () => {
  it('has no headings without favourites or recent models, and the usable models first', async () => {
    await picker();
    await open();
    expect(sections()).toEqual([['', ['claude-3-5-haiku', 'claude-sonnet-4', 'gemini-2.0-flash', 'gpt-4o', 'gpt-4o-mini', 'mistral-large', 'o3-mini', 'gpt-3.5-turbo']]]);
  });

  it('puts favourites (a disabled one after the usable ones), then at most five recent models, then the rest', async () => {
    useModelStore.setState({
      preferences: [
        { modelId: 'gpt-3.5-turbo', isFavorite: true, isHidden: false, sortOrder: null, lastUsedUtc: null },
        { modelId: 'mistral-large', isFavorite: true, isHidden: false, sortOrder: null, lastUsedUtc: null },
        ...['gpt-4o', 'o3-mini', 'claude-3-5-haiku', 'claude-sonnet-4', 'gemini-2.0-flash', 'gpt-4o-mini'].map((modelId, i) => ({
          modelId, isFavorite: false, isHidden: false, sortOrder: null, lastUsedUtc: daysAgo(i),
        })),
      ],
    });
    await picker();
    await open();
    expect(sections()).toEqual([
      ['Favorites', ['mistral-large', 'gpt-3.5-turbo']],
      ['Recently used', ['gpt-4o', 'o3-mini', 'claude-3-5-haiku', 'claude-sonnet-4', 'gemini-2.0-flash']],
      ['All models', ['gpt-4o-mini']],
    ]);
  });

  it('leaves hidden models out, and says to add a key when nothing is left', async () => {
    const hidden = (modelId: string) => ({ modelId, isFavorite: false, isHidden: true, sortOrder: null, lastUsedUtc: null });
    await views.standin.seed({ catalogue: { bootstrap: { providers: [], models: [{ id: 'only', provider_id: 'openai', display_name: 'Only' }], defaults: {} } } });
    await picker();
    act(() => useModelStore.setState({ preferences: [hidden('only')] }));
    await open();
    expect(within(list()).getByText('Add an API key to see models here.')).toBeInTheDocument();
  });

  it('marks each disabled model with its chip and tooltip, and shows the tier of usable ones', async () => {
    await views.standin.seed({
      catalogue: {
        allowed_models: {
          filteredBy: 'credit-basic',
          models: [
            { id: 'gpt-4o', available_for_user: false, unavailable_reason: 'no_provider_master_key' },
            { id: 'o3-mini', available_for_user: false },
            { id: 'claude-sonnet-4' },
            { id: 'gpt-3.5-turbo' },
          ],
        },
      },
    });
    await useModelStore.getState().loadAllowedModels();
    await picker();
    await open();
    const row = (id: string) => screen.getByTestId(`model-row-${id}`);
    expect(row('claude-sonnet-4')).toHaveTextContent('Claude Sonnet 4Anthropic · flagship$0.003000/1K');
    expect(row('claude-sonnet-4')).not.toHaveAttribute('title');
    expect([row('gpt-4o'), row('o3-mini'), row('gpt-3.5-turbo'), row('mistral-large')].map((r) => [r.title, r.textContent])).toEqual([
      ['Add a OpenAI API key in Settings to use this model.', 'GPT-4oOpenAINeeds API key$0.002500/1K'],
      ['This model is not included in your current plan (credit-basic). Upgrade at orvaco.test to use it.', 'o3-miniOpenAINot on plan$0.001100/1K'],
      ['This model is deprecated by the provider.', 'GPT-3.5 TurboOpenAIDeprecated$0.000500/1K'],
      ['This model is not included in your current plan (credit-basic). Upgrade at orvaco.test to use it.', 'Mistral LargeMistralNot on plan$0.002000/1K'],
    ]);
    act(() => useSettingsStore.setState({ creditBalance: 0, creditBalanceKnown: true }));
    expect(row('claude-sonnet-4').title).toBe('Buy credits to use this model.');
    expect(row('claude-sonnet-4')).toHaveTextContent('Needs credits');
  });

  it('writes "—" for a plan filter the server did not name', async () => {
    await views.standin.seed({ catalogue: { allowed_models: { allowedModelIds: [] } } });
    await useModelStore.getState().loadAllowedModels();
    await picker();
    await open();
    expect(screen.getByTestId('model-row-gpt-4o').title).toContain('current plan (—)');
  });
});

describe('the banners', () => {
  it('for credits run out: buy opens the dialog as the user’s own wish and closes the list', async () => {
    useSettingsStore.setState({ creditBalance: 0, creditBalanceKnown: true });
    await views.standin.seed({ catalogue: { bootstrap: { providers: [], models: [{ id: 'm', provider_id: 'openai', display_name: 'M' }], defaults: {} } } });
    await picker();
    await open();
    const banner = screen.getByTestId('model-picker-banner-low-balance');
    expect(banner).toHaveTextContent('No credits left');
    await userEvent.click(within(banner).getByRole('button', { name: 'Buy credits' }));
    expect(screen.queryByTestId('model-picker-list')).not.toBeInTheDocument();
    expect(useSettingsStore.getState()).toMatchObject({ showBuyCreditsModal: true, buyCreditsReason: 'userInitiated' });
  });

  it('for no keys: open providers goes to the payment settings', async () => {
    useSettingsStore.setState({ apiMode: 'own-key', providerKeys: [] });
    await views.standin.seed({ catalogue: { bootstrap: { providers: [], models: [{ id: 'm', provider_id: 'openai', display_name: 'M' }], defaults: {} } } });
    const view = await picker();
    await open();
    const banner = screen.getByTestId('model-picker-banner-no-key');
    expect(banner).toHaveTextContent('No API keys configured');
    await userEvent.click(within(banner).getByRole('button', { name: 'Open Providers' }));
    expect(view.location()).toBe('/settings?tab=api-mode');
  });

  it('shows none for a mix of reasons', async () => {
    useSettingsStore.setState({ creditBalance: 0, creditBalanceKnown: true });
    await picker();
    await open();
    expect(within(list()).queryByRole('note')).not.toBeInTheDocument();
  });
});

describe('choosing', () => {
  it('by mouse sets the selection, closes the list and records the use; a disabled row does nothing', async () => {
    await picker();
    await open();
    await userEvent.click(screen.getByTestId('model-row-gpt-3.5-turbo'));
    expect(list()).toBeInTheDocument();
    expect(useChatStore.getState().selectedModelId).toBe('gpt-4o-mini');
    await userEvent.click(screen.getByTestId('model-row-o3-mini'));
    expect(screen.queryByTestId('model-picker-list')).not.toBeInTheDocument();
    expect(useChatStore.getState().selectedModelId).toBe('o3-mini');
    expect(button()).toHaveFocus();
    const touch = await views.standin.waitForRequest('POST account /api/me/model-preferences/touch');
    expect(touch.json).toEqual({ app: 'ovd', model_id: 'o3-mini' });
  });

  it('by keyboard: Enter opens, Tab reaches a row, Enter chooses; Escape closes', async () => {
    const user = userEvent.setup();
    await picker();
    button().focus();
    await user.keyboard('{Enter}');
    expect(list()).toBeInTheDocument();
    await user.keyboard('{Escape}');
    expect(screen.queryByTestId('model-picker-list')).not.toBeInTheDocument();
    expect(button()).toHaveFocus();
    await user.keyboard('{Enter}');
    await user.tab(); // the refresh button
    await user.tab(); // the first row
    expect(screen.getByTestId('model-row-claude-3-5-haiku')).toHaveFocus();
    await user.keyboard('{Enter}');
    expect(useChatStore.getState().selectedModelId).toBe('claude-3-5-haiku');
  });

  it('closes on a click outside', async () => {
    await picker();
    await open();
    await userEvent.click(document.body);
    expect(screen.queryByTestId('model-picker-list')).not.toBeInTheDocument();
  });
});

describe('refreshing', () => {
  it('by its button: the catalogue, then the store, spinning meanwhile', async () => {
    await picker();
    await open();
    await views.standin.clearRequests();
    // Both the catalogue's refresh and the store's get the new document.
    await views.standin.script(BOOTSTRAP, { delay_ms: 300, times: 2, json: { providers: [], models: [{ id: 'new', provider_id: 'x', display_name: 'New' }], defaults: {} } });
    const refresh = screen.getByRole('button', { name: 'Refresh model list' });
    await userEvent.click(refresh);
    expect(refresh).toHaveAttribute('aria-busy', 'true');
    await screen.findByTestId('model-row-new');
    await waitFor(() => expect(refresh).toHaveAttribute('aria-busy', 'false'));
    expect((await views.standin.requests(BOOTSTRAP)).length).toBeGreaterThanOrEqual(1);
  });

  it('at window focus at most once a minute, counting a button refresh', async () => {
    vi.useFakeTimers({ now: Date.now(), toFake: ['Date'] });
    await picker();
    await views.standin.clearRequests();
    const refreshes = async () => (await views.standin.requests(BOOTSTRAP)).length;
    // The picker decides at the event whether to refresh; a refresh then asks
    // twice, one after the other (the catalogue's refresh and the store's).
    // A refresh is done once both have arrived; one left out asks nothing,
    // which only a pause can show.
    const focus = async (expected: number) => {
      const before = await refreshes();
      act(() => void window.dispatchEvent(new Event('focus')));
      if (expected === before) await new Promise((r) => setTimeout(r, 300));
      await waitFor(async () => expect(await refreshes()).toBe(expected));
    };
    await focus(2);
    vi.setSystemTime(Date.now() + 30_000);
    await focus(2);
    vi.setSystemTime(Date.now() + 30_000);
    await focus(4);

    await open();
    await userEvent.click(screen.getByRole('button', { name: 'Refresh model list' }));
    await waitFor(async () => expect(await refreshes()).toBe(6));
    vi.setSystemTime(Date.now() + PICKER_REFRESH_MIN_INTERVAL_MS - 1);
    await focus(6);
  });
});

describe('a catalogue that gave no model', () => {
  // The store as a page leaves it when neither the catalogue nor the local
  // cache gave a model (ui/store/modelStore.test.ts); the whole road, with a
  // retry while the server is still lost, runs end to end.
  it.each(['en', 'nb'] as const)('ends the wait with a retry, which loads the models (%s)', async (language) => {
    const text = language === 'nb' ? nb.chat : en.chat;
    useSettingsStore.setState({ language });
    useModelStore.setState({ models: [], isLoaded: true });
    renderAt('/chat', <ModelPicker />);
    expect(button()).toHaveTextContent(text.modelsLoadFailed);
    expect(button()).toHaveAccessibleName(text.modelsLoadFailed);
    expect(button()).toBeDisabled();
    expect(button()).not.toHaveClass('cursor-wait');

    await views.standin.clearRequests();
    await userEvent.click(screen.getByRole('button', { name: text.modelsRetry }));
    await waitFor(() => expect(button()).toBeEnabled());
    expect(screen.getByTestId('model-picker-current')).toHaveTextContent('GPT-4o mini');
    expect(screen.queryByRole('button', { name: text.modelsRetry })).toBeNull();
    expect((await views.standin.requests(BOOTSTRAP)).length).toBeGreaterThanOrEqual(1);
  });
});
