// The web browser automation object (class "InternetExplorer.Application"), stand-in: a
// program opens a page in a new browser window by making one, navigating it and making it
// visible, then lets it go; the page then shows in the desktop's own browser
// (WebPageOpener.h), which stays open on its own.
//
//   | id  | member    | what it does                                                     |
//   |-----|-----------|------------------------------------------------------------------|
//   | 500 | Navigate2 | the address to show (error 5 for one the opener refuses: only    |
//   |     |           | "http://" addresses); opened at once when the window is visible  |
//   | 402 | Visible   | True opens the address navigated to, once                         |
//
// A page that cannot be opened (the desktop has no opener) raises error 440 with a
// description. Used by the main window's ExecLink.
#pragma once

#include <string>

#include "platform/com/DispatchTable.h"

namespace platform {

inline constexpr const char* progIdWebBrowser = "InternetExplorer.Application";

class _WebBrowser : public IDispatch {
public:
    static constexpr IID iid = "{5B3E1C74-2A9D-4F60-8E1B-7C2D9A4F6E13}"_guid;
    using Base = IDispatch;

protected:
    ~_WebBrowser() = default;
};

class WebBrowser final : public DispatchObject<WebBrowser, _WebBrowser> {
public:
    struct DispId {
        static constexpr DISPID Visible = 402;
        static constexpr DISPID Navigate2 = 500;
    };

    static const DispatchTable<WebBrowser>& dispatchTable();

    void Navigate2(const std::string& URL);
    bool Visible() const { return visible_; }
    void setVisible(bool visible);

    // The address navigated to last ("" before the first).
    const std::string& url() const { return url_; }

private:
    void openPending();

    std::string url_;
    bool visible_ = false;
    bool opened_ = true;  // nothing waits to be opened
};

}  // namespace platform
