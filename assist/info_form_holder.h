#pragma once

#include <QPointer>

#include "assist/info_form.h"

namespace tolvane::assist {

// Keeps the About dialog to one instance: creates it when none is open, shows
// the open one again otherwise, and discards an open one with itself.
class InfoFormHolder {
public:
    explicit InfoFormHolder(InfoForm::Services services);
    ~InfoFormHolder();
    InfoFormHolder(const InfoFormHolder&) = delete;
    InfoFormHolder& operator=(const InfoFormHolder&) = delete;

    // Shows the dialog, not modal; a dialog already open keeps its text.
    InfoForm* show();

    // The open dialog, or null.
    InfoForm* current() const { return m_form.data(); }

private:
    InfoForm::Services m_services;
    QPointer<InfoForm> m_form;  // cleared by Qt when the dialog deletes itself
};

}  // namespace tolvane::assist
