// The quick-chat window hands a conversation to the main window with the
// app event "quickchat:open-in-main" {convId}: the main window activates it
// (when one is named) and shows the chat. Bringing the window to the front
// is the host's part.
import { useEffect, useRef } from 'react';
import { useNavigate, type NavigateFunction } from 'react-router-dom';
import { currentWindowLabel } from '../lib/host/channel';
import { listen } from '../lib/host/events';
import { startupServices } from './startupServices';

export function openFromQuickChat(payload: unknown, navigate: NavigateFunction): void {
  const convId = (payload as { convId?: unknown } | null)?.convId;
  if (typeof convId === 'string' && convId !== '') startupServices.openConversation(convId);
  void navigate('/chat');
}

/** In the main window only, for the page's lifetime. */
export function useQuickChatHandOver(): void {
  // The router's navigate changes with the location; the listener stays.
  const current = useNavigate();
  const navigate = useRef<NavigateFunction>(current);
  navigate.current = current;
  useEffect(() => {
    if (currentWindowLabel() !== 'main') return;
    let stop: (() => void) | null = null;
    let unmounted = false;
    listen('quickchat:open-in-main', (e) => openFromQuickChat(e.payload, navigate.current)).then(
      (unlisten) => {
        if (unmounted) unlisten();
        else stop = unlisten;
      },
      (e: unknown) => console.warn('[App] quickchat event listener failed:', e),
    );
    return () => {
      unmounted = true;
      stop?.();
    };
  }, []);
}
