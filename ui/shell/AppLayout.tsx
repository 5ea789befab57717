// The frame around every guarded view: title bar, notices, menu bar, the
// sidebar (the chat has its own) beside the view, and the status footer,
// with the dialogs and toasts above them.
import { Outlet, useLocation } from 'react-router-dom';
import { BuyCreditsModal } from '../views/billing/BuyCreditsModal';
import { AccountStatusBanner } from './banners/AccountStatusBanner';
import { RateLimitBanner } from './banners/RateLimitBanner';
import { SessionWarningBanner } from './banners/SessionWarningBanner';
import { UnsavedChangesBanner } from './banners/UnsavedChangesBanner';
import { UpdateBanner } from './banners/UpdateBanner';
import { WelcomeBackToast } from './banners/WelcomeBackToast';
import { Footer } from './Footer';
import { LogoutConfirmDialog } from './LogoutConfirmDialog';
import { MenuBar } from './MenuBar';
import { Sidebar } from './Sidebar';
import { TitleBar } from './TitleBar';
import { PageHelpPanel } from '../views/help/PageHelpPanel';

export function AppLayout() {
  const { pathname } = useLocation();
  return (
    <div data-testid="app-layout" className="flex h-full flex-col bg-orva-light-bg dark:bg-orva-dark-bg">
      <TitleBar />
      <UnsavedChangesBanner />
      <UpdateBanner />
      <SessionWarningBanner />
      <AccountStatusBanner />
      <RateLimitBanner />
      <MenuBar />
      <div className="flex min-h-0 flex-1">
        {pathname !== '/chat' && <Sidebar />}
        <main data-testid="view" className="min-w-0 flex-1 overflow-hidden">
          <Outlet />
        </main>
      </div>
      <Footer />
      <LogoutConfirmDialog />
      <BuyCreditsModal />
      <WelcomeBackToast />
      <PageHelpPanel />
    </div>
  );
}
