/*
 * Holds the process-wide output actions object, made as the desktop kind on first use unless
 * another was installed.
 */
#include "output/ui/OutputActions.h"

#include <QUrl>
#include <utility>

#include "output/ui/DesktopOutputActions.h"

namespace {

std::unique_ptr<TOutputActions>& Installed() {
    static std::unique_ptr<TOutputActions> actions;
    return actions;
}

}  // namespace

bool IsBrowserAddress(const QString& url) {
    const QUrl address(url, QUrl::StrictMode);
    const QString scheme = address.scheme().toLower();
    return address.isValid() && (scheme == u"http" || scheme == u"https") &&
           !address.host().isEmpty();
}

TOutputActions& OutputActions() {
    std::unique_ptr<TOutputActions>& actions = Installed();
    if (!actions) actions = std::make_unique<TDesktopOutputActions>();
    return *actions;
}

// Hands the previous object to the caller, null if there was none. After installing null, the next
// OutputActions() builds the desktop kind again.
std::unique_ptr<TOutputActions> SetOutputActions(std::unique_ptr<TOutputActions> actions) {
    return std::exchange(Installed(), std::move(actions));
}
