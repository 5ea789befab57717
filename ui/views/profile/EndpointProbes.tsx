// The diagnostics' probe of the two endpoints the sign-in depends on, the
// proxy key and the profile, run at once; each answer in a box, and the
// pair as one text to copy. The key never shows whole.
import { Copy, Loader2 } from 'lucide-react';
import { useState } from 'react';
import { useTranslation } from '../../i18n/useTranslation';
import {
  probeOrvaKeyEndpoint,
  probeProfileEndpoint,
  type OrvaKeyProbeResult,
  type ProfileProbeResult,
} from '../../lib/accountProfile';
import {
  formatProbeCopyText,
  ORVA_KEY_PROBE_TITLE,
  orvaKeyProbeLines,
  PROFILE_PROBE_TITLE,
  profileProbeLines,
  type ProbeLine,
} from '../../lib/profileDiagnostics';
import { monoBoxClass, outlineButtonClass } from '../settings/styles';
import { copyText } from './copyText';

function ProbeBox({ title, lines, testId }: { title: string; lines: ProbeLine[]; testId: string }) {
  return (
    <div className={monoBoxClass} data-testid={testId}>
      <div className="mb-1 font-semibold text-orva-accent">{title}</div>
      {lines.map((line, i) => (
        <div key={i} className={line.isError ? 'text-orva-danger' : undefined}>
          {line.text}
        </div>
      ))}
    </div>
  );
}

export function EndpointProbes() {
  const { t } = useTranslation();
  const [running, setRunning] = useState(false);
  const [keyProbe, setKeyProbe] = useState<OrvaKeyProbeResult | null>(null);
  const [profileProbe, setProfileProbe] = useState<ProfileProbeResult | null>(null);

  const run = async () => {
    setRunning(true);
    try {
      const [key, profile] = await Promise.all([probeOrvaKeyEndpoint(), probeProfileEndpoint()]);
      setKeyProbe(key);
      setProfileProbe(profile);
    } catch (e) {
      console.warn('[debug] probe failed:', e);
    } finally {
      setRunning(false);
    }
  };

  return (
    <div className="flex flex-col gap-3" data-testid="diagnostics-probes">
      <div className="flex flex-wrap gap-2">
        <button type="button" className={outlineButtonClass} disabled={running} onClick={() => void run()} data-testid="diagnostics-probe-run">
          {running && <Loader2 size={14} className="animate-spin" aria-hidden />}
          {t(running ? 'profile.debugRunning' : 'profile.debugRunProbe')}
        </button>
        {(keyProbe || profileProbe) && (
          <button
            type="button"
            className={outlineButtonClass}
            onClick={() => copyText(formatProbeCopyText(keyProbe, profileProbe))}
            data-testid="diagnostics-probe-copy"
          >
            <Copy size={14} aria-hidden />
            {t('profile.debugCopyResult')}
          </button>
        )}
      </div>
      {keyProbe && <ProbeBox title={ORVA_KEY_PROBE_TITLE} lines={orvaKeyProbeLines(keyProbe)} testId="diagnostics-probe-key" />}
      {profileProbe && <ProbeBox title={PROFILE_PROBE_TITLE} lines={profileProbeLines(profileProbe)} testId="diagnostics-probe-profile" />}
    </div>
  );
}
