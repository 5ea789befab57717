// Where the agent panel's buttons lead on OrvaCo's site: the application
// form, and an approved agent's dashboard (opened as the desktop's user).
import { openExternalUrl, openOrvacoUserLink, ORVACO_PATHS } from '../../lib/urls';

export const openAgentRegistration = (): void => void openExternalUrl(ORVACO_PATHS.agentRegister);
export const openAgentDashboard = (): void => void openOrvacoUserLink(ORVACO_PATHS.agentDashboard);
