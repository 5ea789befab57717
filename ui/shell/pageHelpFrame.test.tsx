// @vitest-environment happy-dom
// The page-help drawer in the frame: the title bar's button, F1 on every
// page of the frame, and neither on the pages outside it.
import { fireEvent, screen } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { beforeEach, describe, expect, it } from 'vitest';
import { useHelpPanelStore } from '../store/helpPanelStore';
import { renderAt, resetSettings } from '../test/view';
import { AppRoutes } from './AppRoutes';

const drawer = () => screen.queryByRole('dialog', { name: 'Help for current page' });
const pressF1 = () => fireEvent.keyDown(window, { key: 'F1' });

beforeEach(() => useHelpPanelStore.setState({ isOpen: false }));

describe('the page help in the frame', () => {
  beforeEach(() => resetSettings({ isConnectedToOrvaco: true, welcomeCompleted: true }));

  it('opens from the title bar button, whose tooltip names F1', async () => {
    renderAt('/dashboard', <AppRoutes />);
    const button = screen.getByRole('button', { name: 'Help for this page (F1)' });
    expect(button).toHaveAttribute('title', 'Help for this page (F1)');
    await userEvent.click(button);
    expect(screen.getByRole('dialog', { name: 'Help for current page' })).toHaveTextContent('Dashboard');
  });

  it('follows the frame\'s own navigation while open', () => {
    renderAt('/chat', <AppRoutes />);
    pressF1();
    expect(screen.getByRole('heading', { level: 2, name: 'Chat — your main workspace' })).toBeInTheDocument();
    fireEvent.keyDown(window, { key: '2', ctrlKey: true });
    expect(screen.getByRole('heading', { level: 2, name: 'Orva Lab' })).toBeInTheDocument();
  });
});

describe('outside the frame', () => {
  it.each([
    ['/quickchat', true, false],
    ['/onboarding', false, false],
    ['/welcome', true, false],
  ])('%s has neither F1 nor the drawer', (path, connected, welcomed) => {
    resetSettings({ isConnectedToOrvaco: connected, welcomeCompleted: welcomed });
    const view = renderAt(path, <AppRoutes />);
    expect(view.location()).toBe(path);
    expect(pressF1()).toBe(true);
    expect(drawer()).toBeNull();
    expect(useHelpPanelStore.getState().isOpen).toBe(false);
  });
});
