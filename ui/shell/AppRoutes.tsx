// The route table. Sign-in state decides where a user may be: not
// connected → the sign-in view; connected but not welcomed → the
// get-started view; otherwise the frame with the requested view. Every
// redirect replaces the history entry, and the guards are read at each
// render, so a logout anywhere leads to the sign-in view.
import { lazy, Suspense, useRef, type ComponentType, type ReactElement } from 'react';
import { Navigate, Route, Routes } from 'react-router-dom';
import { useSettingsStore } from '../store/settingsStore';
import { CreditBalanceView } from '../views/billing/CreditBalanceView';
import { ChatView } from '../views/chat/ChatView';
import { KnowledgeView } from '../views/knowledge/KnowledgeView';
import { GetStartedView } from '../views/onboarding/GetStartedView';
import { OnboardingView } from '../views/onboarding/OnboardingView';
import { QuickChatView } from '../views/quickchat/QuickChatView';
import { AppLayout } from './AppLayout';
import { APP_VERSION } from './appVersion';

/**
 * A view whose code (with the chart or PDF library it draws with) loads when it
 * is first opened: every view but those a start can open first, and those of
 * Ctrl+1..6, which the frame's keys switch between.
 */
function lazyView(load: () => Promise<ComponentType>): ReactElement {
  const View = lazy(async () => ({ default: await load() }));
  return (
    <Suspense fallback={null}>
      <View />
    </Suspense>
  );
}

interface FrameRoute {
  path: string;
  element: ReactElement;
}

/** The views inside the frame, in the order of the table. */
export const FRAME_ROUTES: readonly FrameRoute[] = [
  { path: '/chat', element: <ChatView /> },
  { path: '/dashboard', element: lazyView(() => import('../views/dashboard/DashboardView').then((m) => m.DashboardView)) },
  { path: '/lab', element: lazyView(() => import('../views/lab/LabView').then((m) => m.LabView)) },
  { path: '/analytics', element: lazyView(() => import('../views/analytics/AnalyticsView').then((m) => m.AnalyticsView)) },
  { path: '/savings', element: <Navigate to="/dashboard" replace /> },
  { path: '/settings', element: lazyView(() => import('../views/settings/SettingsView').then((m) => m.SettingsView)) },
  { path: '/settings/providers', element: lazyView(() => import('../views/providers/ProvidersView').then((m) => m.ProvidersView)) },
  {
    path: '/settings/providers/:slug',
    element: lazyView(() => import('../views/providers/ProviderDetailView').then((m) => m.ProviderDetailView)),
  },
  { path: '/my-api-keys', element: lazyView(() => import('../views/providers/MyApiKeysView').then((m) => m.MyApiKeysView)) },
  { path: '/profile', element: lazyView(() => import('../views/profile/ProfileView').then((m) => m.ProfileView)) },
  { path: '/credit-balance', element: <CreditBalanceView /> },
  { path: '/green-ai', element: lazyView(() => import('../views/greenAi/GreenAiView').then((m) => m.GreenAiView)) },
  { path: '/knowledge', element: <KnowledgeView /> },
  { path: '/reports', element: lazyView(() => import('../views/reports/ReportsHub').then((m) => m.ReportsHub)) },
  { path: '/reports/klima', element: lazyView(() => import('../views/reports/KlimaReportView').then((m) => m.KlimaReportView)) },
  { path: '/reports/total', element: lazyView(() => import('../views/reports/TotalReportView').then((m) => m.TotalReportView)) },
  { path: '/reports/models', element: lazyView(() => import('../views/reports/ModelsReportView').then((m) => m.ModelsReportView)) },
  { path: '/reports/trelm', element: lazyView(() => import('../views/reports/TrelmReportView').then((m) => m.TrelmReportView)) },
  { path: '/reports/compliance', element: lazyView(() => import('../views/reports/ComplianceView').then((m) => m.ComplianceView)) },
  { path: '/logs', element: lazyView(() => import('../views/logs/LogsHub').then((m) => m.LogsHub)) },
  { path: '/logs/requests', element: lazyView(() => import('../views/logs/RequestLogView').then((m) => m.RequestLogView)) },
  { path: '/logs/audit', element: lazyView(() => import('../views/logs/AuditLogView').then((m) => m.AuditLogView)) },
  { path: '/logs/recall', element: lazyView(() => import('../views/logs/RecallLogView').then((m) => m.RecallLogView)) },
  {
    path: '/help',
    element: lazyView(() => import('../views/help/HelpView').then((m) => () => <m.HelpView version={APP_VERSION} />)),
  },
  { path: '/help/demo', element: lazyView(() => import('../views/help/DemoMessagesView').then((m) => m.DemoMessagesView)) },
];

function useSignInState() {
  const connected = useSettingsStore((s) => s.isConnectedToOrvaco);
  const welcomed = useSettingsStore((s) => s.welcomeCompleted);
  return { connected, welcomed };
}

function OnboardingRoute() {
  const { connected, welcomed } = useSignInState();
  if (connected) return <Navigate to={welcomed ? '/chat' : '/welcome'} replace />;
  return <OnboardingView />;
}

function WelcomeRoute() {
  const { connected, welcomed } = useSignInState();
  // Whether the welcome was done before this view opened. The view's own
  // continue marks it done and then goes to the page of the user's choice;
  // the store's change draws this route again before that navigation lands,
  // and a redirect to "/chat" from here would overtake it.
  const welcomedOnEntry = useRef(welcomed);
  if (!connected) return <Navigate to="/onboarding" replace />;
  if (welcomed && welcomedOnEntry.current) return <Navigate to="/chat" replace />;
  return <GetStartedView />;
}

/**
 * Any other address (the main window's first, "index.html", among them):
 * straight to where the frame's guard and its "/chat" redirect would lead,
 * without drawing the frame for an address it then leaves at once.
 */
function OtherAddressRoute() {
  return <Navigate to={useFrameRedirect() ?? '/chat'} replace />;
}

/** Where the frame's guard sends a user who may not be inside it, or null. */
function useFrameRedirect(): string | null {
  const { connected, welcomed } = useSignInState();
  if (!connected) return '/onboarding';
  if (!welcomed) return '/welcome';
  return null;
}

function FrameGuard() {
  const redirect = useFrameRedirect();
  return redirect ? <Navigate to={redirect} replace /> : <AppLayout />;
}

export function AppRoutes() {
  return (
    <Routes>
      <Route path="/onboarding" element={<OnboardingRoute />} />
      <Route path="/welcome" element={<WelcomeRoute />} />
      <Route path="/quickchat" element={<QuickChatView />} />
      <Route element={<FrameGuard />}>
        {FRAME_ROUTES.map((r) => (
          <Route key={r.path} path={r.path} element={r.element} />
        ))}
      </Route>
      <Route path="*" element={<OtherAddressRoute />} />
    </Routes>
  );
}
