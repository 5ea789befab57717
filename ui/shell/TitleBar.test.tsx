// @vitest-environment happy-dom
// The title bar's balance on the real host and the stand-in: no figure
// until the account server has given one (a dash, with the reason on hover
// and for screen readers), the balance once it answers, and a known balance
// kept with its failure mark when a later refresh fails. (A sign-out makes
// it unknown again: ui/hooks/useLogout.test.ts.)
import { screen, waitFor, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { describe, expect, it } from 'vitest';
import { en } from '../i18n/en';
import { nb } from '../i18n/nb';
import { useSettingsStore } from '../store/settingsStore';
import { renderAt, useCatalogueViews } from '../test/catalogueView';
import { TitleBar } from './TitleBar';

const views = useCatalogueViews({ currency: 'usd' });

const pill = () => screen.getByTestId('balance-pill');
const profileReads = async () => (await views.standin.requests('GET account /api/me')).length;

/** Presses the refresh button and waits until the profile was asked for and the refresh has ended. */
async function refresh() {
  const before = await profileReads();
  await userEvent.click(screen.getByTestId('balance-refresh'));
  await waitFor(async () => expect(await profileReads()).toBeGreaterThan(before));
  await waitFor(() => expect(screen.getByTestId('balance-refresh')).toBeEnabled());
}

describe('the balance pill', () => {
  it.each([
    ['answers 404', { status: 404 }, 'en' as const, en.titleBar.balanceUnknown],
    ['cannot be reached', { drop: true as const }, 'nb' as const, nb.titleBar.balanceUnknown],
  ])('shows a dash with its reason while the account server %s, then the balance once it answers', async (_case, answer, language, reason) => {
    useSettingsStore.setState({ language });
    await views.standin.loseAccountServer(answer);
    renderAt('/dashboard', <TitleBar />);
    const unknown = within(pill()).getByTestId('balance-unknown');
    expect(unknown).toHaveAttribute('title', reason);
    await refresh();
    expect(within(pill()).getByTestId('balance-unknown')).toHaveTextContent(`—${reason}`);
    expect(pill()).not.toHaveTextContent('$');
    expect(pill()).not.toHaveTextContent('!');

    await views.standin.clearScripts();
    await refresh();
    expect(within(pill()).queryByTestId('balance-unknown')).toBeNull();
    expect(pill()).toHaveTextContent('$25.0000');
  });

  it('keeps a balance it has read, with the failure mark, when a later refresh fails', async () => {
    renderAt('/dashboard', <TitleBar />);
    await refresh();
    expect(pill()).toHaveTextContent('$25.0000');
    await views.standin.loseAccountServer();
    await refresh();
    expect(pill()).toHaveTextContent('$25.0000!');
    expect(within(pill()).getByTitle(en.titleBar.balanceRefreshFailed)).toBeInTheDocument();
  });

});
