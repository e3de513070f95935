// The web browser stand-in (see WebBrowser.h).
#include "platform/controls/WebBrowser.h"

#include "platform/controls/WebPageOpener.h"
#include "platform/runtime/VbError.h"

namespace platform {

const DispatchTable<WebBrowser>& WebBrowser::dispatchTable() {
    static const auto table =
        DispatchTable<WebBrowser>(progIdWebBrowser)
            .method("Navigate2", DispId::Navigate2, &WebBrowser::Navigate2)
            .property("Visible", DispId::Visible, &WebBrowser::Visible, &WebBrowser::setVisible);
    return table;
}

void WebBrowser::Navigate2(const std::string& URL) {
    // Checked before any state changes, so a refused address leaves the previous one, waiting or
    // not, as it was.
    if (!isOpenableWebPage(URL))
        raiseError(vberr::InvalidProcedureCall, progIdWebBrowser, "Only http:// addresses are opened");
    url_ = URL;
    // Even a repeated address counts as new; while hidden, a later call replaces the one waiting.
    opened_ = false;
    if (visible_) openPending();
}

void WebBrowser::setVisible(bool visible) {
    visible_ = visible;
    if (visible_) openPending();
}

void WebBrowser::openPending() {
    // Starts out true, so becoming visible before any navigation opens nothing.
    if (opened_) return;
    // Set before the attempt, so after a failed start only another Navigate2 leads to a new try.
    opened_ = true;
    if (!openWebPage(url_))
        raiseError(vberr::AutomationError, progIdWebBrowser, "The web browser could not be started");
}

}  // namespace platform
