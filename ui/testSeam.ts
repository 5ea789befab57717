// The test build's handle on the page's services, `window.__ovdTest`,
// through which the end-to-end tests drive the real program (WebDriver runs
// scripts in the page). The entry document of the test build alone loads
// this module (vite.config.ts adds it when the build configuration's
// OVD_PAGE_TEST_HOOKS is "true"); the release bundle holds none of it, and a
// page test checks that. It only exposes: the page's own start-up binds the
// stores and starts the services. The chat's model list has no store yet,
// so a test binds one through `chat.connectChatServices`.
import * as accountProfile from './lib/accountProfile';
import * as accountServer from './lib/accountServer';
import * as api from './lib/api';
import * as sync from './lib/apiSettingsSync';
import * as auth from './lib/authService';
import { sendChatTurn, stopChatTurn } from './lib/chat/sendChatTurn';
import * as chatClient from './lib/chatClient';
import * as credentials from './lib/credentials';
import * as designTokens from './lib/designTokens';
import * as outbox from './lib/outbox';
import * as persistence from './lib/persistence';
import * as registry from './lib/providerKeyRegistry';
import * as urls from './lib/urls';
import { connectChatServices, useChatStore } from './store/chatStore';
import { useLabStore } from './store/labStore';
import { useSettingsStore } from './store/settingsStore';

const seam = {
  accountProfile,
  accountServer,
  api,
  auth,
  chat: { sendChatTurn, stopChatTurn, connectChatServices, store: useChatStore },
  chatClient,
  credentials,
  designTokens,
  lab: { store: useLabStore },
  outbox,
  persistence,
  registry,
  sync,
  urls,
  settings: useSettingsStore,
};

declare global {
  interface Window {
    __ovdTest?: typeof seam;
  }
}

window.__ovdTest = seam;
