// Built-in help centre content in both interface languages: 24 articles in
// 11 categories and 10 questions. Both languages hold the same articles (same
// category, sort order and icon) and the same questions (same sort order).
// Bodies are plain text, shown with their line breaks kept: numbered steps
// and lines beginning with "• ".
import { buildConfig } from '../buildConfig';

export type HelpLanguage = 'en' | 'nb';

export type HelpCategory =
  | 'getting-started'
  | 'chat'
  | 'models'
  | 'savings'
  | 'knowledge-base'
  | 'lab'
  | 'analytics'
  | 'settings'
  | 'profile'
  | 'quickchat'
  | 'troubleshooting';

interface HelpText {
  title: string;
  body: string;
}

export interface BuiltInHelpArticle {
  category: HelpCategory;
  sortOrder: number;
  icon: string;
  en: HelpText;
  nb: HelpText;
}

export interface BuiltInHelpQuestion {
  sortOrder: number;
  en: { question: string; answer: string };
  nb: { question: string; answer: string };
}

const SITE = buildConfig.OVD_SITE_HOST;
const SUPPORT = buildConfig.OVD_SUPPORT_EMAIL;
const lines = (...l: string[]): string => l.join('\n');

export const HELP_ARTICLES: readonly BuiltInHelpArticle[] = [
  {
    category: 'getting-started',
    sortOrder: 100,
    icon: 'info',
    en: {
      title: 'What is Orva Vendrel?',
      body: lines(
        'Orva Vendrel is a desktop app for chatting with large language models through OrvaCo’s compression proxy.',
        '',
        'Every request is compressed by TRELM before it reaches the model, and every answer reports what it saved and what it cost.',
        '',
        '• Chat with models from Anthropic, OpenAI, Google and Mistral in one place.',
        '• See the tokens, money and energy saved on the dashboard, in analytics and on the Green AI page.',
        '• Pin documents from the knowledge base as shared context.',
        '• Check the proxy’s claims yourself in Orva Lab.',
        '• Export reports, logs and an ESRS E1 climate export.',
        '',
        'Your conversations are stored on your own machine.',
      ),
    },
    nb: {
      title: 'Hva er Orva Vendrel?',
      body: lines(
        'Orva Vendrel er en skrivebordsapp for å chatte med store språkmodeller via komprimeringsproxyen til OrvaCo.',
        '',
        'TRELM komprimerer hver forespørsel før den når modellen, og hvert svar viser hva det sparte og hva det kostet.',
        '',
        '• Chat med modeller fra Anthropic, OpenAI, Google og Mistral på ett sted.',
        '• Se sparte tokens, penger og energi på dashbordet, i analysen og på siden Grønn AI.',
        '• Fest dokumenter fra kunnskapsbasen som felles kontekst.',
        '• Etterprøv det proxyen lover, selv i Orva Lab.',
        '• Eksporter rapporter, logger og en ESRS E1-klimaeksport.',
        '',
        'Samtalene dine lagres på din egen maskin.',
      ),
    },
  },
  {
    category: 'getting-started',
    sortOrder: 110,
    icon: 'user',
    en: {
      title: 'Signing in for the first time',
      body: lines(
        'You sign in with your OrvaCo account in your web browser.',
        '',
        '1. Click Sign in. Your default browser opens the OrvaCo sign-in page.',
        '2. Sign in there (or create an account at ' + SITE + ').',
        '3. When the browser says you are done, return to Orva Vendrel. The app picks up the sign-in by itself.',
        '4. Choose how you want to pay: OrvaCo credits or your own API keys.',
        '',
        'If nothing happens, click Cancel and try again. The sign-in renews itself in the background, so you rarely need to sign in again.',
      ),
    },
    nb: {
      title: 'Logge inn for første gang',
      body: lines(
        'Du logger inn med OrvaCo-kontoen din i nettleseren.',
        '',
        '1. Klikk Logg inn. Standardnettleseren åpner innloggingssiden til OrvaCo.',
        '2. Logg inn der (eller opprett en konto hos ' + SITE + ').',
        '3. Når nettleseren sier at du er ferdig, går du tilbake til Orva Vendrel. Appen fanger opp innloggingen selv.',
        '4. Velg hvordan du vil betale: OrvaCo-kreditter eller egne API-nøkler.',
        '',
        'Skjer det ingenting, klikker du Avbryt og prøver igjen. Innloggingen fornyes automatisk i bakgrunnen, så du må sjelden logge inn på nytt.',
      ),
    },
  },
  {
    category: 'getting-started',
    sortOrder: 120,
    icon: 'layout',
    en: {
      title: 'Understanding the interface',
      body: lines(
        'The window has four parts:',
        '',
        '• The title bar with your balance, the refresh button, page help, theme, language and the window buttons.',
        '• The menu bar: File, Edit, View, Settings and Help.',
        '• The sidebar on the left with the pages, grouped into Tools, Economy and Reports & logs. Collapse it with the button at the top.',
        '• The page itself, for example the chat with its list of conversations.',
        '',
        'The footer shows whether OrvaCo is reachable and reminds you of the QuickChat shortcut Alt+L. Press the question mark in the title bar for help on the page you are on.',
      ),
    },
    nb: {
      title: 'Forstå grensesnittet',
      body: lines(
        'Vinduet har fire deler:',
        '',
        '• Tittellinjen med saldoen, oppdateringsknappen, sidehjelp, tema, språk og vindusknappene.',
        '• Menylinjen: Fil, Rediger, Vis, Innstillinger og Hjelp.',
        '• Sidepanelet til venstre med sidene, gruppert i Verktøy, Økonomi og Rapporter og logger. Skjul det med knappen øverst.',
        '• Selve siden, for eksempel chatten med listen over samtaler.',
        '',
        'Bunnlinjen viser om OrvaCo kan nås, og minner deg om snarveien Alt+L til QuickChat. Trykk på spørsmålstegnet i tittellinjen for hjelp til siden du er på.',
      ),
    },
  },
  {
    category: 'chat',
    sortOrder: 200,
    icon: 'message-square',
    en: {
      title: 'Sending messages',
      body: lines(
        '1. Pick a model in the model picker.',
        '2. Type your message. Shift+Enter adds a new line.',
        '3. Press Enter or the send button. The answer appears as it is written.',
        '',
        '• Press Stop to end an answer early.',
        '• Attach files with the attach button, or drop them on the chat. Text files are sent as part of the message.',
        '• Ctrl+N starts a new conversation. Right-click a conversation in the list to rename, export or delete it.',
        '',
        'A conversation gets a title automatically and a new one as it grows.',
      ),
    },
    nb: {
      title: 'Sende meldinger',
      body: lines(
        '1. Velg en modell i modellvelgeren.',
        '2. Skriv meldingen. Shift+Enter gir ny linje.',
        '3. Trykk Enter eller send-knappen. Svaret vises etter hvert som det skrives.',
        '',
        '• Trykk Stopp for å avslutte et svar tidlig.',
        '• Legg ved filer med vedleggsknappen, eller slipp dem i chatten. Tekstfiler sendes som en del av meldingen.',
        '• Ctrl+N starter en ny samtale. Høyreklikk på en samtale i listen for å gi den nytt navn, eksportere eller slette den.',
        '',
        'En samtale får tittel automatisk, og en ny tittel etter hvert som den vokser.',
      ),
    },
  },
  {
    category: 'chat',
    sortOrder: 210,
    icon: 'zap',
    en: {
      title: 'Quick Commands',
      body: lines(
        'Quick commands put a short instruction in front of your message, so you do not have to type it every time.',
        '',
        '1. Click the quick commands button next to the input box.',
        '2. Pick a command. Its instruction is added before your text.',
        '3. Write or paste your text and send.',
        '',
        '• Brief, Detailed and Bullet points change the length and form of the answer.',
        '• Code only and Explain simply suit technical questions.',
        '• Translate to English, Translate to Norwegian, Summarize and Fix grammar work on the text you paste.',
        '',
        'The instructions are sent in English whatever the interface language.',
      ),
    },
    nb: {
      title: 'Hurtigkommandoer',
      body: lines(
        'Hurtigkommandoer setter en kort instruks foran meldingen din, så du slipper å skrive den hver gang.',
        '',
        '1. Klikk på knappen for hurtigkommandoer ved skrivefeltet.',
        '2. Velg en kommando. Instruksen legges foran teksten din.',
        '3. Skriv eller lim inn teksten og send.',
        '',
        '• Kort, Utfyllende og Punktliste endrer lengden og formen på svaret.',
        '• Bare kode og Forklar enkelt passer til tekniske spørsmål.',
        '• Oversett til engelsk, Oversett til norsk, Oppsummer og Rett språket virker på teksten du limer inn.',
        '',
        'Instruksene sendes på engelsk uansett hvilket språk grensesnittet har.',
      ),
    },
  },
  {
    category: 'chat',
    sortOrder: 220,
    icon: 'brain',
    en: {
      title: 'Recall Badge and TRELM memory',
      body: lines(
        'TRELM remembers earlier parts of your conversations and brings them back when they matter, instead of resending everything.',
        '',
        'When an answer used such memories, it carries the recall badge (🧠) with the number of memories.',
        '',
        '1. Open the answer’s details and click the badge.',
        '2. See each recalled memory with the turn it came from and how well it matched.',
        '3. Click a source to jump to that message.',
        '',
        'Some memories are internal references without stored text; the badge says how many. All recall events are listed under Logs → Recall details.',
      ),
    },
    nb: {
      title: 'Recall-badge og TRELM-minne',
      body: lines(
        'TRELM husker tidligere deler av samtalene dine og henter dem fram når de er relevante, i stedet for å sende alt på nytt.',
        '',
        'Når et svar har brukt slike minner, får det recall-badgen (🧠) med antall minner.',
        '',
        '1. Åpne detaljene for svaret og klikk på badgen.',
        '2. Se hvert minne med turen det kom fra og hvor godt det passet.',
        '3. Klikk på en kilde for å gå til den meldingen.',
        '',
        'Noen minner er interne referanser uten lagret tekst; badgen viser hvor mange. Alle recall-hendelser står under Logger → Recall-detaljer.',
      ),
    },
  },
  {
    category: 'models',
    sortOrder: 300,
    icon: 'sliders-horizontal',
    en: {
      title: 'Switching AI models',
      body: lines(
        'The model picker in the chat lists the models you can use.',
        '',
        '1. Click the picker to open the list.',
        '2. Favorites and recently used models come first, then all others.',
        '3. Click a model to use it for your next message.',
        '',
        '• A greyed-out model cannot be used right now; its label says why (needs an API key, needs credits, deprecated or not on your plan).',
        '• Use the refresh button in the list to fetch the latest catalog.',
        '• Star or hide models under Settings → Models. Your choices follow your account to other machines.',
      ),
    },
    nb: {
      title: 'Bytte AI-modell',
      body: lines(
        'Modellvelgeren i chatten viser modellene du kan bruke.',
        '',
        '1. Klikk på velgeren for å åpne listen.',
        '2. Favoritter og nylig brukte modeller kommer først, deretter alle de andre.',
        '3. Klikk på en modell for å bruke den i neste melding.',
        '',
        '• En grå modell kan ikke brukes akkurat nå; merket forteller hvorfor (krever API-nøkkel, krever kreditter, utfaset eller ikke i planen).',
        '• Bruk oppdateringsknappen i listen for å hente den nyeste katalogen.',
        '• Stjernemerk eller skjul modeller under Innstillinger → Modeller. Valgene følger kontoen din til andre maskiner.',
      ),
    },
  },
  {
    category: 'models',
    sortOrder: 310,
    icon: 'key',
    en: {
      title: 'Payment modes: Orva Credits vs Own Key',
      body: lines(
        'You choose how requests are paid under Settings → Payment method.',
        '',
        '• Orva Credits: you buy prepaid credits and every request goes through the OrvaCo proxy. Each answer is debited from your balance after compression. Your free bonus is used first.',
        '• Own Key: you add your own API keys from the providers and pay them directly. With the proxy on, TRELM still compresses your requests and OrvaCo invoices its share of the savings. With the proxy off, requests go straight to the provider without compression or savings figures.',
        '',
        'In both modes you keep 60% of every saving. You can switch at any time; the next message uses the new mode.',
      ),
    },
    nb: {
      title: 'Betalingsmoduser: Orva-kreditter vs Egen nøkkel',
      body: lines(
        'Du velger hvordan forespørslene betales under Innstillinger → Betalingsmåte.',
        '',
        '• Orva-kreditter: du kjøper forhåndsbetalte kreditter, og alle forespørsler går via OrvaCo-proxyen. Hvert svar trekkes fra saldoen etter komprimering. Gratisbonusen brukes først.',
        '• Egen nøkkel: du legger inn dine egne API-nøkler fra leverandørene og betaler dem direkte. Med proxyen på komprimerer TRELM fortsatt forespørslene, og OrvaCo fakturerer sin andel av besparelsen. Med proxyen av går forespørslene rett til leverandøren, uten komprimering eller sparetall.',
        '',
        'I begge moduser beholder du 60 % av hver besparelse. Du kan bytte når du vil; neste melding bruker den nye modusen.',
      ),
    },
  },
  {
    category: 'savings',
    sortOrder: 400,
    icon: 'sliders-horizontal',
    en: {
      title: 'Token Budget Slider',
      body: lines(
        'The budget slider in the chat sets how hard TRELM compresses your requests, from 1 to 5.',
        '',
        '• 1 — Max compression: the strongest token savings, with somewhat longer response times.',
        '• 3 — Balanced: the recommended default.',
        '• 5 — Max performance: the fastest answers, with minimal compression.',
        '',
        'Hover over the slider to see the current level. The level is sent with every request and applies until you change it.',
      ),
    },
    nb: {
      title: 'Token Budget-slider',
      body: lines(
        'Budsjettslideren i chatten bestemmer hvor hardt TRELM komprimerer forespørslene dine, fra 1 til 5.',
        '',
        '• 1 – Maks komprimering: størst tokenbesparelse, med noe lengre svartid.',
        '• 3 – Balansert: anbefalt standard.',
        '• 5 – Maks ytelse: raskest svar, med minimal komprimering.',
        '',
        'Hold pekeren over slideren for å se gjeldende nivå. Nivået sendes med hver forespørsel og gjelder til du endrer det.',
      ),
    },
  },
  {
    category: 'savings',
    sortOrder: 410,
    icon: 'zap',
    en: {
      title: 'How TRELM saves tokens',
      body: lines(
        'A language model is paid by the token, and a long conversation resends its whole history with every message. TRELM, OrvaCo’s compression service, cuts that cost.',
        '',
        '1. The proxy compresses the conversation before it reaches the model.',
        '2. It recalls only the earlier context that matters for the new message.',
        '3. It reports the tokens before and after compression, the money saved and the charge with every answer.',
        '',
        'The saving is split honestly: you keep 60%, OrvaCo gets 40%. When nothing is saved, OrvaCo earns nothing. The first message of a conversation has nothing to compress yet.',
      ),
    },
    nb: {
      title: 'Hvordan TRELM sparer tokens',
      body: lines(
        'En språkmodell betales per token, og en lang samtale sender hele historikken på nytt med hver melding. TRELM, komprimeringstjenesten til OrvaCo, kutter den kostnaden.',
        '',
        '1. Proxyen komprimerer samtalen før den når modellen.',
        '2. Den henter bare fram den tidligere konteksten som er relevant for den nye meldingen.',
        '3. Den oppgir tokens før og etter komprimering, sparte penger og kostnaden for hvert svar.',
        '',
        'Besparelsen deles ærlig: du beholder 60 %, OrvaCo får 40 %. Spares det ingenting, tjener OrvaCo ingenting. Den første meldingen i en samtale har ingenting å komprimere ennå.',
      ),
    },
  },
  {
    category: 'knowledge-base',
    sortOrder: 500,
    icon: 'book-open',
    en: {
      title: 'Uploading documents',
      body: lines(
        'The knowledge base holds documents that the AI can use as reference.',
        '',
        '1. Open Knowledge Base in the sidebar.',
        '2. Click Upload Document and choose one or more files (.md, .txt, .json, .csv, .log or .pdf, at most 5 MB each).',
        '3. Or paste a web address and click Add URL, or pick a page from your Chrome or Edge bookmarks.',
        '',
        '• A web page added by its address is cut to 50,000 characters; a file’s text is kept whole, up to the 5 MB limit.',
        '• Scanned PDF files without a text layer cannot be read.',
        '• Use Preview saved content to see the text the AI will get.',
      ),
    },
    nb: {
      title: 'Laste opp dokumenter',
      body: lines(
        'Kunnskapsbasen inneholder dokumenter som AI-en kan bruke som referanse.',
        '',
        '1. Åpne Kunnskapsbase i sidepanelet.',
        '2. Klikk Last opp dokument og velg én eller flere filer (.md, .txt, .json, .csv, .log eller .pdf, høyst 5 MB hver).',
        '3. Eller lim inn en nettadresse og klikk Legg til URL, eller velg en side fra bokmerkene i Chrome eller Edge.',
        '',
        '• En nettside som legges til med adressen, kortes ned til 50 000 tegn; teksten i en fil beholdes hel, opp til grensen på 5 MB.',
        '• Skannede PDF-filer uten tekstlag kan ikke leses.',
        '• Bruk Forhåndsvis lagret innhold for å se teksten AI-en får.',
      ),
    },
  },
  {
    category: 'knowledge-base',
    sortOrder: 510,
    icon: 'pin',
    en: {
      title: 'Pinning documents as context',
      body: lines(
        'A pinned document is sent along with every conversation, so the AI always has it at hand.',
        '',
        '1. Open Knowledge Base.',
        '2. Click the pin next to a document. Click it again to unpin.',
        '',
        '• The header shows roughly how many tokens the pinned documents add to each request.',
        '• Pinned documents are sent up to a total of 200,000 characters.',
        '• Pin only what you need: every pinned token is part of the request.',
      ),
    },
    nb: {
      title: 'Feste dokumenter som kontekst',
      body: lines(
        'Et festet dokument sendes med i alle samtaler, så AI-en alltid har det for hånden.',
        '',
        '1. Åpne Kunnskapsbase.',
        '2. Klikk på nålen ved et dokument. Klikk igjen for å løsne det.',
        '',
        '• Toppen av siden viser omtrent hvor mange tokens de festede dokumentene legger til hver forespørsel.',
        '• Festede dokumenter sendes med opptil 200 000 tegn til sammen.',
        '• Fest bare det du trenger: hver festet token er en del av forespørselen.',
      ),
    },
  },
  {
    category: 'lab',
    sortOrder: 600,
    icon: 'flask-conical',
    en: {
      title: 'Scalability testing',
      body: lines(
        'The scalability test in Orva Lab checks TRELM’s main promise: the cost per message stays flat as a conversation grows.',
        '',
        '1. Open Orva Lab and choose the scalability test.',
        '2. Read what it measures, what it needs and its estimated cost. Click View source to read the exact code.',
        '3. Click Run Test. The live chart shows the context size per message.',
        '4. Read the verdict and the metrics when it finishes.',
        '',
        'The test sends real requests and is billed like any other chat. You can cancel it at any time and export the run as JSON.',
      ),
    },
    nb: {
      title: 'Skaleringstest',
      body: lines(
        'Skaleringstesten i Orva Lab sjekker det viktigste TRELM lover: kostnaden per melding holder seg flat mens samtalen vokser.',
        '',
        '1. Åpne Orva Lab og velg skaleringstesten.',
        '2. Les hva den måler, hva den krever og hva den anslås å koste. Klikk Vis kildekode for å lese nøyaktig hvilken kode som kjøres.',
        '3. Klikk Kjør test. Sanntidsgrafen viser kontekststørrelsen per melding.',
        '4. Les konklusjonen og måltallene når den er ferdig.',
        '',
        'Testen sender ekte forespørsler og faktureres som vanlig chat. Du kan avbryte den når som helst og eksportere kjøringen som JSON.',
      ),
    },
  },
  {
    category: 'lab',
    sortOrder: 610,
    icon: 'target',
    en: {
      title: 'Recall accuracy testing',
      body: lines(
        'The recall test checks that TRELM brings back the right facts from earlier in a conversation.',
        '',
        '1. Open Orva Lab and choose the recall accuracy test.',
        '2. Click Run Test. The test plants facts early in a conversation and asks about them many turns later.',
        '3. The verdict shows how many facts were recalled correctly.',
        '',
        '• Earlier runs are listed under Recent runs.',
        '• Choose Run with model to test a specific model; Automatic picks one for you.',
      ),
    },
    nb: {
      title: 'Recall-nøyaktighetstest',
      body: lines(
        'Recall-testen sjekker at TRELM henter fram riktige fakta fra tidligere i en samtale.',
        '',
        '1. Åpne Orva Lab og velg testen for recall-nøyaktighet.',
        '2. Klikk Kjør test. Testen planter fakta tidlig i en samtale og spør om dem mange turer senere.',
        '3. Konklusjonen viser hvor mange fakta som ble hentet fram riktig.',
        '',
        '• Tidligere kjøringer står under Siste kjøringer.',
        '• Velg Kjør med modell for å teste en bestemt modell; Automatisk velger en for deg.',
      ),
    },
  },
  {
    category: 'analytics',
    sortOrder: 700,
    icon: 'bar-chart-3',
    en: {
      title: 'Understanding your analytics dashboard',
      body: lines(
        'Token Analytics shows what you spent and what TRELM saved, from your account’s usage history.',
        '',
        '• Total Spent: what you were actually charged.',
        '• Your savings (60%) and OrvaCo share (40%): how each saving was split.',
        '• Gross savings: the two shares together.',
        '• Compression Ratio Over Time and Avg Recall Per Turn: how well TRELM worked.',
        '• Top 5 Most Active Conversations.',
        '',
        'Choose the last 7 days, the last 30 days or all time. The dashboard gives a shorter overview, and Green AI turns the tokens saved into energy, water and CO₂.',
      ),
    },
    nb: {
      title: 'Forstå analysedashbordet',
      body: lines(
        'Tokenanalyse viser hva du har brukt og hva TRELM har spart, basert på brukshistorikken til kontoen din.',
        '',
        '• Brukt totalt: det du faktisk har betalt.',
        '• Din besparelse (60 %) og OrvaCos andel (40 %): hvordan hver besparelse ble fordelt.',
        '• Brutto besparelse: de to andelene til sammen.',
        '• Komprimeringsgrad over tid og snitt recall per tur: hvor godt TRELM virket.',
        '• De 5 mest aktive samtalene.',
        '',
        'Velg siste 7 dager, siste 30 dager eller hele perioden. Dashbordet gir en kortere oversikt, og Grønn AI regner sparte tokens om til energi, vann og CO₂.',
      ),
    },
  },
  {
    category: 'settings',
    sortOrder: 800,
    icon: 'settings',
    en: {
      title: 'Account & API keys',
      body: lines(
        'Manage your payment method and keys under Settings.',
        '',
        '1. Settings → Payment method: choose Orva Credits or your own API keys, and see the enterprise discount and automatic top-up.',
        '2. Settings → Providers: see which providers and models your account can reach.',
        '3. My API Keys (own-key mode): add a key by pasting it; the provider is recognized from the key’s prefix. Test, activate, deactivate or delete keys there.',
        '',
        'Keys are stored in your operating system’s credential store and in OrvaCo’s key registry, never in the app’s database. Only the start of a key is ever shown.',
      ),
    },
    nb: {
      title: 'Konto og API-nøkler',
      body: lines(
        'Administrer betalingsmåte og nøkler under Innstillinger.',
        '',
        '1. Innstillinger → Betalingsmåte: velg Orva-kreditter eller egne API-nøkler, og se bedriftsrabatt og automatisk påfylling.',
        '2. Innstillinger → Leverandører: se hvilke leverandører og modeller kontoen din har tilgang til.',
        '3. Mine API-nøkler (egen nøkkel): legg inn en nøkkel ved å lime den inn; leverandøren gjenkjennes ut fra prefikset. Der kan du også teste, aktivere, deaktivere og slette nøkler.',
        '',
        'Nøklene lagres i operativsystemets passordlager og i OrvaCos nøkkelregister, aldri i appens database. Bare starten av en nøkkel vises.',
      ),
    },
  },
  {
    category: 'settings',
    sortOrder: 810,
    icon: 'palette',
    en: {
      title: 'Theme, language, and appearance',
      body: lines(
        'Open Settings → Appearance.',
        '',
        '• Theme: dark or light. The theme button in the title bar switches too.',
        '• Language: English or Norsk. The EN / NO button in the title bar switches at once, in both windows.',
        '• Currency: automatic (kroner in Norwegian, dollars otherwise), US dollars or Norwegian kroner. Charges are always made in US dollars.',
        '• Show savings per answer: adds a details toggle under each answer.',
        '',
        'Changes are saved immediately.',
      ),
    },
    nb: {
      title: 'Tema, språk og utseende',
      body: lines(
        'Åpne Innstillinger → Utseende.',
        '',
        '• Tema: mørkt eller lyst. Temaknappen i tittellinjen bytter også.',
        '• Språk: English eller Norsk. EN / NO-knappen i tittellinjen bytter med en gang, i begge vinduene.',
        '• Valuta: automatisk (kroner på norsk, ellers dollar), amerikanske dollar eller norske kroner. Beløp belastes alltid i amerikanske dollar.',
        '• Vis besparelse per svar: legger til en detaljknapp under hvert svar.',
        '',
        'Endringene lagres med en gang.',
      ),
    },
  },
  {
    category: 'profile',
    sortOrder: 900,
    icon: 'user',
    en: {
      title: 'Viewing your profile',
      body: lines(
        'Open My profile from the Settings menu or the sidebar.',
        '',
        '• User information: your name, e-mail, member ID and member since.',
        '• Credits: your balance, with buttons to buy credits and view usage.',
        '• Agent: your OrvaCo agent, if you have one.',
        '• Sync: when your data was last synced, and how often the balance refreshes.',
        '• Your data: export your usage and account data (GDPR).',
        '',
        'Use Edit profile to change your details at ' + SITE + '.',
      ),
    },
    nb: {
      title: 'Se profilen din',
      body: lines(
        'Åpne Min profil fra Innstillinger-menyen eller sidepanelet.',
        '',
        '• Brukerinformasjon: navn, e-post, medlems-ID og medlem siden.',
        '• Kreditter: saldoen din, med knapper for å kjøpe kreditter og se bruk.',
        '• Agent: OrvaCo-agenten din, hvis du har en.',
        '• Synkronisering: når dataene sist ble synkronisert, og hvor ofte saldoen oppdateres.',
        '• Dine data: eksporter bruks- og kontodata (GDPR).',
        '',
        'Bruk Rediger profilen for å endre opplysningene dine hos ' + SITE + '.',
      ),
    },
  },
  {
    category: 'profile',
    sortOrder: 910,
    icon: 'log-out',
    en: {
      title: 'Logging out',
      body: lines(
        '1. Click the log-out button in the title bar, or Log out on your profile.',
        '2. Confirm in the dialog.',
        '',
        'Logging out removes your sign-in and your ORVA key from this machine and returns you to the sign-in screen.',
        '',
        '• Your conversations, knowledge documents and own provider keys stay on the machine.',
        '• Nothing is changed on your OrvaCo account.',
      ),
    },
    nb: {
      title: 'Logge ut',
      body: lines(
        '1. Klikk på utloggingsknappen i tittellinjen, eller Logg ut på profilen din.',
        '2. Bekreft i dialogboksen.',
        '',
        'Når du logger ut, fjernes innloggingen og ORVA-nøkkelen fra denne maskinen, og du kommer tilbake til innloggingsbildet.',
        '',
        '• Samtalene, kunnskapsdokumentene og dine egne leverandørnøkler blir liggende på maskinen.',
        '• Ingenting endres på OrvaCo-kontoen din.',
      ),
    },
  },
  {
    category: 'quickchat',
    sortOrder: 1000,
    icon: 'zap',
    en: {
      title: 'Using QuickChat (Alt+L)',
      body: lines(
        'QuickChat is a small window that stays on top of other programs, for a quick question without leaving what you are doing.',
        '',
        '1. Press Alt+L anywhere. QuickChat opens.',
        '2. Type your question and press Enter.',
        '3. Press Esc or Alt+L again to hide it.',
        '',
        '• The open-in-main button moves the conversation to the main window, where you can continue it.',
        '• QuickChat follows the language and theme of the main window.',
        '• Hiding QuickChat keeps it running, so it opens instantly next time.',
      ),
    },
    nb: {
      title: 'Bruke QuickChat (Alt+L)',
      body: lines(
        'QuickChat er et lite vindu som ligger over andre programmer, for et raskt spørsmål uten å forlate det du holder på med.',
        '',
        '1. Trykk Alt+L hvor som helst. QuickChat åpnes.',
        '2. Skriv spørsmålet og trykk Enter.',
        '3. Trykk Esc eller Alt+L igjen for å skjule vinduet.',
        '',
        '• Knappen for å åpne i hovedvinduet flytter samtalen dit, så du kan fortsette den.',
        '• QuickChat følger språket og temaet i hovedvinduet.',
        '• Når du skjuler QuickChat, fortsetter det å kjøre, så det åpnes med en gang neste gang.',
      ),
    },
  },
  {
    category: 'troubleshooting',
    sortOrder: 1100,
    icon: 'wifi-off',
    en: {
      title: 'Connection issues',
      body: lines(
        'When OrvaCo cannot be reached, the footer shows System offline and a banner says you are offline.',
        '',
        '1. Check your internet connection.',
        '2. If you use a company network, make sure ' + SITE + ' and the OrvaCo proxy are not blocked.',
        '3. Wait a moment: the app checks the connection every 30 seconds and tells you when you are back online.',
        '',
        '• Changes you make while offline are queued and sent when the connection returns; the sidebar shows how many are waiting.',
        '• If a message keeps failing with a lost connection, try again in a minute.',
      ),
    },
    nb: {
      title: 'Tilkoblingsproblemer',
      body: lines(
        'Når OrvaCo ikke kan nås, viser bunnlinjen Systemet er utilgjengelig, og et banner sier at du er frakoblet.',
        '',
        '1. Sjekk internettforbindelsen.',
        '2. Er du på et bedriftsnett, må du sjekke at ' + SITE + ' og OrvaCo-proxyen ikke er blokkert.',
        '3. Vent litt: appen sjekker forbindelsen hvert 30. sekund og sier fra når du er tilkoblet igjen.',
        '',
        '• Endringer du gjør mens du er frakoblet, legges i kø og sendes når forbindelsen er tilbake; sidepanelet viser hvor mange som venter.',
        '• Feiler en melding gang på gang med brutt forbindelse, prøver du igjen om et minutt.',
      ),
    },
  },
  {
    category: 'troubleshooting',
    sortOrder: 1110,
    icon: 'clock',
    en: {
      title: 'Slow responses',
      body: lines(
        'Answers can be slow for several reasons:',
        '',
        '• The budget slider is at 1 or 2. Strong compression takes longer; move it towards 5 for faster answers.',
        '• The model is large or busy. Try a smaller or faster model in the picker.',
        '• Many pinned documents make every request bigger. Unpin what you do not need.',
        '• You hit your rate limit. A banner counts down until you can send again.',
        '',
        'An answer that takes longer than 2 minutes is cancelled; send the message again.',
      ),
    },
    nb: {
      title: 'Trege svar',
      body: lines(
        'Svar kan komme sakte av flere grunner:',
        '',
        '• Budsjettslideren står på 1 eller 2. Sterk komprimering tar lengre tid; flytt den mot 5 for raskere svar.',
        '• Modellen er stor eller travel. Prøv en mindre eller raskere modell i velgeren.',
        '• Mange festede dokumenter gjør hver forespørsel større. Løsne det du ikke trenger.',
        '• Du har nådd grensen for antall forespørsler. Et banner teller ned til du kan sende igjen.',
        '',
        'Et svar som tar mer enn 2 minutter, avbrytes; send meldingen på nytt.',
      ),
    },
  },
  {
    category: 'troubleshooting',
    sortOrder: 1120,
    icon: 'alert-triangle',
    en: {
      title: 'Missing savings data',
      body: lines(
        'If an answer or the dashboard shows no savings, check the following:',
        '',
        '• Direct mode: with your own key and the proxy off, requests go straight to the provider and no savings are measured. Turn the proxy on under Settings → Payment method.',
        '• First message: the first turn of a conversation has nothing to compress yet.',
        '• Sync: the dashboard and analytics come from your account’s usage history. Click the refresh button in the title bar or on the page.',
        '',
        'If savings are still missing after a few minutes, write to ' + SUPPORT + '.',
      ),
    },
    nb: {
      title: 'Manglende sparedata',
      body: lines(
        'Viser et svar eller dashbordet ingen besparelser, sjekker du dette:',
        '',
        '• Direktemodus: med egen nøkkel og proxyen av går forespørslene rett til leverandøren, og ingen besparelse måles. Slå på proxyen under Innstillinger → Betalingsmåte.',
        '• Første melding: den første turen i en samtale har ingenting å komprimere ennå.',
        '• Synkronisering: dashbordet og analysen hentes fra brukshistorikken til kontoen din. Klikk på oppdateringsknappen i tittellinjen eller på siden.',
        '',
        'Mangler besparelsene fortsatt etter noen minutter, skriver du til ' + SUPPORT + '.',
      ),
    },
  },
  {
    category: 'troubleshooting',
    sortOrder: 1130,
    icon: 'keyboard',
    en: {
      title: 'QuickChat not appearing',
      body: lines(
        'If Alt+L does not open QuickChat:',
        '',
        '1. Check that Orva Vendrel is running: its icon is in the notification area.',
        '2. Another program may already use Alt+L. Close it, or change its shortcut, and restart Orva Vendrel.',
        '3. Only one copy of Orva Vendrel can hold the shortcut. Close any second copy.',
        '4. QuickChat may be open behind a full-screen program. Press Alt+L twice.',
        '',
        'You can always use the main window’s chat instead.',
      ),
    },
    nb: {
      title: 'QuickChat vises ikke',
      body: lines(
        'Åpner ikke Alt+L QuickChat?',
        '',
        '1. Sjekk at Orva Vendrel kjører: ikonet ligger i varslingsområdet.',
        '2. Et annet program kan allerede bruke Alt+L. Lukk det eller endre snarveien der, og start Orva Vendrel på nytt.',
        '3. Bare én kopi av Orva Vendrel kan ha snarveien. Lukk en eventuell kopi nummer to.',
        '4. QuickChat kan ligge bak et program i fullskjerm. Trykk Alt+L to ganger.',
        '',
        'Du kan alltid bruke chatten i hovedvinduet i stedet.',
      ),
    },
  },
];

export const HELP_FAQS: readonly BuiltInHelpQuestion[] = [
  {
    sortOrder: 10,
    en: {
      question: 'Is my data sent to OrvaCo servers?',
      answer:
        'Your conversations are stored only on your machine. When you chat through the OrvaCo proxy, your messages pass through it so TRELM can compress them on the way to the model, and your account’s usage figures are kept at OrvaCo; in direct mode your messages go straight to the provider. Keys and sign-in tokens stay in your operating system’s credential store.',
    },
    nb: {
      question: 'Sendes dataene mine til OrvaCos servere?',
      answer:
        'Samtalene dine lagres bare på maskinen din. Når du chatter via OrvaCo-proxyen, går meldingene gjennom den så TRELM kan komprimere dem på vei til modellen, og brukstallene for kontoen din lagres hos OrvaCo; i direktemodus går meldingene rett til leverandøren. Nøkler og innloggingstokener blir liggende i operativsystemets passordlager.',
    },
  },
  {
    sortOrder: 20,
    en: {
      question: 'Can I use OVD without an internet connection?',
      answer:
        'You can read your conversations, the knowledge base and your logs offline, but chatting needs a connection to the model. Changes to your settings made offline are queued and sent as soon as the connection returns.',
    },
    nb: {
      question: 'Kan jeg bruke OVD uten internettforbindelse?',
      answer:
        'Du kan lese samtalene, kunnskapsbasen og loggene dine uten nett, men for å chatte trenger du forbindelse med modellen. Endringer i innstillingene som du gjør uten nett, legges i kø og sendes så snart forbindelsen er tilbake.',
    },
  },
  {
    sortOrder: 30,
    en: {
      question: 'How do I get more credits?',
      answer:
        'Click Buy credits on the credit balance page, your profile or the dashboard, pick an amount and complete the payment in your browser. The new balance shows up in the title bar shortly after. You can also turn on automatic top-up under Settings → Payment method.',
    },
    nb: {
      question: 'Hvordan får jeg flere kreditter?',
      answer:
        'Klikk Kjøp kreditter på saldosiden, profilen eller dashbordet, velg et beløp og fullfør betalingen i nettleseren. Den nye saldoen vises i tittellinjen like etter. Du kan også slå på automatisk påfylling under Innstillinger → Betalingsmåte.',
    },
  },
  {
    sortOrder: 40,
    en: {
      question: 'What happens when I run out of credits?',
      answer:
        'A banner warns you when the balance is low and critical. When it is empty, messages through the proxy are refused and the buy-credits dialog opens. Top up, or switch to your own provider API key to keep chatting; your conversations are not affected.',
    },
    nb: {
      question: 'Hva skjer når jeg går tom for kreditter?',
      answer:
        'Et banner varsler deg når saldoen er lav og kritisk lav. Når den er tom, avvises meldinger via proxyen, og dialogboksen for å kjøpe kreditter åpnes. Fyll på, eller bytt til din egen API-nøkkel fra en leverandør for å chatte videre; samtalene dine berøres ikke.',
    },
  },
  {
    sortOrder: 50,
    en: {
      question: 'Are my API keys stored securely?',
      answer:
        'Yes. Keys and sign-in tokens are kept in your operating system’s credential store, never in the app’s database or in plain web storage; values too long for the store are encrypted first. The app only ever shows the first characters of a key.',
    },
    nb: {
      question: 'Lagres API-nøklene mine sikkert?',
      answer:
        'Ja. Nøkler og innloggingstokener lagres i operativsystemets passordlager, aldri i appens database eller ukryptert i nettleserlagringen; verdier som er for lange for lageret, krypteres først. Appen viser aldri mer enn de første tegnene i en nøkkel.',
    },
  },
  {
    sortOrder: 60,
    en: {
      question: 'Can I export my conversations?',
      answer:
        'Yes. Use File → Export Conversation, or right-click a conversation in the list and choose Export, and pick where to save the file. Reports, request logs and the climate export can be saved as PDF, CSV and XBRL files from Reports and Logs.',
    },
    nb: {
      question: 'Kan jeg eksportere samtalene mine?',
      answer:
        'Ja. Bruk Fil → Eksporter samtale, eller høyreklikk på en samtale i listen og velg Eksporter, og velg hvor filen skal lagres. Rapporter, forespørselslogger og klimaeksporten kan lagres som PDF-, CSV- og XBRL-filer fra Rapporter og Logger.',
    },
  },
  {
    sortOrder: 70,
    en: {
      question: 'How do I update OVD to a new version?',
      answer:
        'When a new version is out, a banner at the top of the window tells you. Click Download to get the installer in your browser and run it; your conversations and settings are kept. You can skip a version or hide the banner until the next start.',
    },
    nb: {
      question: 'Hvordan oppdaterer jeg OVD til en ny versjon?',
      answer:
        'Når en ny versjon er ute, sier et banner øverst i vinduet fra. Klikk Last ned for å hente installasjonsprogrammet i nettleseren og kjør det; samtalene og innstillingene dine beholdes. Du kan hoppe over en versjon eller skjule banneret til neste oppstart.',
    },
  },
  {
    sortOrder: 80,
    en: {
      question: 'What is the difference between TRELM and a regular API proxy?',
      answer:
        'A regular proxy only forwards your requests. TRELM compresses the conversation before it reaches the model, recalls only the earlier context that matters, scores the trust of each answer with QRN and reports the tokens and money saved with every answer. You keep 60% of each saving, and when nothing is saved you pay no fee.',
    },
    nb: {
      question: 'Hva er forskjellen på TRELM og en vanlig API-proxy?',
      answer:
        'En vanlig proxy sender bare forespørslene videre. TRELM komprimerer samtalen før den når modellen, henter bare fram den tidligere konteksten som er relevant, vurderer tilliten til hvert svar med QRN og oppgir sparte tokens og penger for hvert svar. Du beholder 60 % av hver besparelse, og spares det ingenting, betaler du ingen avgift.',
    },
  },
  {
    sortOrder: 90,
    en: {
      question: 'Can I use multiple AI providers at the same time?',
      answer:
        'Yes. The model picker lists models from every provider your account can reach, and you can switch model between messages. In own-key mode, add a key for each provider you want to use under My API Keys.',
    },
    nb: {
      question: 'Kan jeg bruke flere AI-leverandører samtidig?',
      answer:
        'Ja. Modellvelgeren viser modeller fra alle leverandørene kontoen din har tilgang til, og du kan bytte modell mellom meldingene. Med egen nøkkel legger du inn en nøkkel for hver leverandør du vil bruke, under Mine API-nøkler.',
    },
  },
  {
    sortOrder: 100,
    en: {
      question: 'Does OVD work on macOS or Linux?',
      answer:
        'Orva Vendrel runs on Windows and on Linux desktops. There is no macOS version yet; for news about other platforms, see ' + SITE + ' or write to ' + SUPPORT + '.',
    },
    nb: {
      question: 'Virker OVD på macOS eller Linux?',
      answer:
        'Orva Vendrel kjører på Windows og på Linux. Det finnes ingen macOS-versjon ennå; nytt om andre plattformer finner du på ' + SITE + ', eller skriv til ' + SUPPORT + '.',
    },
  },
];
