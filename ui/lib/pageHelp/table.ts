// The built-in help of every page, in English and Norwegian Bokmål: what the
// drawer shows for the current page and, ordered by `manualOrder`, the user
// manual. The table imports types only, so the manual's build step can load
// it with nothing but the TypeScript compiler. Order matters: among entries
// that match a path equally well, the earliest wins.
import type {
  ManualGroup,
  PageHelpBlock,
  PageHelpEntry,
  PageHelpIconName,
  PageHelpSection,
} from './types';

/** The manual's chapters in order. */
export const MANUAL_GROUPS: readonly ManualGroup[] = [
  'getting-started',
  'main-app',
  'economy',
  'knowledge',
  'settings',
  'reports',
  'logs',
  'support',
];

interface PageTexts {
  readonly title: string;
  readonly intro: string;
  readonly sections: readonly PageHelpSection[];
  readonly tips?: readonly string[];
}

interface PageDefinition {
  readonly route: string;
  readonly icon: PageHelpIconName;
  readonly manualGroup: ManualGroup;
  readonly manualOrder: number;
  /** Shared by both languages. */
  readonly related?: readonly string[];
  /** Keys shared by both languages, each with its description per language. */
  readonly shortcuts?: readonly { readonly keys: string; readonly en: string; readonly nb: string }[];
  readonly en: PageTexts;
  readonly nb: PageTexts;
}

/** One entry; shortcuts and related routes are written once and given to both languages. */
function page(d: PageDefinition): PageHelpEntry {
  const block = (lang: 'en' | 'nb'): PageHelpBlock => ({
    ...d[lang],
    ...(d.shortcuts ? { shortcuts: d.shortcuts.map((s) => ({ keys: s.keys, description: s[lang] })) } : {}),
    ...(d.related ? { related: [...d.related] } : {}),
  });
  return {
    route: d.route,
    icon: d.icon,
    manualGroup: d.manualGroup,
    manualOrder: d.manualOrder,
    en: block('en'),
    nb: block('nb'),
  };
}

/** A section whose body is the given lines. */
const s = (heading: string, ...lines: string[]): PageHelpSection => ({ heading, body: lines.join('\n') });

export const PAGE_HELP: readonly PageHelpEntry[] = [
  page({
    route: '/onboarding',
    icon: 'log-in',
    manualGroup: 'getting-started',
    manualOrder: 100,
    en: {
      title: 'Sign-in and first-time setup',
      intro:
        'The sign-in page connects Orva Vendrel to your OrvaCo account. You sign in with your web browser; the app waits for the browser to hand the sign-in back, then opens the welcome wizard the first time and the chat after that.',
      sections: [
        s(
          'Signing in',
          'Click Sign in. Your default browser opens OrvaCo’s sign-in page, and the button reads “Waiting for sign-in to complete…”.',
          '• Complete the sign-in in the browser, then return to Orva Vendrel: the app notices by itself and comes to the front.',
          '• The first time you continue to the welcome wizard; later sign-ins go straight to the chat.',
          '• No account yet? The Create an account button opens OrvaCo’s registration page in your browser.',
        ),
        s(
          'Cancelling and starting again',
          'While the app waits for the browser, the Cancel link stops the sign-in and returns the page to its start. Nothing is stored until the sign-in has finished, so you can simply click Sign in again.',
          '• A second click on Sign in while a sign-in runs does nothing.',
          '• The buttons in the title bar switch between the light and dark theme and between EN and NO, also before you sign in.',
        ),
        s(
          'When sign-in fails',
          'A failed sign-in shows a short message under the button; click Sign in to try again.',
          '• “Sign-in timed out”: the browser step took more than five minutes, or the server did not answer in time.',
          '• “Could not reach the sign-in server”: check your network connection.',
          '• “Sign-in state mismatch”: the answer did not belong to this sign-in and was refused for your safety.',
          '• “Could not save your session to this machine”: check the free disk space.',
          'The small signin-trace toggle under the form lists the steps of the last sign-in; Kopier copies them so that you can send them to support, and Tøm clears them.',
        ),
      ],
      tips: [
        'The sign-in renews itself in the background, so you rarely need to sign in again.',
        'Use the same account as on OrvaCo’s site: your balance, keys and preferences belong to the account and follow you to every machine.',
      ],
    },
    nb: {
      title: 'Innlogging og førstegangsbruk',
      intro:
        'Innloggingssiden kobler Orva Vendrel til OrvaCo-kontoen din. Du logger inn i nettleseren, og appen venter til nettleseren gir innloggingen tilbake. Første gang går du videre til velkomstveiviseren, senere rett til chatten.',
      sections: [
        s(
          'Slik logger du inn',
          'Klikk Logg inn. Standardnettleseren åpner innloggingssiden til OrvaCo, og knappen viser «Venter på at innloggingen skal fullføres…».',
          '• Fullfør innloggingen i nettleseren og gå tilbake til Orva Vendrel. Appen merker det selv og legger seg foran de andre vinduene.',
          '• Første gang kommer du til velkomstveiviseren; senere innlogginger går rett til chatten.',
          '• Har du ikke konto? Knappen Opprett konto åpner registreringssiden til OrvaCo i nettleseren.',
        ),
        s(
          'Avbryte og prøve på nytt',
          'Mens appen venter på nettleseren, kan du stoppe innloggingen med Avbryt. Siden går da tilbake til start. Ingenting lagres før innloggingen er fullført, så du kan bare klikke Logg inn igjen.',
          '• Klikker du Logg inn mens en innlogging pågår, skjer det ingenting.',
          '• Med knappene i tittellinjen bytter du mellom lyst og mørkt tema og mellom EN og NO, også før du har logget inn.',
        ),
        s(
          'Når innloggingen mislykkes',
          'Mislykkes innloggingen, vises en kort melding under knappen. Klikk Logg inn for å prøve igjen.',
          '• «Innloggingen tok for lang tid»: nettleserdelen tok mer enn fem minutter, eller serveren svarte ikke i tide.',
          '• «Fikk ikke kontakt med innloggingsserveren»: sjekk nettverkstilkoblingen.',
          '• «Innloggingsstatusen stemte ikke»: svaret hørte ikke til denne innloggingen og ble avvist av sikkerhetshensyn.',
          '• «Kunne ikke lagre økten på denne maskinen»: sjekk hvor mye ledig diskplass du har.',
          'Den lille signin-trace-bryteren under skjemaet viser trinnene i siste innlogging. Kopier kopierer dem, så du kan sende dem til kundestøtte, og Tøm sletter dem.',
        ),
      ],
      tips: [
        'Innloggingen fornyes automatisk i bakgrunnen, så du må sjelden logge inn på nytt.',
        'Bruk den samme kontoen som på nettstedet til OrvaCo. Saldo, nøkler og innstillinger hører til kontoen og følger deg til alle maskiner.',
      ],
    },
  }),
  page({
    route: '/welcome',
    icon: 'sparkles',
    manualGroup: 'getting-started',
    manualOrder: 110,
    en: {
      title: 'Welcome wizard',
      intro:
        'The welcome wizard appears once, after your first sign-in. It explains the two ways of paying for AI requests and asks you to choose one before you start chatting.',
      sections: [
        s(
          'What the cards tell you',
          '• Free starter credits: a new credit account gets a bonus to try every model.',
          '• Own-key bonus: with your own provider keys, OrvaCo’s first share of the savings is on OrvaCo.',
          '• The honest split: TRELM measures what every answer would have cost without compression. You keep 60 % of the saving; OrvaCo’s 40 % is its only fee, and when TRELM saves nothing, OrvaCo earns nothing.',
        ),
        s(
          'Choosing how to pay',
          'Click one of the two cards under Pick a payment method, then Continue.',
          '• OrvaCo credits (recommended): prepaid, no provider keys needed. Every request goes through the OrvaCo proxy, and your free bonus is used first.',
          '• Own API keys: your own keys from OpenAI, Anthropic, Google and others are used, the providers bill you directly, and OrvaCo invoices its share of the savings.',
        ),
        s(
          'After you continue',
          'With credits you go straight to the chat. With own API keys you go to My API Keys to add your first key. The wizard does not come back; change the payment method later under Settings → Payment method.',
          '• The link at the bottom opens your dashboard on OrvaCo’s site in the browser.',
        ),
      ],
    },
    nb: {
      title: 'Velkommen-veiviser',
      intro:
        'Velkomstveiviseren vises én gang, etter den første innloggingen. Den forklarer de to måtene å betale for AI-forespørsler på og ber deg velge én før du begynner å chatte.',
      sections: [
        s(
          'Hva kortene forteller',
          '• Gratis startkreditter: en ny kredittkonto får en bonus, så du kan prøve alle modellene.',
          '• Bonus for egen nøkkel: med egne leverandørnøkler spanderer OrvaCo den første andelen av besparelsene.',
          '• Den ærlige fordelingen: TRELM måler hva hvert svar ville kostet uten komprimering. Du beholder 60 % av besparelsen, og OrvaCos 40 % er den eneste avgiften. Sparer TRELM ingenting, tjener OrvaCo ingenting.',
        ),
        s(
          'Velge betalingsmåte',
          'Klikk et av de to kortene under Velg betalingsmåte, og deretter Fortsett.',
          '• OrvaCo-kreditter (anbefalt): forhåndsbetalt, uten egne leverandørnøkler. Alle forespørsler går via OrvaCo-proxyen, og gratisbonusen brukes først.',
          '• Egne API-nøkler: dine egne nøkler fra OpenAI, Anthropic, Google og andre brukes, leverandørene fakturerer deg direkte, og OrvaCo fakturerer sin andel av besparelsen.',
        ),
        s(
          'Når du har valgt',
          'Med kreditter kommer du rett til chatten. Med egne API-nøkler kommer du til Mine API-nøkler, der du legger inn den første nøkkelen. Veiviseren kommer ikke tilbake; betalingsmåten endrer du senere under Innstillinger → Betalingsmåte.',
          '• Lenken nederst åpner dashbordet ditt på nettstedet til OrvaCo i nettleseren.',
        ),
      ],
    },
  }),
  page({
    route: '/chat',
    icon: 'message-square',
    manualGroup: 'main-app',
    manualOrder: 200,
    related: ['/knowledge', '/credit-balance', '/settings'],
    shortcuts: [
      { keys: 'Ctrl+N', en: 'New conversation', nb: 'Ny samtale' },
      { keys: 'Enter', en: 'Send message', nb: 'Send meldingen' },
      { keys: 'Shift+Enter', en: 'New line without sending', nb: 'Ny linje uten å sende' },
      { keys: 'Esc', en: 'Close open menus', nb: 'Lukk åpne menyer' },
      { keys: 'Alt+L', en: 'Open the quick-chat overlay', nb: 'Åpne QuickChat-vinduet' },
      { keys: 'F1', en: 'Help for this page', nb: 'Hjelp for denne siden' },
    ],
    en: {
      title: 'Chat — your main workspace',
      intro:
        'The chat is where you talk to the models. Your conversations are listed on the left; the open conversation, its savings and the input box fill the rest of the window. Requests go through the OrvaCo proxy, where TRELM compresses them, unless you pay with your own key in direct mode.',
      sections: [
        s(
          'Conversations',
          'The list on the left groups your conversations under Today, Yesterday and Older. Click one to open it; New conversation (or Ctrl+N) starts an empty one.',
          '• Right-click a conversation to rename, export or delete it. Delete removes it at once, with all its messages.',
          '• Export saves the conversation as a JSON file wherever you choose.',
          '• A conversation is named automatically after your fifth message, unless you have renamed it yourself.',
          '• Questions asked in QuickChat appear with a lightning icon.',
          'At the bottom of the list you see the tokens used and the money saved on your whole account.',
        ),
        s(
          'Writing and sending',
          'Type in the box at the bottom and press Enter to send; Shift+Enter starts a new line. While an answer is being written, the send button turns into Stop.',
          '• Quick commands (the button left of the input) put an instruction such as Brief, Bullet points, Code only or Translate to English in front of your text.',
          '• Attach files with the Attach file button, by dropping them on the chat, or by pasting file paths such as C:\\Users\\me\\notes.txt. Text and code files are read; other files are sent by name only; files over 10 MB are skipped.',
          '• Ask for the answer to be saved to a path, for example “save the answer to C:\\Reports\\”, and the finished reply is written there as a file.',
        ),
        s(
          'Choosing a model',
          'The model picker above the messages lists your favourites, the models you used in the last week and all the others. A model you cannot use is greyed out with the reason: Needs API key, Needs credits, Deprecated or Not on plan.',
          '• Refresh model list in the picker fetches the latest catalogue from OrvaCo.',
          '• Star or hide models under Settings → Models to change the order and content of the picker.',
        ),
        s(
          'Savings and answer details',
          'The line at the top counts the tokens and money saved in this conversation and how much further your money goes with TRELM. The bar next to the model picker shows the energy, water, CO₂ and computing time your account has saved.',
          '• With Show savings per answer switched on (Settings → Appearance), every answer has a Details toggle with its compression, charge, your share of the saving and the model that answered.',
          '• The Recall badge shows which earlier memories TRELM used for the answer.',
          '• The trust badge (Verified, High Trust, Medium Trust or Low Trust) opens the QRN checks, sources and data origin behind the answer.',
        ),
        s(
          'Compression budget and context',
          'The slider under the input sets the compression budget from 1 (Saving: strongest compression, slower answers) to 5 (Performance: fastest, minimal compression); 3 is the balanced default.',
          'The Context size strip above the input shows how the conversation’s context grows with each turn; with TRELM it levels off instead of growing with every message.',
          'Documents you pin in the Knowledge Base are sent along with every message as shared context.',
        ),
        s(
          'When something goes wrong',
          'Problems are written into the conversation as the answer, so you can always see what happened.',
          '• Out of credits: the Buy credits dialog opens. Top up, or switch to your own key under Settings → Payment method.',
          '• Rate limit: wait the number of seconds shown, then send the message again.',
          '• Session expired or ORVA key rejected: the app renews them by itself; send the message again.',
          '• Banners above the messages warn when your balance is low or empty. In direct mode a notice explains that compression and savings need the proxy, with a button that turns it on.',
        ),
      ],
    },
    nb: {
      title: 'Chat — hovedarbeidsflaten',
      intro:
        'I chatten snakker du med modellene. Samtalene dine står til venstre, og resten av vinduet viser den åpne samtalen, besparelsene og skrivefeltet. Forespørslene går via OrvaCo-proxyen, der TRELM komprimerer dem, med mindre du betaler med egen nøkkel i direktemodus.',
      sections: [
        s(
          'Samtaler',
          'Listen til venstre deler samtalene inn i I dag, I går og Eldre. Klikk en samtale for å åpne den; Ny samtale (eller Ctrl+N) starter en tom samtale.',
          '• Høyreklikk en samtale for å gi den nytt navn, eksportere den eller slette den. Slett fjerner den med en gang, med alle meldingene.',
          '• Eksporter lagrer samtalen som en JSON-fil der du ønsker.',
          '• En samtale får automatisk navn etter den femte meldingen din, med mindre du har gitt den navn selv.',
          '• Spørsmål fra QuickChat vises med et lynikon.',
          'Nederst i listen ser du tokens brukt og penger spart på hele kontoen.',
        ),
        s(
          'Skrive og sende',
          'Skriv i feltet nederst og trykk Enter for å sende; Shift+Enter gir ny linje. Mens et svar skrives, blir sendeknappen til Stopp.',
          '• Hurtigkommandoer (knappen til venstre for feltet) setter en instruks som Kort, Punktliste, Bare kode eller Oversett til engelsk foran teksten din.',
          '• Legg ved filer med knappen Legg ved fil, ved å slippe dem i chatten eller ved å lime inn filbaner som C:\\Users\\meg\\notater.txt. Tekst- og kodefiler leses inn; andre filer sendes bare med navnet; filer over 10 MB hoppes over.',
          '• Be om at svaret lagres på en bane, for eksempel «lagre svaret i C:\\Rapporter\\», så skrives det ferdige svaret dit som en fil.',
        ),
        s(
          'Velge modell',
          'Modellvelgeren over meldingene viser favorittene dine, modellene du har brukt den siste uken og alle de andre. En modell du ikke kan bruke, er grå og viser årsaken: Krever API-nøkkel, Krever kreditter, Utfaset eller Ikke i planen.',
          '• Oppdater modellisten i velgeren henter den nyeste katalogen fra OrvaCo.',
          '• Stjernemerk eller skjul modeller under Innstillinger → Modeller for å endre rekkefølgen og innholdet i velgeren.',
        ),
        s(
          'Besparelser og detaljer om svaret',
          'Linjen øverst teller tokens og penger spart i denne samtalen, og hvor mye lenger pengene rekker med TRELM. Stripen ved siden av modellvelgeren viser energien, vannet, CO₂-utslippene og regnetiden kontoen din har spart.',
          '• Er Vis besparelse per svar slått på (Innstillinger → Utseende), har hvert svar en Detaljer-knapp med komprimering, kostnad, din andel av besparelsen og modellen som svarte.',
          '• Recall-merket viser hvilke tidligere minner TRELM brukte til svaret.',
          '• Tillitsmerket (Verifisert, Høy tillit, Middels tillit eller Lav tillit) åpner QRN-kontrollene, kildene og dataopphavet bak svaret.',
        ),
        s(
          'Komprimeringsbudsjett og kontekst',
          'Glidebryteren under skrivefeltet stiller komprimeringsbudsjettet fra 1 (Sparing: sterkest komprimering, tregere svar) til 5 (Ytelse: raskest, minimal komprimering); 3 er den balanserte standarden.',
          'Stripen Kontekststørrelse over skrivefeltet viser hvordan konteksten i samtalen vokser for hver tur. Med TRELM flater den ut i stedet for å vokse med hver melding.',
          'Dokumenter du fester i Kunnskapsbase, sendes med hver melding som felles kontekst.',
        ),
        s(
          'Når noe går galt',
          'Problemer skrives inn i samtalen som svaret, så du alltid ser hva som skjedde.',
          '• Tom for kreditter: dialogen Kjøp kreditter åpnes. Fyll på, eller bytt til egen nøkkel under Innstillinger → Betalingsmåte.',
          '• Grense for forespørsler: vent så mange sekunder som vises, og send meldingen på nytt.',
          '• Økten er utløpt eller ORVA-nøkkelen avvist: appen fornyer dem selv; send meldingen på nytt.',
          '• Varsler over meldingene forteller når saldoen er lav eller tom. I direktemodus forklarer en melding at komprimering og besparelser krever proxyen, med en knapp som slår den på.',
        ),
      ],
    },
  }),
  page({
    route: '/dashboard',
    icon: 'layout-dashboard',
    manualGroup: 'main-app',
    manualOrder: 210,
    related: ['/credit-balance', '/analytics', '/profile'],
    en: {
      title: 'Dashboard',
      intro:
        'The dashboard is your account overview: who is signed in and on which plan, your balance, this month’s savings, the charges of the last 30 days, the environmental figures and your most recent requests. The figures come from OrvaCo’s account server.',
      sections: [
        s(
          'Balance and savings',
          'The first row shows your balance, the number of API keys and the share you saved this month; Buy credits below it opens the purchase dialog.',
          '• When the balance is critically low or empty, a warning above the cards offers Buy credits now.',
          '• A note under the balance says so while it is still your free bonus, which is used before purchased credits.',
          '• Your savings shows what you saved today, this month and in total over the last year, and the tokens you used this month.',
        ),
        s(
          'Charts and comparisons',
          'Usage last 30 days shows the charge of each day in US dollars. Cost without vs. with OrvaCo compares this month’s cost with and without compression, with the share saved at the end of the green bar. Climate & environmental impact shows the energy, CO₂, water, GPU hours and datacenter floor area of your account, each in a readable unit.',
          'Spend overview sums up today and this month in tokens and money saved.',
        ),
        s(
          'Recent transactions and refreshing',
          'Recent transactions lists your ten latest requests this month with the time, model, tokens, compression and charge.',
          '• The dashboard refreshes by itself at the sync frequency you set on your profile, and when you click the refresh button next to the balance in the title bar.',
          '• “Could not load dashboard data” means the account server did not answer; the last figures stay on screen.',
          '• Without a connection the page shows the plan free-plan and zero figures until the server can be reached again.',
        ),
      ],
    },
    nb: {
      title: 'Dashboard',
      intro:
        'Dashbordet er oversikten over kontoen din: hvem som er logget inn og på hvilken plan, saldoen, besparelsene denne måneden, kostnadene de siste 30 dagene, miljøtallene og de siste forespørslene. Tallene kommer fra kontoserveren til OrvaCo.',
      sections: [
        s(
          'Saldo og besparelser',
          'Den første raden viser saldoen, antall API-nøkler og hvor mye du har spart denne måneden. Kjøp kreditter under kortene åpner kjøpsdialogen.',
          '• Er saldoen kritisk lav eller tom, vises et varsel over kortene med knappen Kjøp kreditter nå.',
          '• En merknad under saldoen sier fra så lenge den fortsatt er gratisbonus, som brukes før kjøpte kreditter.',
          '• Dine besparelser viser hva du har spart i dag, denne måneden og totalt det siste året, og hvor mange tokens du har brukt denne måneden.',
        ),
        s(
          'Grafer og sammenligninger',
          'Bruk siste 30 dager viser kostnaden for hver dag i amerikanske dollar. Kostnad uten og med OrvaCo sammenligner månedens kostnad med og uten komprimering, med andelen spart i enden av den grønne stolpen. Klima- og miljøeffekt viser energi, CO₂, vann, GPU-timer og gulvareal i datasenter for kontoen din, hver i en lettlest enhet.',
          'Forbruksoversikt oppsummerer i dag og denne måneden i tokens og penger spart.',
        ),
        s(
          'Siste transaksjoner og oppdatering',
          'Siste transaksjoner viser de ti siste forespørslene denne måneden med tid, modell, tokens, komprimering og kostnad.',
          '• Dashbordet oppdaterer seg selv med synkroniseringsfrekvensen du har valgt på profilen, og når du klikker oppdateringsknappen ved saldoen i tittellinjen.',
          '• «Kunne ikke laste dashborddata» betyr at kontoserveren ikke svarte; de siste tallene blir stående.',
          '• Uten tilkobling viser siden planen free-plan og bare nuller til serveren kan nås igjen.',
        ),
      ],
    },
  }),
  page({
    route: '/credit-balance',
    icon: 'wallet',
    manualGroup: 'economy',
    manualOrder: 300,
    related: ['/dashboard', '/profile'],
    en: {
      title: 'Balance and buying credits',
      intro:
        'This page shows your prepaid balance against your low-balance levels and what you have spent, and lets you buy credits, request a refund of unused credits and switch automatic top-up on or off.',
      sections: [
        s(
          'Your balance',
          'The current balance is coloured by its level: green when it is fine, yellow when it is low and red when it is critically low. The bar fills towards the next round figure (10, 100 or 1,000 dollars).',
          '• Refresh balance fetches the latest figure from OrvaCo; it may lag a few seconds behind the proxy.',
          '• An empty balance blocks the chat until you buy credits or switch to your own API key.',
        ),
        s(
          'Buying credits',
          'Buy credits opens a dialog with the amounts $5, $10, $25, $50 and $100 or a custom amount of your choice: at least your account’s minimum and at most $10,000 per top-up. Continue to checkout opens OrvaCo’s payment page in your browser; the new balance arrives here once you have paid.',
          '• Your free signup bonus stays when you buy credits. It is used first, then the purchased credits.',
        ),
        s(
          'Refunds',
          'Request refund appears while you have purchased credits left. It refunds the unused purchased balance, never the bonus, to the payment method you used; the money arrives within 5–10 business days.',
          '• Refunds are possible within 14 days of the purchase.',
          '• When the balance includes usage that cannot be refunded, the dialog tells you so and nothing changes.',
        ),
        s(
          'Automatic top-up and usage',
          'Automatic top-up buys a fixed amount of credits when the balance drops below the level shown. It needs one manual purchase first, so that OrvaCo has a stored payment method; a change that cannot reach OrvaCo is sent again later.',
          'Usage summary shows your total spend, the tokens used and the average cost per request. When the server cannot answer, figures from this machine are shown, marked Local data.',
        ),
      ],
      tips: [
        'The balance in the title bar is always in view: click it to come back to this page, and use the refresh button beside it after a purchase.',
        'Turn on the balance e-mails under Settings → Notifications, so that you hear about a low balance before the chat stops.',
      ],
    },
    nb: {
      title: 'Saldo og kjøp av kreditter',
      intro:
        'Denne siden viser den forhåndsbetalte saldoen mot varselnivåene dine og hva du har brukt. Her kjøper du kreditter, ber om refusjon av ubrukte kreditter og slår automatisk påfylling av eller på.',
      sections: [
        s(
          'Saldoen din',
          'Nåværende saldo er farget etter nivået: grønn når den er god, gul når den er lav og rød når den er kritisk lav. Stolpen fylles mot neste runde tall (10, 100 eller 1 000 dollar).',
          '• Oppdater saldo henter det nyeste tallet fra OrvaCo; det kan ligge noen sekunder etter proxyen.',
          '• Med tom saldo er chatten stoppet til du kjøper kreditter eller bytter til egen API-nøkkel.',
        ),
        s(
          'Kjøpe kreditter',
          'Kjøp kreditter åpner en dialog med beløpene 5, 10, 25, 50 og 100 dollar eller et valgfritt beløp: minst kontoens minstebeløp og høyst 10 000 dollar per påfylling. Gå til betaling åpner betalingssiden til OrvaCo i nettleseren, og den nye saldoen kommer hit når du har betalt.',
          '• Gratisbonusen du fikk ved registrering, beholdes når du kjøper. Den brukes først, deretter de kjøpte kredittene.',
        ),
        s(
          'Refusjon',
          'Be om refusjon vises så lenge du har kjøpte kreditter igjen. Den ubrukte kjøpte saldoen, aldri bonusen, betales tilbake til betalingsmåten du brukte, innen 5–10 virkedager.',
          '• Du kan be om refusjon innen 14 dager etter kjøpet.',
          '• Inneholder saldoen bruk som ikke kan refunderes, sier dialogen fra, og ingenting endres.',
        ),
        s(
          'Automatisk påfylling og bruk',
          'Automatisk påfylling kjøper et fast beløp i kreditter når saldoen faller under nivået som vises. Det krever ett manuelt kjøp først, slik at OrvaCo har en lagret betalingsmåte; en endring som ikke når OrvaCo, sendes på nytt senere.',
          'Bruksoversikt viser hva du har brukt totalt, tokens brukt og snittkostnaden per forespørsel. Svarer ikke serveren, vises tall fra denne maskinen, merket Lokale data.',
        ),
      ],
      tips: [
        'Saldoen i tittellinjen er alltid synlig: klikk den for å komme tilbake hit, og bruk oppdateringsknappen ved siden av etter et kjøp.',
        'Slå på saldovarsler på e-post under Innstillinger → Varsler, så får du vite om lav saldo før chatten stopper.',
      ],
    },
  }),
  page({
    route: '/profile',
    icon: 'user',
    manualGroup: 'main-app',
    manualOrder: 220,
    related: ['/credit-balance', '/dashboard'],
    en: {
      title: 'Profile and account',
      intro:
        'Your profile shows who is signed in, your balance, your agent status and when the app last synchronised with OrvaCo. From here you edit your account on OrvaCo’s site, buy credits, export your data and log out.',
      sections: [
        s(
          'User information',
          'Your name, e-mail, member ID and member date come from your OrvaCo account. Edit profile opens the account site in your browser; changes made there show here after the next refresh.',
          '• The agent status line tells whether you are an OrvaCo agent, with your agent code once you are approved.',
        ),
        s(
          'Credits',
          'The card shows your balance in your display currency, with a bar that is full at $20: green from $5, yellow from $1 and red below. Buy credits opens the purchase dialog; View usage opens the credit balance page.',
        ),
        s(
          'Sync and logging out',
          'Last synced shows when the profile was last read from OrvaCo; the refresh button at the top reads it again. Sync frequency decides how often the app refreshes your balance and account figures everywhere: Live, Hourly, Daily or Manual.',
          '• Log out asks for confirmation, removes your sign-in from this machine and returns to the sign-in page. Your conversations stay on the machine.',
        ),
        s(
          'Your data',
          'Export usage data and Export account data download what OrvaCo holds about your usage and your account (GDPR), as CSV and JSON from the account site.',
          '• Administrators also see a Diagnostics block with connection checks and Delete local data, which removes your conversations, documents, lab results and logs from this machine after you confirm. Your account, balance and keys are not touched.',
        ),
      ],
    },
    nb: {
      title: 'Profil og konto',
      intro:
        'Profilen viser hvem som er logget inn, saldoen, agentstatusen din og når appen sist synkroniserte med OrvaCo. Herfra redigerer du kontoen på nettstedet til OrvaCo, kjøper kreditter, eksporterer dataene dine og logger ut.',
      sections: [
        s(
          'Brukerinformasjon',
          'Navn, e-postadresse, medlems-ID og medlemsdato kommer fra OrvaCo-kontoen din. Rediger profilen åpner kontosiden i nettleseren; endringer du gjør der, vises her etter neste oppdatering.',
          '• Linjen Agentstatus viser om du er OrvaCo-agent, med agentkoden din når du er godkjent.',
        ),
        s(
          'Kreditter',
          'Kortet viser saldoen i valutaen du har valgt, med en stolpe som er full ved 20 dollar: grønn fra 5 dollar, gul fra 1 dollar og rød under det. Kjøp kreditter åpner kjøpsdialogen; Se bruk åpner siden for kredittsaldo.',
        ),
        s(
          'Synkronisering og utlogging',
          'Sist synkronisert viser når profilen sist ble hentet fra OrvaCo; oppdateringsknappen øverst henter den på nytt. Synkroniseringsfrekvensen bestemmer hvor ofte appen oppdaterer saldoen og kontotallene overalt: Løpende, Hver time, Daglig eller Manuelt.',
          '• Logg ut ber deg bekrefte, fjerner innloggingen fra denne maskinen og går tilbake til innloggingssiden. Samtalene blir liggende på maskinen.',
        ),
        s(
          'Dine data',
          'Eksporter bruksdata og Eksporter kontodata laster ned det OrvaCo har lagret om bruken og kontoen din (GDPR), som CSV og JSON fra kontosiden.',
          '• Administratorer ser også en Feilsøking-del med tilkoblingssjekker og Slett lokale data, som fjerner samtaler, dokumenter, labresultater og logger fra denne maskinen etter at du har bekreftet. Kontoen, saldoen og nøklene berøres ikke.',
        ),
      ],
    },
  }),
  page({
    route: '/knowledge',
    icon: 'book-open',
    manualGroup: 'knowledge',
    manualOrder: 400,
    related: ['/chat'],
    en: {
      title: 'Knowledge Base',
      intro:
        'The knowledge base holds your reference documents: text files, PDF files and web pages. Pin a document, and its text is sent with every chat message as shared context.',
      sections: [
        s(
          'Adding files',
          'Upload Document opens a file dialog for .md, .txt, .json, .csv, .log and .pdf files; you can choose several at once.',
          '• The text of a PDF is extracted. A scanned PDF has no text to extract and cannot be used.',
          '• Files over 5 MB and files that are not text are refused; a line under the address field names each file that failed.',
        ),
        s(
          'Web pages and bookmarks',
          'Type or paste an address and click Add URL, or press Enter. The page’s text is stored without its markup, up to 50,000 characters.',
          '• Bookmarks lists your Chrome and Edge bookmarks. Search them, pick one to fill in its address, then click Add URL.',
          '• Only public pages that return text or HTML can be added; addresses on your own network are refused.',
        ),
        s(
          'Pinning and the token budget',
          'The pin button makes a document active context: pinned documents are sent with every message in every conversation. The line at the top shows the estimated tokens of the pinned documents and of all documents.',
          '• Pinned context is limited to 200,000 characters. When not everything fits, the newest documents are kept first and the rest are cut or left out.',
          '• Unpin a document when you no longer need it: every pinned token is sent, and paid for, with each message.',
        ),
        s(
          'Reading and removing',
          'Each row shows the estimated tokens, the number of characters and the date the document was added. Click a name to preview the stored text exactly as the AI sees it; the name of a web page opens the page in your browser. The delete button removes a document at once.',
        ),
      ],
      tips: ['Pin only what the current work needs: a short, focused document helps the model more than a long one, and costs less.'],
    },
    nb: {
      title: 'Kunnskapsbase',
      intro:
        'Kunnskapsbasen inneholder referansedokumentene dine: tekstfiler, PDF-filer og nettsider. Fester du et dokument, sendes teksten med hver melding i chatten som felles kontekst.',
      sections: [
        s(
          'Legge til filer',
          'Last opp dokument åpner en fildialog for .md-, .txt-, .json-, .csv-, .log- og .pdf-filer; du kan velge flere samtidig.',
          '• Teksten i en PDF hentes ut. En skannet PDF har ingen tekst å hente og kan ikke brukes.',
          '• Filer over 5 MB og filer som ikke er tekst, avvises. En linje under adressefeltet nevner hver fil som feilet.',
        ),
        s(
          'Nettsider og bokmerker',
          'Skriv eller lim inn en adresse og klikk Legg til URL, eller trykk Enter. Teksten på siden lagres uten oppmerking, opptil 50 000 tegn.',
          '• Bokmerker viser bokmerkene dine fra Chrome og Edge. Søk i dem, velg ett for å fylle inn adressen, og klikk Legg til URL.',
          '• Bare offentlige sider som gir tekst eller HTML, kan legges til; adresser på ditt eget nettverk avvises.',
        ),
        s(
          'Festing og tokenbudsjett',
          'Festeknappen gjør et dokument til aktiv kontekst: festede dokumenter sendes med hver melding i alle samtaler. Linjen øverst viser anslått antall tokens i de festede dokumentene og i alle dokumentene.',
          '• Festet kontekst er begrenset til 200 000 tegn. Får ikke alt plass, beholdes de nyeste dokumentene først, og resten kortes ned eller utelates.',
          '• Løsne et dokument når du ikke trenger det lenger: alle festede tokens sendes med hver melding, og du betaler for dem.',
        ),
        s(
          'Lese og fjerne',
          'Hver rad viser anslått antall tokens, antall tegn og datoen dokumentet ble lagt til. Klikk et navn for å forhåndsvise den lagrede teksten slik AI-en ser den; navnet på en nettside åpner siden i nettleseren. Sletteknappen fjerner et dokument med en gang.',
        ),
      ],
      tips: ['Fest bare det arbeidet krever akkurat nå: et kort og presist dokument hjelper modellen mer enn et langt, og koster mindre.'],
    },
  }),
  page({
    route: '/analytics',
    icon: 'bar-chart-3',
    manualGroup: 'main-app',
    manualOrder: 230,
    related: ['/dashboard', '/reports/total'],
    en: {
      title: 'Token Analytics',
      intro:
        'Token Analytics shows what you spent and saved over a chosen period, how the context of your conversation scales with TRELM, how compression develops over time and which conversations are the most active.',
      sections: [
        s(
          'Periods and totals',
          'Choose Last 7 days, Last 30 days or All time. The cards show the total spent, your savings (60 %), OrvaCo’s share (40 %), the tokens saved, the gross savings and the average recall per turn. The figures come from OrvaCo’s usage history; when it cannot be loaded, a notice says so and estimates from the messages on this machine are shown.',
          '• A billing data integrity notice means the server’s figures do not add up; let support know.',
        ),
        s(
          'The charts',
          'O(1) Scaling Proof compares the context size of your conversation with what it would be without TRELM: the projected line keeps climbing while yours levels off, and the plateau is marked. Compression Ratio Over Time and Top 5 Most Active Conversations need at least two data points.',
          '• Before your first message the chart offers to send a welcome message for you, or tells you what to set up first.',
        ),
      ],
      tips: ['The scaling chart follows the conversation open in the chat; open a long conversation there to see the plateau.'],
    },
    nb: {
      title: 'Token Analytics',
      intro:
        'Tokenanalysen viser hva du har brukt og spart i en valgt periode, hvordan konteksten i samtalen skalerer med TRELM, hvordan komprimeringen utvikler seg over tid og hvilke samtaler som er mest aktive.',
      sections: [
        s(
          'Perioder og totaler',
          'Velg Siste 7 dager, Siste 30 dager eller Hele perioden. Kortene viser hva du har brukt totalt, din besparelse (60 %), OrvaCos andel (40 %), tokens spart, brutto besparelse og snitt recall per tur. Tallene kommer fra brukshistorikken hos OrvaCo. Kan den ikke hentes, sier en melding fra, og du ser anslag basert på meldingene på denne maskinen.',
          '• En merknad om datakvalitet i fakturagrunnlaget betyr at tallene fra serveren ikke stemmer med hverandre; gi beskjed til kundestøtte.',
        ),
        s(
          'Grafene',
          'Bevis på O(1)-skalering sammenligner kontekststørrelsen i samtalen din med hva den ville vært uten TRELM: den beregnede linjen fortsetter å stige, mens din flater ut, og platået blir markert. Komprimeringsgrad over tid og De 5 mest aktive samtalene trenger minst to datapunkter.',
          '• Før den første meldingen tilbyr grafen å sende en velkomstmelding for deg, eller forteller hva du må sette opp først.',
        ),
      ],
      tips: ['Skaleringsgrafen følger samtalen som er åpen i chatten; åpne en lang samtale der for å se platået.'],
    },
  }),
  page({
    route: '/lab',
    icon: 'flask-conical',
    manualGroup: 'main-app',
    manualOrder: 240,
    related: ['/settings'],
    en: {
      title: 'Orva Lab',
      intro:
        'Orva Lab is a sandbox for checking the OrvaCo proxy against live traffic. Every test is built into the app: read what it measures, what it needs and what it may cost before you run it.',
      sections: [
        s(
          'Choosing a test',
          'Choose a test from the list at the top. The card below describes the test, what it measures and what it needs.',
          '• Tests that call live models show an estimated cost, the worst case before compression; the real charge shows after the run.',
          '• Run with model picks the model the test is billed for; Automatic takes the cheapest model you can use.',
        ),
        s(
          'Running and reading the result',
          'Run Test starts the test, and the output panel shows its log as it runs; Cancel stops it at its next step. When it has finished you see Passed or Failed with the duration, the verdict, a chart of the live data and the metrics.',
          '• A run goes on while you visit other pages; its log is still there when you come back.',
          '• Recent runs lists the last five runs of the chosen test.',
        ),
        s(
          'Source and export',
          'View source shows the exact code of the test, its shared helpers and its type definitions. They are compiled into the app, so the same code runs every time. Export run as JSON saves the finished run, with its verdict, metrics, chart points and output, as a file.',
        ),
      ],
    },
    nb: {
      title: 'Orva Lab',
      intro:
        'Orva Lab er en sandkasse for å etterprøve OrvaCo-proxyen mot ekte trafikk. Alle testene er bygd inn i appen: les hva en test måler, hva den krever og hva den kan koste, før du kjører den.',
      sections: [
        s(
          'Velge test',
          'Velg en test i listen øverst. Kortet under beskriver testen, hva den måler og hva den krever.',
          '• Tester som kaller ekte modeller, viser en anslått kostnad, verste fall før komprimering; den faktiske kostnaden vises etter kjøringen.',
          '• Kjør med modell bestemmer hvilken modell testen faktureres for; Automatisk tar den billigste modellen du kan bruke.',
        ),
        s(
          'Kjøre og lese resultatet',
          'Kjør test starter testen, og utdatapanelet viser loggen mens den går; Avbryt stopper den ved neste trinn. Når testen er ferdig, ser du Bestått eller Ikke bestått med varigheten, konklusjonen, en graf over sanntidsdataene og måltallene.',
          '• En kjøring fortsetter mens du er på andre sider; loggen ligger der når du kommer tilbake.',
          '• Siste kjøringer viser de fem siste kjøringene av testen du har valgt.',
        ),
        s(
          'Kildekode og eksport',
          'Vis kildekode viser nøyaktig koden til testen, de felles hjelpefunksjonene og typedefinisjonene. De er kompilert inn i appen, så den samme koden kjøres hver gang. Eksporter kjøringen som JSON lagrer den ferdige kjøringen, med konklusjon, måltall, grafpunkter og utdata, som en fil.',
        ),
      ],
    },
  }),
  page({
    route: '/settings',
    icon: 'settings',
    manualGroup: 'settings',
    manualOrder: 500,
    related: ['/settings/providers', '/my-api-keys', '/profile'],
    en: {
      title: 'Settings',
      intro:
        'Settings is one page with six tabs, reached from the Settings menu and the sidebar: Payment method, Appearance, Models, My profile, the agent programme and Notifications.',
      sections: [
        s(
          'Payment method',
          'Choose between Credits, prepaid through the OrvaCo proxy, and Own API key, your own provider keys. A switch takes effect with your next message; afterwards a card tells you what to do next, such as buying credits or adding a key.',
          '• With own keys, Routing decides whether requests go via the OrvaCo proxy (compression, QRN trust scoring and savings figures) or directly to the provider (no compression, billed in full).',
          '• The tab also shows your enterprise discount, the savings split, your bonuses, a worked example of how savings are calculated and automatic top-up.',
        ),
        s(
          'Appearance',
          'Choose the dark or light theme, English or Norsk, and the currency: Automatic shows kroner when the interface is in Norwegian and dollars otherwise; amounts are always charged in US dollars. Show savings per answer adds the Details toggle under every answer in the chat. Changes apply at once; the theme, language and currency also follow your account to your other devices.',
        ),
        s(
          'Models',
          'Star the models you use most and hide the ones you never need; the model picker in the chat follows these choices. Search by name, provider or ID, filter by category, and switch on Hide already-hidden models to tidy the list. Your choices are saved to your account.',
        ),
        s(
          'My profile',
          'The profile tab shows your profile page: your account details, balance, sync frequency, data export and Log out.',
        ),
        s(
          'Agent programme',
          'Agents recommend Orva Vendrel to other companies and earn a share of what they buy. The tab shows where you stand: not an agent yet (apply), application pending, approved (with your agent code and a link to the agent dashboard) or declined (apply again). Applications are handled on OrvaCo’s site.',
        ),
        s(
          'Notifications',
          'Choose which balance alerts OrvaCo sends to your e-mail: low balance, critically low balance, empty balance and half of the bonus used. Switch the rows you want and click Save; nothing changes until you save. Each alert is sent at most once per level until your balance rises again.',
        ),
      ],
    },
    nb: {
      title: 'Innstillinger',
      intro:
        'Innstillinger er én side med seks faner, som du når fra menyen Innstillinger og fra sidepanelet: Betalingsmåte, Utseende, Modeller, Min profil, agentprogrammet og Varsler.',
      sections: [
        s(
          'Betalingsmåte',
          'Velg mellom Kreditter, forhåndsbetalt via OrvaCo-proxyen, og Egen API-nøkkel, dine egne leverandørnøkler. Et bytte gjelder fra neste melding, og etterpå forteller et kort hva du bør gjøre videre, for eksempel kjøpe kreditter eller legge inn en nøkkel.',
          '• Med egne nøkler bestemmer Ruting om forespørslene går via OrvaCo-proxyen (komprimering, QRN-tillitsvurdering og sparetall) eller direkte til leverandøren (uten komprimering, full pris).',
          '• Fanen viser også bedriftsrabatten din, fordelingen av besparelsen, bonusene dine, et regneeksempel på hvordan besparelsen beregnes, og automatisk påfylling.',
        ),
        s(
          'Utseende',
          'Velg mørkt eller lyst tema, English eller Norsk, og valuta: Automatisk viser kroner når grensesnittet er på norsk, ellers dollar; beløp belastes alltid i amerikanske dollar. Vis besparelse per svar legger til Detaljer-knappen under hvert svar i chatten. Endringene gjelder med en gang, og tema, språk og valuta følger også kontoen til de andre enhetene dine.',
        ),
        s(
          'Modeller',
          'Stjernemerk modellene du bruker mest, og skjul dem du aldri trenger; modellvelgeren i chatten følger disse valgene. Søk etter navn, leverandør eller ID, filtrer på kategori, og slå på Skjul modeller som allerede er skjult for å rydde i listen. Valgene lagres på kontoen din.',
        ),
        s(
          'Min profil',
          'Profilfanen viser profilsiden din: kontoopplysninger, saldo, synkroniseringsfrekvens, dataeksport og Logg ut.',
        ),
        s(
          'Agentprogrammet',
          'Agenter anbefaler Orva Vendrel til andre bedrifter og får en andel av det de kjøper. Fanen viser hvor du står: ikke agent ennå (søk), søknaden behandles, godkjent (med agentkoden din og en lenke til agentdashbordet) eller avslått (søk igjen). Søknadene behandles på nettstedet til OrvaCo.',
        ),
        s(
          'Varsler',
          'Velg hvilke saldovarsler OrvaCo sender til e-posten din: lav saldo, kritisk lav saldo, tom saldo og halvparten av bonusen brukt. Slå på radene du vil ha, og klikk Lagre; ingenting endres før du lagrer. Hvert varsel sendes høyst én gang per nivå til saldoen stiger igjen.',
        ),
      ],
    },
  }),
  page({
    route: '/settings/providers',
    icon: 'plug',
    manualGroup: 'settings',
    manualOrder: 510,
    related: ['/settings', '/my-api-keys'],
    en: {
      title: 'Providers',
      intro:
        'Providers lists the model providers your account can reach and how many of their models you can use. When you pay with your own keys, it also shows your key and its status for each provider.',
      sections: [
        s(
          'The list',
          'Each row shows the provider, its type (Direct, Proxy or Aggregator) and the number of its models available to you. Click a row to see the provider’s models and prices. The search field filters by name, and the refresh button reloads the list from OrvaCo.',
        ),
        s(
          'Credits or own keys',
          'With credits, every provider in your plan is listed and you need no keys of your own. With own API keys, only the providers with an active key are listed, with Your key and Status: OK, Invalid, Rate-limited, Network error, Not tested or Inactive.',
          '• With no active key at all, the page offers Add your first key, which opens My API Keys.',
        ),
        s(
          'When the list does not load',
          '“Could not load providers — check your connection.” means the account server did not answer. Check your network, then click refresh.',
        ),
      ],
    },
    nb: {
      title: 'Leverandører',
      intro:
        'Leverandører viser modelleverandørene kontoen din når, og hvor mange av modellene deres du kan bruke. Betaler du med egne nøkler, ser du også nøkkelen din og statusen for hver leverandør.',
      sections: [
        s(
          'Listen',
          'Hver rad viser leverandøren, typen (Direkte, Proxy eller Aggregator) og hvor mange av modellene til leverandøren du har tilgang til. Klikk en rad for å se modellene og prisene til leverandøren. Søkefeltet filtrerer på navn, og oppdateringsknappen henter listen på nytt fra OrvaCo.',
        ),
        s(
          'Kreditter eller egne nøkler',
          'Med kreditter vises alle leverandørene i planen din, og du trenger ingen egne nøkler. Med egne API-nøkler vises bare leverandørene du har en aktiv nøkkel for, med Din nøkkel og Status: OK, Ugyldig, Begrenset, Nettverksfeil, Ikke testet eller Inaktiv.',
          '• Har du ingen aktiv nøkkel i det hele tatt, tilbyr siden Legg inn din første nøkkel, som åpner Mine API-nøkler.',
        ),
        s(
          'Når listen ikke lastes',
          '«Kunne ikke laste leverandørene – sjekk tilkoblingen.» betyr at kontoserveren ikke svarte. Sjekk nettverket og klikk oppdateringsknappen.',
        ),
      ],
    },
  }),
  page({
    route: '/settings/providers/:slug',
    icon: 'plug-zap',
    manualGroup: 'settings',
    manualOrder: 520,
    related: ['/settings/providers', '/my-api-keys'],
    en: {
      title: 'Provider detail page',
      intro:
        'The provider page shows one provider: its type, the models it offers you with their prices and, when you pay with your own keys, the state of your key for it.',
      sections: [
        s(
          'Models and prices',
          'The table lists each model with its ID, tier and input and output price in US dollars per 1,000 tokens. “Filtered by” names the plan or customer type that limits the list. When no models are listed, none of this provider’s models is available on your account.',
        ),
        s(
          'Your key',
          'With own API keys you see the start of your key, its status, when it was last tested and when it was created, and the balance at the provider when the provider reports one. Add, test, deactivate or delete the key on My API Keys.',
        ),
        s(
          'With credits',
          'When you pay with Orva Credits, OrvaCo handles the provider keys for you, so the page shows the models only.',
        ),
      ],
    },
    nb: {
      title: 'Leverandørside',
      intro:
        'Leverandørsiden viser én leverandør: typen, modellene den tilbyr deg med prisene, og, når du betaler med egne nøkler, tilstanden til nøkkelen din for leverandøren.',
      sections: [
        s(
          'Modeller og priser',
          'Tabellen viser hver modell med ID, nivå og pris for inndata og utdata i amerikanske dollar per 1 000 tokens. «Filtrert etter» nevner planen eller kundetypen som begrenser listen. Står det ingen modeller, er ingen av modellene til denne leverandøren tilgjengelige på kontoen din.',
        ),
        s(
          'Nøkkelen din',
          'Med egne API-nøkler ser du starten av nøkkelen, statusen, når den sist ble testet og når den ble opprettet, og saldoen hos leverandøren når leverandøren oppgir den. Nøkkelen legger du inn, tester, deaktiverer eller sletter på Mine API-nøkler.',
        ),
        s(
          'Med kreditter',
          'Betaler du med Orva-kreditter, tar OrvaCo seg av leverandørnøklene for deg, og siden viser bare modellene.',
        ),
      ],
    },
  }),
  page({
    route: '/my-api-keys',
    icon: 'key',
    manualGroup: 'settings',
    manualOrder: 530,
    related: ['/settings/providers'],
    en: {
      title: 'My API Keys',
      intro:
        'My API Keys holds your own provider keys (BYOK). They are kept in OrvaCo’s key registry and in this machine’s credential store, and are used when you pay with your own keys.',
      sections: [
        s(
          'Adding a key',
          'Paste the key into the field. The provider is recognised from the start of the key; “Unknown prefix” usually means the key was not copied whole. Click Save key to store it. A new key for a provider that already has one replaces the old key and makes it active.',
          '• Show key and Copy to clipboard let you check what you pasted before you save.',
        ),
        s(
          'Testing and switching keys',
          'Test asks the provider whether the key works and shows the answer under the row. Deactivate keeps a key on file without using it; Activate turns it back on. The status shows Works, Invalid, Not tested or Inactive.',
        ),
        s(
          'Deleting a key',
          'Delete asks for confirmation, then removes the key from OrvaCo’s registry and from this machine. It cannot be undone, but you can always paste the key again.',
        ),
      ],
      tips: ['After saving, only the start of a key is shown, so keep your own copy of every key in a safe place.'],
    },
    nb: {
      title: 'Mine API-nøkler',
      intro:
        'Mine API-nøkler inneholder dine egne leverandørnøkler (BYOK). De ligger i nøkkelregisteret til OrvaCo og i passordlageret på denne maskinen, og brukes når du betaler med egne nøkler.',
      sections: [
        s(
          'Legge inn en nøkkel',
          'Lim inn nøkkelen i feltet. Leverandøren gjenkjennes ut fra starten av nøkkelen; «Ukjent prefiks» betyr som regel at nøkkelen ikke ble kopiert i sin helhet. Klikk Lagre nøkkelen for å lagre den. En ny nøkkel for en leverandør som allerede har en, erstatter den gamle og blir aktiv.',
          '• Med Vis nøkkelen og Kopier til utklippstavlen kan du sjekke det du limte inn, før du lagrer.',
        ),
        s(
          'Teste og bytte nøkler',
          'Test spør leverandøren om nøkkelen virker, og viser svaret under raden. Deaktiver beholder nøkkelen uten å bruke den; Aktiver slår den på igjen. Statusen viser Virker, Ugyldig, Ikke testet eller Inaktiv.',
        ),
        s(
          'Slette en nøkkel',
          'Slett ber deg bekrefte og fjerner så nøkkelen fra nøkkelregisteret til OrvaCo og fra denne maskinen. Det kan ikke angres, men du kan alltid lime inn nøkkelen på nytt.',
        ),
      ],
      tips: ['Etter lagring vises bare starten av nøkkelen, så ta vare på din egen kopi av hver nøkkel på et trygt sted.'],
    },
  }),
  page({
    route: '/green-ai',
    icon: 'leaf',
    manualGroup: 'main-app',
    manualOrder: 250,
    related: ['/analytics', '/reports/klima'],
    en: {
      title: 'Green AI',
      intro:
        'Green AI turns saved tokens into energy, water, CO₂ and trees: what your own conversations have saved so far, and what a year of traffic at company scale would save.',
      sections: [
        s(
          'My savings and company scale',
          'My savings shows what your compressed conversations have avoided: energy, water, CO₂ and the CO₂ uptake of trees in a year. Company scale projects a year from two sliders, requests per day and tokens per request, at TRELM’s average compression.',
          '• Company scale adds everyday equivalents such as car kilometres, flights and showers, the energy per year with and without TRELM, and the servers that never had to be built.',
          '• Until you have saved tokens, the page shows company scale only.',
        ),
        s(
          'How the figures are made',
          'The conversion factors come from OrvaCo’s live formulas, with research-based fallback values. Show details under Methodology lists every factor and the published sources behind it. The figures are estimates of what was not consumed, not readings from a data centre.',
        ),
      ],
    },
    nb: {
      title: 'Green AI',
      intro:
        'Grønn AI gjør sparte tokens om til energi, vann, CO₂ og trær: hva dine egne samtaler har spart så langt, og hva et år med trafikk i bedriftsskala ville spart.',
      sections: [
        s(
          'Mine besparelser og bedriftsskala',
          'Mine besparelser viser hva de komprimerte samtalene dine har unngått: energi, vann, CO₂ og hvor mye CO₂ trær tar opp i løpet av et år. Bedriftsskala regner ut et år fra to glidebrytere, forespørsler per dag og tokens per forespørsel, med den gjennomsnittlige komprimeringen til TRELM.',
          '• Bedriftsskala viser også hverdagslige sammenligninger som bilkilometer, flyreiser og dusjer, energi per år med og uten TRELM, og serverne som aldri måtte bygges.',
          '• Før du har spart tokens, viser siden bare bedriftsskala.',
        ),
        s(
          'Slik lages tallene',
          'Omregningsfaktorene kommer fra oppdaterte formler hos OrvaCo, med forskningsbaserte reserveverdier. Vis detaljer under Metode viser hver faktor og de publiserte kildene bak den. Tallene er anslag over det som ikke ble brukt, ikke målinger fra et datasenter.',
        ),
      ],
    },
  }),
  page({
    route: '/reports',
    icon: 'file-bar-chart',
    manualGroup: 'reports',
    manualOrder: 600,
    related: ['/analytics', '/dashboard'],
    en: {
      title: 'Reports',
      intro:
        'Reports gathers five reports on your use of Orva Vendrel. Each can be read on screen and saved as a file.',
      sections: [
        s(
          'The reports',
          '• Climate Report: energy, CO₂ and water for sustainability reporting (CSRD / ESRS E1).',
          '• Usage Report: requests, tokens, spend and savings for a period.',
          '• Model Distribution: requests, tokens and cost per model.',
          '• TRELM Savings: compression, recall and return on investment.',
          '• Compliance Export (XBRL): the climate figures as XBRL or CSV for CSRD reporting tools.',
        ),
        s(
          'Saving reports',
          'Generate PDF on a report asks where to save an A4 PDF with your name, the period and today’s date; the saved path is shown afterwards. Every export is recorded in the audit log.',
          '• The climate and usage reports use OrvaCo’s figures; the model and TRELM reports use the answers stored on this machine.',
        ),
      ],
    },
    nb: {
      title: 'Rapporter',
      intro:
        'Rapporter samler fem rapporter om hvordan du bruker Orva Vendrel. Hver av dem kan leses på skjermen og lagres som en fil.',
      sections: [
        s(
          'Rapportene',
          '• Klimarapport: energi, CO₂ og vann for bærekraftsrapportering (CSRD / ESRS E1).',
          '• Bruksrapport: forespørsler, tokens, forbruk og besparelser for en periode.',
          '• Modellfordeling: forespørsler, tokens og kostnad per modell.',
          '• TRELM-besparelser: komprimering, recall og avkastning.',
          '• Samsvarseksport (XBRL): klimatallene som XBRL eller CSV for CSRD-rapporteringsverktøy.',
        ),
        s(
          'Lagre rapporter',
          'Lag PDF i en rapport spør hvor du vil lagre en A4-PDF med navnet ditt, perioden og dagens dato; etterpå vises banen den ble lagret i. Hver eksport føres i revisjonsloggen.',
          '• Klimarapporten og bruksrapporten bruker tallene til OrvaCo; modellrapporten og TRELM-rapporten bruker svarene som er lagret på denne maskinen.',
        ),
      ],
    },
  }),
  page({
    route: '/reports/klima',
    icon: 'leaf',
    manualGroup: 'reports',
    manualOrder: 610,
    related: ['/green-ai', '/reports'],
    en: {
      title: 'Climate report',
      intro:
        'The climate report sums up the tokens and requests of a period and the energy, CO₂, water, GPU time and datacenter floor area behind your use, ready for sustainability reporting (CSRD / ESRS E1).',
      sections: [
        s(
          'Reading and saving the report',
          'Choose This month, Last 12 months or All time (max 365 days); the summary shows the tokens and requests of that period. The environmental breakdown shows each figure in a readable unit, and the methodology explains the factors behind them.',
          '• The environmental figures are your account’s footprint over the last year, whichever period you choose.',
          '• Generate PDF saves the report as a file named klimarapport- followed by the date.',
        ),
      ],
    },
    nb: {
      title: 'Klimarapport',
      intro:
        'Klimarapporten oppsummerer tokens og forespørsler i en periode og energien, CO₂-utslippene, vannet, GPU-tiden og gulvarealet i datasenter bak bruken din, klar for bærekraftsrapportering (CSRD / ESRS E1).',
      sections: [
        s(
          'Lese og lagre rapporten',
          'Velg Denne måneden, Siste 12 måneder eller Hele perioden (maks 365 dager); sammendraget viser tokens og forespørsler i perioden. Miljøregnskapet viser hvert tall i en lettlest enhet, og Metode forklarer faktorene bak dem.',
          '• Miljøtallene er fotavtrykket til kontoen din det siste året, uansett hvilken periode du velger.',
          '• Lag PDF lagrer rapporten som en fil med navnet klimarapport- og datoen.',
        ),
      ],
    },
  }),
  page({
    route: '/reports/total',
    icon: 'file-text',
    manualGroup: 'reports',
    manualOrder: 620,
    related: ['/analytics', '/reports'],
    en: {
      title: 'Total report',
      intro:
        'The usage report shows your requests, tokens, spend and savings for a chosen period, with a day-by-day breakdown of the last 30 days.',
      sections: [
        s(
          'Summary',
          'Choose This month, Last 12 months or All time (max 365 days). The cards show the total requests and tokens, the savings rate, the total spent and saved, and the average cost per request.',
        ),
        s(
          'Daily breakdown and PDF',
          'The daily breakdown lists what you spent on each of the last 30 days, whichever period you chose. Generate PDF saves the summary and the breakdown as a file named totalrapport- followed by the date.',
        ),
      ],
    },
    nb: {
      title: 'Totalrapport',
      intro:
        'Bruksrapporten viser forespørsler, tokens, forbruk og besparelser for en valgt periode, med en oversikt dag for dag over de siste 30 dagene.',
      sections: [
        s(
          'Sammendrag',
          'Velg Denne måneden, Siste 12 måneder eller Hele perioden (maks 365 dager). Kortene viser forespørsler og tokens totalt, spareandelen, hva du har brukt og spart totalt, og snittkostnaden per forespørsel.',
        ),
        s(
          'Per dag og PDF',
          'Oversikten per dag viser hva du brukte hver av de siste 30 dagene, uansett hvilken periode du valgte. Lag PDF lagrer sammendraget og oversikten som en fil med navnet totalrapport- og datoen.',
        ),
      ],
    },
  }),
  page({
    route: '/reports/models',
    icon: 'cpu',
    manualGroup: 'reports',
    manualOrder: 630,
    related: ['/analytics', '/reports'],
    en: {
      title: 'Models report',
      intro:
        'Model Distribution shows how your requests are spread across models and providers, with spend and savings per model, taken from the answers stored on this machine.',
      sections: [
        s(
          'The table',
          'One row per model, the most used first: its provider, the number of answers, the prompt tokens after compression, what you spent and saved, and its share of all requests. A model appears once it has answered you.',
        ),
        s(
          'Saving as PDF',
          'Generate PDF saves the table as a file named modellfordeling- followed by the date. The button stays disabled while the table is empty.',
        ),
      ],
    },
    nb: {
      title: 'Modellrapport',
      intro:
        'Modellfordeling viser hvordan forespørslene dine fordeler seg på modeller og leverandører, med forbruk og besparelse per modell, hentet fra svarene som er lagret på denne maskinen.',
      sections: [
        s(
          'Tabellen',
          'Én rad per modell, den mest brukte først: leverandøren, antall svar, prompt-tokens etter komprimering, hva du har brukt og spart, og andelen av alle forespørsler. En modell kommer med når den har svart deg.',
        ),
        s(
          'Lagre som PDF',
          'Lag PDF lagrer tabellen som en fil med navnet modellfordeling- og datoen. Knappen er deaktivert så lenge tabellen er tom.',
        ),
      ],
    },
  }),
  page({
    route: '/reports/trelm',
    icon: 'gauge',
    manualGroup: 'reports',
    manualOrder: 640,
    related: ['/analytics', '/lab'],
    en: {
      title: 'TRELM report',
      intro:
        'TRELM Savings sums up what the compression proxy did for the conversations stored on this machine: compression, recalled memories and the return on investment.',
      sections: [
        s(
          'The figures',
          '• Compression: the average and best compression, and the tokens saved in total, for you (60 %) and for OrvaCo (40 %).',
          '• Recall: the memories recalled, the average per answer that used recall, and the most frequent keywords.',
          '• Return on investment: the estimated cost without TRELM, the cost with the OrvaCo proxy and the net saving.',
        ),
        s(
          'Empty report and PDF',
          'Until an answer through the OrvaCo proxy has saved tokens, the report says so and cannot be saved. Generate PDF saves it as a file named trelm-besparelser- followed by the date. To check the figures against live traffic yourself, run the tests in Orva Lab.',
        ),
      ],
    },
    nb: {
      title: 'TRELM-rapport',
      intro:
        'TRELM-besparelser oppsummerer hva komprimeringsproxyen har gjort for samtalene som er lagret på denne maskinen: komprimering, hentede minner og avkastning.',
      sections: [
        s(
          'Tallene',
          '• Komprimering: snittkomprimering og beste komprimering, og tokens spart totalt, for deg (60 %) og for OrvaCo (40 %).',
          '• Recall: hentede minner, snittet per svar som brukte recall, og de mest brukte nøkkelordene.',
          '• Avkastning: anslått kostnad uten TRELM, kostnaden med OrvaCo-proxyen og netto spart.',
        ),
        s(
          'Tom rapport og PDF',
          'Før et svar via OrvaCo-proxyen har spart tokens, sier rapporten fra om det og kan ikke lagres. Lag PDF lagrer den som en fil med navnet trelm-besparelser- og datoen. Vil du etterprøve tallene mot ekte trafikk selv, kjører du testene i Orva Lab.',
        ),
      ],
    },
  }),
  page({
    route: '/reports/compliance',
    icon: 'shield-check',
    manualGroup: 'reports',
    manualOrder: 650,
    related: ['/logs/audit', '/reports'],
    en: {
      title: 'Compliance report',
      intro:
        'The compliance export writes your climate figures as ESRS E1 data for CSRD reporting tools: an XBRL file, or a CSV file with the same seven facts.',
      sections: [
        s(
          'Period and preview',
          'Choose the reporting period: This month, Last 12 months or All time (max 365 days). The preview lists the seven facts, energy, CO₂, water, GPU hours, datacenter floor area, tokens and requests, with their units and the period. Tokens and requests follow the period; the five environmental facts always cover the last year.',
        ),
        s(
          'Exporting',
          'Generate XBRL XML or Generate CSV asks where to save the file, named compliance-esrs-e1- followed by the date. The organisation in the file is your company’s name at OrvaCo, else your name or e-mail. Each export is recorded in the audit log.',
        ),
      ],
    },
    nb: {
      title: 'Samsvarsrapport',
      intro:
        'Samsvarseksporten skriver klimatallene dine som ESRS E1-data for CSRD-rapporteringsverktøy: en XBRL-fil, eller en CSV-fil med de samme sju opplysningene.',
      sections: [
        s(
          'Periode og forhåndsvisning',
          'Velg rapporteringsperioden: Denne måneden, Siste 12 måneder eller Hele perioden (maks 365 dager). Forhåndsvisningen viser de sju opplysningene, energi, CO₂, vann, GPU-timer, gulvareal i datasenter, tokens og forespørsler, med enheter og periode. Tokens og forespørsler følger perioden; de fem miljøopplysningene gjelder alltid det siste året.',
        ),
        s(
          'Eksportere',
          'Lag XBRL XML eller Lag CSV spør hvor filen skal lagres, med navnet compliance-esrs-e1- og datoen. Organisasjonen i filen er firmanavnet ditt hos OrvaCo, ellers navnet eller e-postadressen din. Hver eksport føres i revisjonsloggen.',
        ),
      ],
    },
  }),
  page({
    route: '/logs',
    icon: 'list-tree',
    manualGroup: 'logs',
    manualOrder: 700,
    related: ['/logs/requests', '/logs/audit', '/logs/recall'],
    en: {
      title: 'Logs',
      intro:
        'Logs leads to three tables kept on this machine: the request log, the audit log and the recall details. Each can be exported as a CSV file.',
      sections: [
        s(
          'The three logs',
          '• Request log: your latest 500 answers with the model, tokens, recall and cost.',
          '• Audit log: sign-ins, exports and settings changes made from this device (GDPR and the EU AI Act, article 12).',
          '• Recall details: the answers that reused earlier context, with the keywords that matched.',
          'A log is read when you open it; open it again to see rows added since.',
        ),
      ],
    },
    nb: {
      title: 'Logger',
      intro:
        'Logger fører til tre tabeller som ligger på denne maskinen: forespørselsloggen, revisjonsloggen og recall-detaljene. Hver av dem kan eksporteres som en CSV-fil.',
      sections: [
        s(
          'De tre loggene',
          '• Forespørselslogg: de siste 500 svarene dine med modell, tokens, recall og kostnad.',
          '• Revisjonslogg: innlogginger, eksporter og endrede innstillinger fra denne enheten (GDPR og EUs KI-forordning, artikkel 12).',
          '• Recall-detaljer: svarene som gjenbrukte tidligere kontekst, med nøkkelordene som ga treff.',
          'En logg leses når du åpner den; åpne den på nytt for å se rader som er kommet til siden.',
        ),
      ],
    },
  }),
  page({
    route: '/logs/requests',
    icon: 'list',
    manualGroup: 'logs',
    manualOrder: 710,
    related: ['/logs', '/analytics'],
    en: {
      title: 'Request log',
      intro:
        'The request log lists your latest 500 answers, newest first, with the time, the model, the tokens, the recalled memories and the cost.',
      sections: [
        s(
          'Reading the columns',
          'Tokens (in / out) shows the prompt tokens after compression, then the tokens that compression saved. Recall shows how many memories TRELM used for the answer; — means none. Cost is what the answer was charged, in your display currency.',
        ),
        s(
          'Exporting',
          'Export CSV saves the rows as a file named forespørsels-logg- followed by the date, with the cost in US dollars to six decimals. The export is recorded in the audit log; the button is disabled while the log is empty.',
        ),
      ],
    },
    nb: {
      title: 'Forespørselslogg',
      intro:
        'Forespørselsloggen viser de siste 500 svarene dine, de nyeste først, med tidspunkt, modell, tokens, hentede minner og kostnad.',
      sections: [
        s(
          'Slik leser du kolonnene',
          'Tokens (inn / ut) viser prompt-tokens etter komprimering og deretter tokenene som komprimeringen sparte. Recall viser hvor mange minner TRELM brukte til svaret; — betyr ingen. Kostnad er det svaret ble belastet, i valutaen du har valgt.',
        ),
        s(
          'Eksportere',
          'Eksporter CSV lagrer radene som en fil med navnet forespørsels-logg- og datoen, med kostnaden i amerikanske dollar og seks desimaler. Eksporten føres i revisjonsloggen; knappen er deaktivert så lenge loggen er tom.',
        ),
      ],
    },
  }),
  page({
    route: '/logs/audit',
    icon: 'shield',
    manualGroup: 'logs',
    manualOrder: 720,
    related: ['/logs', '/profile'],
    en: {
      title: 'Audit log',
      intro:
        'The audit log is a chronological record of the sign-ins, exports and settings changes made by your account on this device. It is stored locally and never sent anywhere by itself.',
      sections: [
        s(
          'Reading and exporting',
          'Each row shows the time, the category (sign-in, export, settings, data or security), the action and its details. The newest 2,000 rows are shown; rows older than two years are removed.',
          '• Export CSV saves the log as a file named audit-log- followed by the date. The export adds a row of its own, which you see the next time you open the log.',
        ),
      ],
    },
    nb: {
      title: 'Revisjonslogg',
      intro:
        'Revisjonsloggen er en kronologisk oversikt over innlogginger, eksporter og endringer i innstillinger som er gjort med kontoen din på denne enheten. Den lagres lokalt og sendes aldri noe sted av seg selv.',
      sections: [
        s(
          'Lese og eksportere',
          'Hver rad viser tidspunktet, kategorien (innlogging, eksport, innstillinger, data eller sikkerhet), handlingen og detaljene. De nyeste 2 000 radene vises; rader eldre enn to år slettes.',
          '• Eksporter CSV lagrer loggen som en fil med navnet audit-log- og datoen. Eksporten legger til en egen rad, som du ser neste gang du åpner loggen.',
        ),
      ],
    },
  }),
  page({
    route: '/logs/recall',
    icon: 'brain',
    manualGroup: 'logs',
    manualOrder: 730,
    related: ['/logs', '/lab'],
    en: {
      title: 'Recall log',
      intro:
        'Recall details lists the answers for which TRELM pulled context from earlier memory: up to 1,000 answers, newest first.',
      sections: [
        s(
          'Reading and exporting',
          'Each row shows the time, the conversation with the start of the answer, the number of memories used and the keywords that matched. Recall starts once a conversation has earlier context worth reusing, so new conversations rarely appear here.',
          '• Export CSV saves the rows as a file named recall-detaljer- followed by the date, with the keywords separated by semicolons.',
        ),
      ],
    },
    nb: {
      title: 'Recall-logg',
      intro:
        'Recall-detaljer viser svarene der TRELM hentet kontekst fra tidligere minne: opptil 1 000 svar, de nyeste først.',
      sections: [
        s(
          'Lese og eksportere',
          'Hver rad viser tidspunktet, samtalen med starten av svaret, antall minner som ble brukt, og nøkkelordene som ga treff. Recall slår inn når en samtale har tidligere kontekst som er verdt å gjenbruke, så nye samtaler dukker sjelden opp her.',
          '• Eksporter CSV lagrer radene som en fil med navnet recall-detaljer- og datoen, med nøkkelordene skilt med semikolon.',
        ),
      ],
    },
  }),
  page({
    route: '/help',
    icon: 'help-circle',
    manualGroup: 'support',
    manualOrder: 800,
    related: ['/help/demo'],
    shortcuts: [{ keys: 'F1', en: 'Open page-specific help', nb: 'Åpne hjelp for siden du er på' }],
    en: {
      title: 'Help',
      intro:
        'The user manual collects articles about every part of Orva Vendrel, answers to frequently asked questions and the keyboard shortcuts. F1 opens the help for the page you are on from anywhere in the app.',
      sections: [
        s(
          'Searching',
          'Type in the search box to search the articles and the questions at once; the results appear a moment after you stop typing. Clear the box to see everything again.',
          '• The search ignores the difference between capital and small letters A to Z; Æ, Ø and Å must be typed as they appear in the text.',
          '• In a search, % stands for any text and _ for any single character.',
        ),
        s(
          'Categories and articles',
          'The chips above the list show the articles of one category, such as Getting Started, Chat or Troubleshooting; All shows every category. The chips are hidden while you search, but the chosen category still applies to the results. Click an article to open or close it.',
        ),
        s(
          'Frequently asked questions',
          'Frequently Asked Questions answers common questions about your data, credits, keys and updates. The questions are never filtered by category; a search shows the ones that match.',
        ),
        s(
          'Shortcuts and page help',
          'Keyboard Shortcuts, at the bottom, lists the keys of the app; Help → Keyboard Shortcuts in the menu jumps straight to it.',
          '• Press F1 or the help button in the title bar on any page to read the help for that page in a panel at the right; F1 again or Esc closes it.',
          '• Help → Demo prompts opens ready-made prompts to try in the chat.',
        ),
      ],
    },
    nb: {
      title: 'Hjelp',
      intro:
        'Brukerhåndboken samler artikler om alle deler av Orva Vendrel, svar på vanlige spørsmål og hurtigtastene. Med F1 åpner du hjelpen for siden du er på, hvor som helst i appen.',
      sections: [
        s(
          'Søke',
          'Skriv i søkefeltet for å søke i artiklene og spørsmålene samtidig; treffene kommer et øyeblikk etter at du har sluttet å skrive. Tøm feltet for å se alt igjen.',
          '• Søket skiller ikke mellom store og små bokstaver fra A til Z, men Æ, Ø og Å må skrives slik de står i teksten.',
          '• I et søk står % for hvilken som helst tekst og _ for ett hvilket som helst tegn.',
        ),
        s(
          'Kategorier og artikler',
          'Knappene over listen viser artiklene i én kategori, for eksempel Kom i gang, Chat eller Feilsøking; Alle viser alle kategoriene. Knappene skjules mens du søker, men kategorien du har valgt, gjelder fortsatt for treffene. Klikk en artikkel for å åpne eller lukke den.',
        ),
        s(
          'Vanlige spørsmål',
          'Vanlige spørsmål svarer på det mange lurer på om data, kreditter, nøkler og oppdateringer. Spørsmålene filtreres aldri på kategori; et søk viser dem som passer.',
        ),
        s(
          'Hurtigtaster og sidehjelp',
          'Hurtigtaster nederst på siden viser tastene i appen; Hjelp → Hurtigtaster i menyen går rett dit.',
          '• Trykk F1 eller hjelpeknappen i tittellinjen på en hvilken som helst side for å lese hjelpen for den siden i et panel til høyre; F1 igjen eller Esc lukker det.',
          '• Hjelp → Demo-meldinger åpner ferdige meldinger du kan prøve i chatten.',
        ),
      ],
    },
  }),
  page({
    route: '/help/demo',
    icon: 'message-square',
    manualGroup: 'support',
    manualOrder: 810,
    related: ['/chat', '/help'],
    en: {
      title: 'Demo messages',
      intro:
        'The demo page offers twenty ready-made prompts that show off the chat: short questions, business tasks, long documents that compress well, reasoning tasks for the trust scoring, prompts that build up context for recall, and Norwegian-language tasks.',
      sections: [
        s(
          'Finding a prompt',
          'Filter by category with the chips at the top; the cards are numbered within the chosen filter. Each card shows the prompt in your interface language with its estimated tokens and characters. Long prompts are shortened to three lines; Show full text opens one card at a time.',
        ),
        s(
          'Trying a prompt',
          'Copy puts the prompt on the clipboard and opens the chat with the prompt in the input box; nothing is sent until you press Enter. The Chat button opens the chat without a prompt.',
          '• Try a long document to see compression at work, a reasoning task to see the trust score, or the context prompts one after another in the same conversation to see recall.',
        ),
      ],
    },
    nb: {
      title: 'Demomeldinger',
      intro:
        'Demosiden har tjue ferdige meldinger som viser hva chatten kan: korte spørsmål, forretningsoppgaver, lange dokumenter som komprimeres godt, resonneringsoppgaver for tillitsvurderingen, meldinger som bygger opp kontekst for recall, og oppgaver på norsk.',
      sections: [
        s(
          'Finne en melding',
          'Filtrer på kategori med knappene øverst; kortene nummereres innenfor filteret du har valgt. Hvert kort viser meldingen på grensesnittspråket ditt med anslått antall tokens og tegn. Lange meldinger kortes ned til tre linjer; Vis hele teksten åpner ett kort om gangen.',
        ),
        s(
          'Prøve en melding',
          'Kopier legger meldingen på utklippstavlen og åpner chatten med meldingen i skrivefeltet; ingenting sendes før du trykker Enter. Chat-knappen åpner chatten uten melding.',
          '• Prøv et langt dokument for å se komprimeringen i arbeid, en resonneringsoppgave for å se tillitsscoren, eller kontekstmeldingene etter hverandre i samme samtale for å se recall.',
        ),
      ],
    },
  }),
  page({
    route: '/quickchat',
    icon: 'zap',
    manualGroup: 'main-app',
    manualOrder: 260,
    related: ['/chat'],
    shortcuts: [
      { keys: 'Alt+L', en: 'Open or close the quick chat', nb: 'Åpne eller lukk QuickChat' },
      { keys: 'Enter', en: 'Send message', nb: 'Send meldingen' },
      { keys: 'Esc', en: 'Close the quick chat', nb: 'Lukk QuickChat' },
    ],
    en: {
      title: 'QuickChat',
      intro:
        'QuickChat is a small window that stays on top of the others, for a quick question without opening the main window. Alt+L shows and hides it from anywhere, also while another program has the focus.',
      sections: [
        s(
          'Asking a question',
          'Type your question and press Enter; the answer appears above the input. Every question starts a conversation of its own, without the history of earlier questions, and is listed in the chat with a lightning icon.',
          '• The quick commands button puts an instruction such as Brief or Summarize in front of your text.',
        ),
        s(
          'Continuing in the main window',
          'Open in main window brings the main window forward with the last quick conversation, so you can continue it there with the full chat. Esc or the close button hides QuickChat; the last answer is still there when you open it again.',
        ),
        s(
          'When no answer comes',
          'QuickChat uses the payment method and keys of the main window and answers with a small, fast model (gpt-4o-mini).',
          '• “No models available” means the app has no models yet: open the main window and set up your payment method or an API key.',
          '• Other problems are shown in place of the answer, beginning with “Error:”.',
          'Page help with F1 is available in the main window only.',
        ),
      ],
    },
    nb: {
      title: 'QuickChat',
      intro:
        'QuickChat er et lite vindu som ligger over de andre, for et raskt spørsmål uten å åpne hovedvinduet. Alt+L viser og skjuler det hvor du enn er, også mens et annet program er aktivt.',
      sections: [
        s(
          'Stille et spørsmål',
          'Skriv spørsmålet og trykk Enter; svaret kommer over skrivefeltet. Hvert spørsmål starter en egen samtale, uten historikken fra tidligere spørsmål, og vises i chatten med et lynikon.',
          '• Knappen for hurtigkommandoer setter en instruks som Kort eller Oppsummer foran teksten din.',
        ),
        s(
          'Fortsette i hovedvinduet',
          'Åpne i hovedvinduet henter fram hovedvinduet med den siste hurtigsamtalen, så du kan fortsette den der med hele chatten. Esc eller lukkeknappen skjuler QuickChat; det siste svaret ligger der når du åpner vinduet igjen.',
        ),
        s(
          'Når svaret uteblir',
          'QuickChat bruker betalingsmåten og nøklene fra hovedvinduet og svarer med en liten, rask modell (gpt-4o-mini).',
          '• «Ingen modeller tilgjengelig» betyr at appen ikke har modeller ennå: åpne hovedvinduet og sett opp betalingsmåte eller en API-nøkkel.',
          '• Andre problemer vises i stedet for svaret og begynner med «Feil:».',
          'Sidehjelpen med F1 finnes bare i hovedvinduet.',
        ),
      ],
    },
  }),
];
