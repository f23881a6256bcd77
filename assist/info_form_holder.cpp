#include "assist/info_form_holder.h"

namespace tolvane::assist {

InfoFormHolder::InfoFormHolder(InfoForm::Services services) : m_services(std::move(services)) {}

InfoFormHolder::~InfoFormHolder() {
    delete m_form.data();
}

InfoForm* InfoFormHolder::show() {
    if (m_form.isNull()) {
        m_form = new InfoForm(m_services);
    } else {
        // An open dialog may lie behind the main window.
        m_form->raise();
    }
    m_form->show();
    m_form->activateWindow();
    return m_form.data();
}

}  // namespace tolvane::assist
