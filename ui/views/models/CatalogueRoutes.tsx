// The routes of the catalogue's views, with placeholders for the chat and
// the settings page that hold the model picker and the models tab until
// those pages and the page's route table land.
import { Route, Routes } from 'react-router-dom';
import { MyApiKeysView } from '../providers/MyApiKeysView';
import { ProviderDetailView } from '../providers/ProviderDetailView';
import { ProvidersView } from '../providers/ProvidersView';
import { ChatPlaceholder } from './ChatPlaceholder';
import { SettingsPlaceholder } from './SettingsPlaceholder';

export function CatalogueRoutes() {
  return (
    <Routes>
      <Route path="/chat" element={<ChatPlaceholder />} />
      <Route path="/settings" element={<SettingsPlaceholder />} />
      <Route path="/settings/providers" element={<ProvidersView />} />
      <Route path="/settings/providers/:slug" element={<ProviderDetailView />} />
      <Route path="/my-api-keys" element={<MyApiKeysView />} />
      <Route path="*" element={null} />
    </Routes>
  );
}
