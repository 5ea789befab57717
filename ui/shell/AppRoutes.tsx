// The route table. Sign-in state decides where a user may be: not
// connected → the sign-in view; connected but not welcomed → the
// get-started view; otherwise the frame with the requested view. Every
// redirect replaces the history entry, and the guards are read at each
// render, so a logout anywhere leads to the sign-in view.
import type { ReactElement } from 'react';
import { Navigate, Route, Routes } from 'react-router-dom';
import { useSettingsStore } from '../store/settingsStore';
import { GetStartedView } from '../views/onboarding/GetStartedView';
import { OnboardingView } from '../views/onboarding/OnboardingView';
import { PendingView } from '../views/placeholder/PendingView';
import { QuickChatView } from '../views/quickchat/QuickChatView';
import { AppLayout } from './AppLayout';

interface FrameRoute {
  path: string;
  element: ReactElement;
}

/** The views inside the frame, in the order of the table. */
export const FRAME_ROUTES: readonly FrameRoute[] = [
  { path: '/chat', element: <PendingView titleKey="nav.chat" /> },
  { path: '/dashboard', element: <PendingView titleKey="dashboard.title" /> },
  { path: '/lab', element: <PendingView titleKey="lab.title" /> },
  { path: '/analytics', element: <PendingView titleKey="analytics.title" /> },
  { path: '/savings', element: <Navigate to="/dashboard" replace /> },
  { path: '/settings', element: <PendingView titleKey="settings.title" /> },
  { path: '/settings/providers', element: <PendingView titleKey="providers.title" /> },
  { path: '/settings/providers/:slug', element: <PendingView titleKey="providers.title" /> },
  { path: '/my-api-keys', element: <PendingView titleKey="myApiKeys.title" /> },
  { path: '/profile', element: <PendingView titleKey="profile.title" /> },
  { path: '/credit-balance', element: <PendingView titleKey="creditBalancePage.title" /> },
  { path: '/green-ai', element: <PendingView titleKey="greenAi.title" /> },
  { path: '/knowledge', element: <PendingView titleKey="knowledge.title" /> },
  { path: '/reports', element: <PendingView titleKey="reports.hubTitle" /> },
  { path: '/reports/klima', element: <PendingView titleKey="reports.klima.viewTitle" /> },
  { path: '/reports/total', element: <PendingView titleKey="reports.total.viewTitle" /> },
  { path: '/reports/models', element: <PendingView titleKey="reports.models.viewTitle" /> },
  { path: '/reports/trelm', element: <PendingView titleKey="reports.trelm.viewTitle" /> },
  { path: '/reports/compliance', element: <PendingView titleKey="reports.compliance.viewTitle" /> },
  { path: '/logs', element: <PendingView titleKey="logs.hubTitle" /> },
  { path: '/logs/requests', element: <PendingView titleKey="logs.requests.viewTitle" /> },
  { path: '/logs/audit', element: <PendingView titleKey="logs.audit.viewTitle" /> },
  { path: '/logs/recall', element: <PendingView titleKey="logs.recall.viewTitle" /> },
  { path: '/help', element: <PendingView titleKey="help.title" /> },
  { path: '/help/demo', element: <PendingView titleKey="menu.helpDemo" /> },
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
  if (!connected) return <Navigate to="/onboarding" replace />;
  if (welcomed) return <Navigate to="/chat" replace />;
  return <GetStartedView />;
}

function FrameGuard() {
  const { connected, welcomed } = useSignInState();
  if (!connected) return <Navigate to="/onboarding" replace />;
  if (!welcomed) return <Navigate to="/welcome" replace />;
  return <AppLayout />;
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
        <Route path="*" element={<Navigate to="/chat" replace />} />
      </Route>
    </Routes>
  );
}
