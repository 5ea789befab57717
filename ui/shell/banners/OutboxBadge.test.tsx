// @vitest-environment happy-dom
// The sidebar's outbox badge against the harness's real outbox table and the
// stand-in: which count it shows in which colours, the 5 s poll, the click
// that sends the due rows, the collapsed form and a failing read.
import { act, screen, waitFor } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { beforeEach, describe, expect, it, vi } from 'vitest';
import { getDb } from '../../lib/db';
import { sql } from '../../lib/db/sql';
import { setTransport } from '../../lib/host/channel';
import { enqueueOutbox } from '../../lib/outbox';
import { writeSignInIdentity } from '../../lib/signInIdentity';
import { useSettingsStore } from '../../store/settingsStore';
import { useAccountViewHost } from '../../test/accountViewHost';
import { renderAt } from '../../test/view';
import { OUTBOX_BADGE_POLL_MS, OutboxBadge } from './OutboxBadge';

const host = useAccountViewHost();

/** `pending` due rows and `dead` rows given up on, each its own write of the theme. */
async function queue(pending: number, dead: number) {
  for (let i = 0; i < pending + dead; i++) {
    const id = await enqueueOutbox({ endpoint: '/api/me/theme', method: 'PUT', body: { theme: 'dark' }, kind: 'theme', dedupeKey: `t${i}` });
    if (i >= pending) await (await getDb()).execute(sql`UPDATE outbox SET attempts = 6 WHERE id = ${id}`);
  }
}

beforeEach(async () => {
  await (await getDb()).execute(sql`DELETE FROM outbox`);
  // The badge counts the signed-in user's writes: the sign-in's identity, as the sign-in view writes it.
  await writeSignInIdentity('standin-user-1', 'ada.lovelace@example.com');
});

describe('the outbox badge', () => {
  it.each([
    ['nothing queued', 0, 0, 'en', null, null, null],
    ['three pending', 3, 0, 'en', 'warning', '3 sync pending', 'Local changes are queued.'],
    ['three pending and two given up (abandoned rows win)', 3, 2, 'en', 'danger', '2 sync failed', 'These changes could not be saved'],
    ['only given up, in Norwegian', 0, 1, 'nb', 'danger', '1 kunne ikke synkroniseres', 'Disse endringene kunne ikke lagres'],
    ['pending, in Norwegian', 2, 0, 'nb', 'warning', '2 venter på synkronisering', 'Lokale endringer står i kø.'],
  ] as const)('%s', async (_case, pending, dead, language, tone, text, tooltip) => {
    useSettingsStore.setState({ language });
    await queue(pending, dead);
    renderAt('/chat', <OutboxBadge collapsed={false} />);
    if (tone === null) {
      // Two reads later it is still absent.
      await act(() => new Promise((r) => setTimeout(r, 200)));
      expect(screen.queryByTestId('outbox-badge')).toBeNull();
      return;
    }
    const badge = await screen.findByTestId('outbox-badge');
    expect(badge).toHaveAttribute('data-tone', tone);
    expect(badge).toHaveTextContent(text!);
    expect(badge.getAttribute('title')).toContain(tooltip);
  });

  it('reads the counts again every 5 s', async () => {
    vi.useFakeTimers({ toFake: ['setInterval', 'clearInterval'] });
    renderAt('/chat', <OutboxBadge collapsed={false} />);
    await queue(1, 0);
    await act(() => new Promise((r) => setTimeout(r, 200)));
    expect(screen.queryByTestId('outbox-badge')).toBeNull();
    await act(async () => void vi.advanceTimersByTime(OUTBOX_BADGE_POLL_MS));
    expect(await screen.findByTestId('outbox-badge')).toHaveTextContent('1 sync pending');
    await queue(0, 1);
    await act(async () => void vi.advanceTimersByTime(OUTBOX_BADGE_POLL_MS));
    await waitFor(() => expect(screen.getByTestId('outbox-badge')).toHaveTextContent('1 sync failed'));
  });

  it('a click sends the due rows, spinning meanwhile, then reads the counts again', async () => {
    await host.standin.script('PUT account /api/me/theme', { status: 204, delay_ms: 800, forever: true });
    await queue(2, 0);
    renderAt('/chat', <OutboxBadge collapsed={false} />);
    const badge = await screen.findByTestId('outbox-badge');
    await userEvent.click(badge);
    expect(badge).toHaveAttribute('aria-busy', 'true');
    expect(badge.querySelector('svg')).toHaveClass('animate-spin');
    // A second click while sending starts no second pass.
    await userEvent.click(badge);
    await waitFor(() => expect(screen.queryByTestId('outbox-badge')).toBeNull(), { timeout: 10_000 });
    expect(await host.standin.requests('PUT account /api/me/theme')).toHaveLength(2);
  });

  it('collapsed, shows only the icon, named by its count', async () => {
    await queue(4, 0);
    renderAt('/chat', <OutboxBadge collapsed />);
    const badge = await screen.findByRole('button', { name: '4 sync pending' });
    expect(badge.textContent).toBe('');
    expect(badge.querySelector('svg')).not.toBeNull();
  });

  it('a failing read keeps the numbers shown', async () => {
    vi.useFakeTimers({ toFake: ['setInterval', 'clearInterval'] });
    const warn = vi.spyOn(console, 'warn').mockImplementation(() => {});
    await queue(3, 0);
    renderAt('/chat', <OutboxBadge collapsed={false} />);
    expect(await screen.findByTestId('outbox-badge')).toHaveTextContent('3 sync pending');
    setTransport({ call: () => Promise.reject(new Error('host gone')) });
    try {
      await act(async () => void vi.advanceTimersByTime(OUTBOX_BADGE_POLL_MS));
      await waitFor(() => expect(warn).toHaveBeenCalledWith('[outbox] count failed:', expect.any(Error)));
      expect(screen.getByTestId('outbox-badge')).toHaveTextContent('3 sync pending');
    } finally {
      setTransport(host.harness);
    }
  });
});
