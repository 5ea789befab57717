// Green AI (/green-ai): what the tokens that compression removed spared in
// energy, water, CO2 and trees. Personal mode shows the user's own savings;
// scale mode projects a year of the simulator's traffic. Every factor comes
// from the footprint formulas, fetched once when the view opens.
import {
  Bath,
  BatteryCharging,
  Car,
  Droplets,
  Home,
  Leaf,
  Milk,
  Plane,
  Server,
  Smartphone,
  Sprout,
  TreePine,
  Zap,
} from 'lucide-react';
import { useEffect, useMemo, useState } from 'react';
import { useNavigate } from 'react-router-dom';
import { replacePlaceholder } from '../../lib/chat/text';
import { getFormulas } from '../../lib/dashboardService';
import type { GreenAiFormulas } from '../../lib/dashboardTypes';
import { autoScaleUnit, formatInteger } from '../../lib/format';
import { formattingLocale } from '../../i18n/locale';
import type { TranslationKey } from '../../i18n/translations';
import { useTranslation } from '../../i18n/useTranslation';
import { useChatStore } from '../../store/chatStore';
import { HonestSplitCard } from '../onboarding/HonestSplitCard';
import { ComparisonBars } from './ComparisonBars';
import { CountUp } from './CountUp';
import { GreenAiBullet } from './GreenAiBullet';
import { GreenAiImpactCard } from './GreenAiImpactCard';
import { GreenAiMetricCard } from './GreenAiMetricCard';
import { GreenAiSection } from './GreenAiSection';
import { GreenAiTip } from './GreenAiTip';
import {
  comparisonBars,
  compressionPct,
  equivalents,
  heroCo2,
  personalCards,
  personalFootprint,
  REQUESTS_PER_DAY_RANGE,
  scaleFootprint,
  SIMULATOR_DEFAULT_REQUESTS_PER_DAY,
  SIMULATOR_DEFAULT_TOKENS_PER_REQUEST,
  sparedServers,
  TOKENS_PER_REQUEST_RANGE,
  treesText,
  type GreenAiMode,
} from './greenAiFigures';
import { SegmentedToggle } from './SegmentedToggle';
import { SimulatorSlider } from './SimulatorSlider';

const SOURCES: readonly TranslationKey[] = ['greenAi.source1', 'greenAi.source2', 'greenAi.source3', 'greenAi.source4', 'greenAi.source5'];

/** The servers figure's rows. */
const SERVERS_PER_ROW = 8;

export function GreenAiView() {
  const { t, language } = useTranslation();
  const locale = formattingLocale(language);
  const navigate = useNavigate();
  const totalTokensSaved = useChatStore((s) => s.totalTokensSaved);
  const conversationCount = useChatStore((s) => s.conversations.length);

  const [formulas, setFormulas] = useState<Readonly<GreenAiFormulas> | null>(null);
  const [requestsPerDay, setRequestsPerDay] = useState(SIMULATOR_DEFAULT_REQUESTS_PER_DAY);
  const [tokensPerRequest, setTokensPerRequest] = useState(SIMULATOR_DEFAULT_TOKENS_PER_REQUEST);
  const [mode, setMode] = useState<GreenAiMode>('personal');
  const [methodologyOpen, setMethodologyOpen] = useState(false);

  useEffect(() => {
    let alive = true;
    void getFormulas().then((f) => {
      if (alive) setFormulas(f);
    });
    return () => {
      alive = false;
    };
  }, []);

  // Without savings there is nothing personal to show; a first saving leaves the choice to the user.
  useEffect(() => {
    if (totalTokensSaved === 0) setMode('scale');
  }, [totalTokensSaved]);

  const personal = useMemo(() => (formulas ? personalFootprint(totalTokensSaved, formulas) : null), [formulas, totalTokensSaved]);
  const scale = useMemo(
    () => (formulas ? scaleFootprint(requestsPerDay, tokensPerRequest, formulas) : null),
    [formulas, requestsPerDay, tokensPerRequest],
  );
  const showPersonal = mode === 'personal' && totalTokensSaved > 0;
  const shown = showPersonal ? personal : scale;

  if (!formulas || !personal || !scale || !shown) {
    return (
      <div data-testid="green-ai-loading" className="flex h-full items-center justify-center text-sm text-orva-light-muted dark:text-orva-dark-muted">
        {t('greenAi.loading')}
      </div>
    );
  }

  const pct = compressionPct(formulas);
  const pctText = String(pct);
  const eq = equivalents(shown);
  const bars = comparisonBars(scale);
  const serverCount = formulas.serversPerFigure;
  const spared = sparedServers(scale, formulas);
  const cards = personalCards(personal, locale);
  const withN = (key: TranslationKey, n: number) => replacePlaceholder(t(key), '{n}', formatInteger(n, locale));
  const serversCaption = `${spared} / ${serverCount} ${t('greenAi.serversCaptionA')} ${t('greenAi.serversCaptionB')}`;
  const personalSubtitle = replacePlaceholder(
    replacePlaceholder(t('greenAi.personalSubtitle'), '{tokens}', formatInteger(totalTokensSaved, locale)),
    '{chats}',
    formatInteger(conversationCount, locale),
  );
  const noPersonalData = mode === 'personal' && totalTokensSaved <= 0;

  return (
    <div data-testid="green-ai-view" data-mode={mode} className="custom-scroll h-full overflow-y-auto">
      <div className="mx-auto flex max-w-5xl flex-col gap-5 p-6">
        <header className="flex items-start justify-between gap-4">
          <div className="flex min-w-0 items-start gap-3">
            <span className="flex h-10 w-10 shrink-0 items-center justify-center rounded-xl bg-orva-success/15">
              <Leaf size={22} aria-hidden className="text-orva-success" />
            </span>
            <div className="flex min-w-0 flex-col gap-0.5">
              <h1 className="text-xl font-semibold">{t('greenAi.title')}</h1>
              <p className="text-sm text-orva-light-muted dark:text-orva-dark-muted">{t('greenAi.subtitle')}</p>
            </div>
          </div>
          {totalTokensSaved > 0 && (
            <SegmentedToggle
              label={t('greenAi.title')}
              value={mode}
              onChange={setMode}
              options={[
                { value: 'personal', label: t('greenAi.counterPersonal') },
                { value: 'scale', label: t('greenAi.counterScale') },
              ]}
            />
          )}
        </header>

        <section
          data-testid="green-ai-hero"
          aria-label={t(mode === 'scale' ? 'greenAi.heroEyebrowScale' : 'greenAi.heroEyebrow')}
          className="flex flex-col gap-2 rounded-2xl bg-gradient-to-br from-orva-success to-orva-accent2 p-6 text-white"
        >
          <p className="text-xs font-semibold tracking-wider uppercase opacity-90">
            {t(mode === 'scale' ? 'greenAi.heroEyebrowScale' : 'greenAi.heroEyebrow')}
          </p>
          {noPersonalData ? (
            <p className="text-lg font-medium">{t('greenAi.heroNoData')}</p>
          ) : (
            <>
              <p className="flex flex-wrap items-baseline gap-x-3 gap-y-1">
                <span className="text-base opacity-90">
                  {t(mode === 'scale' ? 'greenAi.heroValuePrefixScale' : 'greenAi.heroValuePrefixSaved')}
                </span>
                {' '}
                <CountUp target={shown.co2Kg}>
                  {(co2) => {
                    const hero = heroCo2(co2, locale);
                    return (
                      <>
                        <span data-testid="hero-co2" className="font-mono text-4xl font-bold">
                          {hero.text}
                        </span>
                        {hero.withUnit && ' '}
                        {hero.withUnit && <span className="text-lg font-semibold">{t('greenAi.heroValueUnit')}</span>}
                      </>
                    );
                  }}
                </CountUp>
              </p>
              <p className="text-sm opacity-90">{t(mode === 'scale' ? 'greenAi.heroSubScale' : 'greenAi.heroSub')}</p>
              <div className="flex flex-wrap gap-2 pt-1">
                <span className="inline-flex items-center gap-1.5 rounded-full bg-white/15 px-3 py-1 text-xs">
                  <Car size={14} aria-hidden />
                  {withN('greenAi.heroEquivCar', eq.carKm)}
                </span>
                <span className="inline-flex items-center gap-1.5 rounded-full bg-white/15 px-3 py-1 text-xs">
                  <Smartphone size={14} aria-hidden />
                  {withN('greenAi.heroEquivPhone', eq.phoneCharges)}
                </span>
              </div>
            </>
          )}
        </section>

        <GreenAiSection title={t('greenAi.simulatorTitle')} subtitle={t('greenAi.simulatorSubtitle')} testId="green-ai-simulator">
          <div className="grid grid-cols-1 gap-4 md:grid-cols-2">
            <SimulatorSlider
              label={t('greenAi.requestsPerDayLabel')}
              valueText={formatInteger(requestsPerDay, locale)}
              value={requestsPerDay}
              {...REQUESTS_PER_DAY_RANGE}
              onChange={setRequestsPerDay}
            />
            <SimulatorSlider
              label={t('greenAi.tokensPerRequestLabel')}
              valueText={formatInteger(tokensPerRequest, locale)}
              value={tokensPerRequest}
              {...TOKENS_PER_REQUEST_RANGE}
              onChange={setTokensPerRequest}
            />
          </div>
          <p className="text-xs text-orva-light-muted dark:text-orva-dark-muted">
            {t('greenAi.compressionAt') + ' '}
            <strong className="text-orva-success">{pctText + '%'}</strong>
            {' ' + t('greenAi.compressionExplain')}
          </p>
        </GreenAiSection>

        <HonestSplitCard variant="full" />

        {showPersonal && (
          <div data-testid="green-ai-personal" className="flex flex-col gap-2">
            <div className="grid grid-cols-2 gap-3 md:grid-cols-4">
              <GreenAiMetricCard icon={Zap} label={t('greenAi.personalEnergy')} value={cards.energy.value} unit={cards.energy.unit} />
              <GreenAiMetricCard icon={Droplets} label={t('greenAi.personalWater')} value={cards.water.value} unit={cards.water.unit} />
              <GreenAiMetricCard icon={Leaf} label={t('greenAi.personalCo2')} value={cards.co2.value} unit={cards.co2.unit} />
              <GreenAiMetricCard icon={TreePine} label={t('greenAi.personalTreesEquiv')} value={cards.trees.value} unit={cards.trees.unit} />
            </div>
            <p className="text-xs text-orva-light-muted dark:text-orva-dark-muted">{personalSubtitle}</p>
          </div>
        )}

        <GreenAiSection title={t(showPersonal ? 'greenAi.personalTitle' : 'greenAi.annualTitle')} testId="green-ai-impact">
          <div className="grid grid-cols-2 gap-3 md:grid-cols-4">
            <CountUp target={shown.trees}>
              {(trees) => (
                <GreenAiImpactCard icon={TreePine} label={t('greenAi.trees')} value={treesText(trees, locale)} unit="" note={t('greenAi.treesNote')} />
              )}
            </CountUp>
            <CountUp target={shown.waterL}>
              {(waterL) => {
                const water = autoScaleUnit(waterL, 'L');
                return <GreenAiImpactCard icon={Droplets} label={t('greenAi.water')} value={water.value} unit={water.unit} note={t('greenAi.waterNote')} />;
              }}
            </CountUp>
            <CountUp target={shown.co2Kg}>
              {(co2) => {
                const co2Scaled = autoScaleUnit(co2, 'kg');
                return <GreenAiImpactCard icon={Leaf} label={t('greenAi.co2')} value={co2Scaled.value} unit={co2Scaled.unit} note={t('greenAi.co2Note')} />;
              }}
            </CountUp>
            <CountUp target={shown.kwh}>
              {(kwh) => {
                const energy = autoScaleUnit(kwh, 'kWh');
                return (
                  <GreenAiImpactCard icon={Zap} label={t('greenAi.electricity')} value={energy.value} unit={energy.unit} note={t('greenAi.electricityNote')} />
                );
              }}
            </CountUp>
          </div>
        </GreenAiSection>

        <GreenAiSection title={t('greenAi.comparisonTitle')} testId="green-ai-comparison">
          <ComparisonBars
            without={bars.without}
            with={bars.with}
            withoutLabel={t('greenAi.barWithoutLabel')}
            withLabel={t('greenAi.barWithLabel')}
            locale={locale}
          />
          <p className="text-sm font-semibold text-orva-success">{replacePlaceholder(t('greenAi.reduction'), '{pct}', pctText)}</p>
        </GreenAiSection>

        <GreenAiSection title={t('greenAi.equivalentsTitle')} testId="green-ai-equivalents">
          <ul className="grid grid-cols-1 gap-2 sm:grid-cols-2 lg:grid-cols-3">
            <GreenAiTip icon={Car} text={withN('greenAi.equivCarYears', eq.cars)} />
            <GreenAiTip icon={Home} text={withN('greenAi.equivHomes', eq.homes)} />
            <GreenAiTip icon={Plane} text={withN('greenAi.equivFlights', eq.flights)} />
            <GreenAiTip icon={Bath} text={withN('greenAi.equivShowers', eq.showers)} />
            <GreenAiTip icon={Milk} text={withN('greenAi.equivBottles', eq.bottles)} />
            <GreenAiTip icon={BatteryCharging} text={withN('greenAi.equivEvCharges', eq.evCharges)} />
          </ul>
        </GreenAiSection>

        <GreenAiSection title={t('greenAi.serversTitle')} testId="green-ai-servers">
          <ul className="grid w-fit gap-2" style={{ gridTemplateColumns: `repeat(${SERVERS_PER_ROW}, minmax(0, 1fr))` }}>
            {Array.from({ length: serverCount }, (_, i) => {
              const saved = i < spared;
              const tip = t(saved ? 'greenAi.serverSaved' : 'greenAi.serverNeeded');
              return (
                <li
                  key={i}
                  title={tip}
                  aria-label={tip}
                  data-spared={saved}
                  className={`flex h-9 w-9 items-center justify-center rounded-md border ${
                    saved
                      ? 'border-orva-success bg-orva-success/15 text-orva-success'
                      : 'border-orva-light-border text-orva-light-muted dark:border-orva-dark-border dark:text-orva-dark-muted'
                  }`}
                >
                  <Server size={18} aria-hidden />
                </li>
              );
            })}
          </ul>
          <p data-testid="servers-caption" className="text-xs text-orva-light-muted dark:text-orva-dark-muted">
            {serversCaption}
          </p>
        </GreenAiSection>

        <GreenAiSection
          title={t('greenAi.methodologyTitle')}
          testId="green-ai-methodology"
          aside={
            <button
              type="button"
              aria-expanded={methodologyOpen}
              onClick={() => setMethodologyOpen((open) => !open)}
              className="shrink-0 rounded text-xs font-medium text-orva-accent hover:underline"
            >
              {t(methodologyOpen ? 'greenAi.methodologyToggleHide' : 'greenAi.methodologyToggle')}
            </button>
          }
        >
          {methodologyOpen ? (
            <div className="flex flex-col gap-3">
              <ul className="flex flex-col gap-1.5">
                <GreenAiBullet text={t('greenAi.methodEnergy')} />
                <GreenAiBullet text={t('greenAi.methodWater')} />
                <GreenAiBullet text={t('greenAi.methodCo2')} />
                <GreenAiBullet text={t('greenAi.methodTrees')} />
                <GreenAiBullet text={replacePlaceholder(t('greenAi.methodCompression'), '{pct}', pctText)} />
              </ul>
              <h3 className="text-xs font-semibold">{t('greenAi.sourcesTitle')}</h3>
              <ol className="list-decimal pl-5 text-xs leading-relaxed text-orva-light-muted dark:text-orva-dark-muted">
                {SOURCES.map((key) => (
                  <li key={key}>{t(key)}</li>
                ))}
              </ol>
            </div>
          ) : (
            <p className="text-xs text-orva-light-muted dark:text-orva-dark-muted">{t('greenAi.verifiedByResearch')}</p>
          )}
        </GreenAiSection>

        <section className="flex flex-col items-center gap-2 rounded-xl border border-orva-success/30 bg-orva-success/5 p-6 text-center">
          <Sprout size={26} aria-hidden className="text-orva-success" />
          <h2 className="text-base font-semibold">{t('greenAi.ctaTitle')}</h2>
          <p className="text-sm text-orva-light-muted dark:text-orva-dark-muted">{t('greenAi.ctaSubtitle')}</p>
          <button
            type="button"
            onClick={() => navigate('/chat')}
            className="mt-1 rounded-lg bg-orva-success px-5 py-2 text-sm font-semibold text-white hover:bg-orva-success/90"
          >
            {t('greenAi.ctaButton')}
          </button>
        </section>

        <p className="text-center text-[11px] text-orva-light-muted dark:text-orva-dark-muted">{t('greenAi.basedOnFormulas')}</p>
      </div>
    </div>
  );
}
