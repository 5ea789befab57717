// The administrators' diagnostics at the foot of the profile page, folded
// at first: the probe of the two sign-in endpoints, the dashboard's data
// dump, the synchronisation diagnosis and the reset of the local data. The
// tools keep their last results while the block is folded, and lose them
// when the page closes; each runs on its own and never twice at once.
import { ChevronDown, ChevronRight, Wrench } from 'lucide-react';
import { useId, useState } from 'react';
import { useTranslation } from '../../i18n/useTranslation';
import { cardClass } from '../settings/styles';
import { DashboardDataDump } from './DashboardDataDump';
import { EndpointProbes } from './EndpointProbes';
import { LocalDataReset } from './LocalDataReset';
import { SyncDiagnosisTool } from './SyncDiagnosisTool';

export function ProfileDiagnostics() {
  const { t } = useTranslation();
  const [open, setOpen] = useState(false);
  const bodyId = useId();
  const Chevron = open ? ChevronDown : ChevronRight;
  return (
    <section className={cardClass} data-testid="profile-diagnostics">
      <button
        type="button"
        aria-expanded={open}
        aria-controls={bodyId}
        onClick={() => setOpen(!open)}
        data-testid="profile-diagnostics-toggle"
        className="flex items-center gap-2 rounded text-sm font-semibold focus-visible:outline-2 focus-visible:outline-orva-accent"
      >
        <Chevron size={14} aria-hidden />
        <Wrench size={14} className="text-orva-accent" aria-hidden />
        {t('profile.debugTitle') + ' (' + t(open ? 'profile.debugHide' : 'profile.debugShow') + ')'}
      </button>
      <div id={bodyId} hidden={!open} className="mt-4 flex flex-col gap-6">
        <EndpointProbes />
        <DashboardDataDump />
        <SyncDiagnosisTool />
        <LocalDataReset />
      </div>
    </section>
  );
}
