#pragma once

class QApplication;

namespace tolvane::main_window {

// Loads Qt's own German texts so that standard buttons read "Ja", "Nein", "OK"
// like the rest of the window. Returns false when no translation was found.
bool installGermanTranslation(QApplication& app);

}  // namespace tolvane::main_window
