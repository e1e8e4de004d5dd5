#pragma once
// The embedded web view of the interactive sign-in: it covers the stage, shows
// the provider's pages and reports the title of each page it shows.
#include <functional>
#include <string>

namespace vantor::platform {

struct Viewport {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

class SignInView {
public:
    virtual ~SignInView() = default;
    // A fresh view replaces any earlier one, attached to the stage at `viewport`.
    // Each page title it shows is reported later, as an event.
    virtual void open(const Viewport& viewport, std::function<void(const std::string& title)> onTitle) = 0;
    virtual void setViewport(const Viewport& viewport) = 0;
    virtual void load(const std::string& url) = 0;
    virtual void dispose() = 0;

    // Why a view ended without a sign-in answer in its title.
    enum class Abort {
        LoadFailed,    // the provider's page could not be loaded
        ClosedByUser,  // the user left the view (back button, close)
        ViewFailed,    // the view itself ended (its process crashed or was killed)
    };
    // Optional: reports, later and as an event, a view that ends without an answer, so the run
    // can end with a message instead of waiting. Set before open(); a view that never reports
    // leaves the sign-in to its titles.
    // NOLINTNEXTLINE(performance-unnecessary-value-param): a sink, kept by the views that report aborts
    virtual void setOnAbort(std::function<void(Abort)> onAbort) { (void)onAbort; }
};

}  // namespace vantor::platform
