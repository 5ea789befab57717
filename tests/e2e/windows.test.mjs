// The quick-chat window and the end of the program: Alt+L toggles the
// window and keeps its page; the program ends with its last window, and a
// hidden quick-chat window counts.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { setTimeout as pause } from 'node:timers/promises';
import { describe, it } from 'node:test';
import { openQuickChatWindow, pressAltL } from './lib/frame.mjs';
import { Driver, waitFor } from './lib/webdriver.mjs';

const shortcutOff = 'Alt+L could not be registered';

// Runs body with a fresh program under its own driver, and ends both after.
async function withProgram(body) {
  const driver = await Driver.start();
  let session;
  try {
    session = await driver.newSession();
    await session.waitForTestId('main-frame');
    return await body({ driver, session });
  } finally {
    await session?.close();
    await driver.stop();
  }
}

// What the X server knows of the window with this exact title.
function x11Window(title) {
  const id = execFileSync('xdotool', ['search', '--name', `^${title}$`]).toString().trim().split('\n')[0];
  const props = execFileSync('xprop', ['-id', id, '_NET_WM_STATE', 'WM_NORMAL_HINTS']).toString();
  const geometry = execFileSync('xdotool', ['getwindowgeometry', '--shell', id]).toString();
  const num = (k) => Number(new RegExp(`^${k}=(\\d+)`, 'm').exec(geometry)[1]);
  const min = /minimum size: (\d+) by (\d+)/.exec(props);
  return {
    states: (/_NET_WM_STATE\(ATOM\) = (.*)/.exec(props)?.[1] ?? '').split(', ').filter(Boolean).sort(),
    minSize: min ? [Number(min[1]), Number(min[2])] : null,
    rect: [num('X'), num('Y'), num('WIDTH'), num('HEIGHT')],
  };
}

function screenSize() {
  const out = execFileSync('xdotool', ['getdisplaygeometry']).toString().trim().split(' ');
  return out.map(Number);
}

// The quick-chat window as the X server must see it: centred, 400 x 280,
// at least 320 x 200, above the others and out of the taskbar.
function assertQuickChatWindow() {
  const [sw, sh] = screenSize();
  const qc = x11Window('QuickChat');
  assert.deepEqual(qc.rect, [(sw - 400) / 2, (sh - 280) / 2, 400, 280]);
  assert.deepEqual(qc.minSize, [320, 200]);
  assert.deepEqual(qc.states, ['_NET_WM_STATE_ABOVE', '_NET_WM_STATE_SKIP_PAGER', '_NET_WM_STATE_SKIP_TASKBAR']);
}

function geometry(title) {
  return x11Window(title).rect;
}

// Presses the left button at (x, y), moves by (dx, dy) in two steps and
// releases; the pauses let the window manager take each step.
async function dragBy(x, y, dx, dy) {
  const xd = (...args) => execFileSync('xdotool', args.map(String));
  xd('mousemove', x, y);
  await pause(150);
  xd('mousedown', 1);
  await pause(250);
  xd('mousemove', x + dx / 2, y + dy / 2);
  await pause(150);
  xd('mousemove', x + dx, y + dy);
  await pause(150);
  xd('mouseup', 1);
}

async function quickchatVisible(session) {
  const r = await session.invoke('plugin:window|is_visible', { label: 'quickchat' });
  return r.ok ? r.value : null;
}

describe('windows', () => {
  it('Alt+L creates, hides and shows the quick-chat window with its page state', (t) =>
    withProgram(async ({ driver, session }) => {
      if (driver.output.includes(shortcutOff)) return t.skip('the global shortcut is not part of this build');
      const main = (await session.handles())[0];
      await openQuickChatWindow(session);
      // A new window starts a web process of its own: on a loaded machine that takes a while.
      const handles = await waitFor(async () => {
        const h = await session.handles();
        return h.length === 2 ? h : null;
      }, { what: 'the quick-chat window', timeout: 45000 });
      const quick = handles.find((h) => h !== main);
      await waitFor(async () => (await quickchatVisible(session)) === true, { what: 'the window on screen' });
      assertQuickChatWindow();
      await session.switchTo(quick);
      assert.equal(await session.url(), 'ovd://localhost/quickchat');
      const input = await session.waitForTestId('quickchat-input');
      await session.sendKeys(input, 'kept between toggles');
      await session.switchTo(main);
      assert.equal(await quickchatVisible(session), true);
      pressAltL();
      await waitFor(async () => (await quickchatVisible(session)) === false, { what: 'hidden' });
      pressAltL();
      await waitFor(async () => (await quickchatVisible(session)) === true, { what: 'shown' });
      await session.switchTo(quick);
      assert.equal(await session.property(await session.find('quickchat-input'), 'value'), 'kept between toggles');
    }));

  it('maps the window options to the window manager', () =>
    withProgram(async ({ session }) => {
      await waitFor(async () => (await session.invoke('plugin:window|is_maximized')).value === true, {
        what: 'main maximised',
      });
      const main = x11Window('Orva Vendrel');
      assert.deepEqual(main.minSize, [900, 600]);
      assert.ok(main.states.includes('_NET_WM_STATE_MAXIMIZED_VERT'), main.states.join());
      const created = await session.invoke('plugin:window|create', {
        options: {
          label: 'qc',
          url: '/quickchat',
          title: 'QuickChat',
          width: 400,
          height: 280,
          minWidth: 320,
          minHeight: 200,
          center: true,
          decorations: false,
          alwaysOnTop: true,
          skipTaskbar: true,
          minimizable: false,
          maximizable: false,
        },
      });
      assert.deepEqual(created, { ok: true, value: null });
      await waitFor(() => x11Window('QuickChat').rect[2] === 400, { what: 'the window mapped' });
      assertQuickChatWindow();
      // Not maximisable: the page's toggle (and a double press on a drag region) does nothing.
      await session.invoke('plugin:window|internal_toggle_maximize', { label: 'qc' });
      assert.deepEqual(await session.invoke('plugin:window|is_maximized', { label: 'qc' }), { ok: true, value: false });
    }));

  it('moves, maximises and resizes the undecorated main window from the page', () =>
    withProgram(async ({ session }) => {
      await waitFor(async () => (await session.invoke('plugin:window|is_maximized')).value === true, {
        what: 'main maximised',
      });
      const [, , tw, th] = await session.execute(
        "const r = document.querySelector('[data-ovd-drag-region]').getBoundingClientRect(); return [r.x, r.y, r.width, r.height];",
      );
      // A double press on the title bar restores the window to 1200 x 800.
      // The points stay left of the window's middle, where the page's
      // connectivity notice may sit (no account server answers here).
      execFileSync('xdotool', ['mousemove', String(tw / 6), String(th / 2), 'click', '--repeat', '2', '--delay', '80', '1']);
      await waitFor(() => geometry('Orva Vendrel')[2] === 1200, { what: 'main restored' });
      assert.deepEqual(await session.invoke('plugin:window|is_maximized'), { ok: true, value: false });
      const [x, y, w, h] = geometry('Orva Vendrel');
      assert.deepEqual([w, h], [1200, 800]);
      // Dragging the title bar moves the window.
      await dragBy(x + tw / 6, y + th / 2, 80, 60);
      await waitFor(() => geometry('Orva Vendrel')[0] === x + 80, { what: 'main moved' });
      assert.deepEqual(geometry('Orva Vendrel'), [x + 80, y + 60, 1200, 800]);
      // The bottom-right corner resizes it.
      await dragBy(x + 80 + w - 2, y + 60 + h - 2, 50, 40);
      await waitFor(() => geometry('Orva Vendrel')[2] === 1250, { what: 'main resized' });
      assert.deepEqual(geometry('Orva Vendrel').slice(2), [1250, 840]);
    }));

  it('ends the program when main, its only window, is closed', () =>
    withProgram(async ({ driver, session }) => {
      assert.equal(driver.programPids().length, 1);
      await session.invoke('plugin:window|close', { label: 'main' }).catch(() => undefined);
      await waitFor(() => driver.programPids().length === 0, { what: 'the program to end' });
    }));

  it('keeps running after main closes while the quick-chat window exists, hidden', () =>
    withProgram(async ({ driver, session }) => {
      const create = await session.invoke('plugin:window|create', {
        options: { label: 'quickchat', url: '/quickchat', visible: false },
      });
      assert.deepEqual(create, { ok: true, value: null });
      assert.equal(await quickchatVisible(session), false);
      await session.invoke('plugin:window|close', { label: 'main' }).catch(() => undefined);
      const handles = await waitFor(async () => {
        const h = await session.handles();
        return h.length === 1 ? h : null;
      }, { what: 'main to be gone' });
      await session.switchTo(handles[0]);
      assert.deepEqual(await session.invoke('plugin:window|get_all_windows'), { ok: true, value: ['quickchat'] });
      assert.equal(driver.programPids().length, 1, 'the program is still running');
    }));
});
