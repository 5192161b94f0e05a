/*
 * Notices at start that this version has not been reported yet, opens the welcome page and posts
 * the welcome report. The stored "Version" drives it all: start() compares it with the running
 * build, and only onSuccess() writes it, so an unanswered report is repeated at the next start.
 * The reply may also name a partner, which goes to the installed hooks.
 */
#include "stats/WelcomeUpdater.h"

#include "core/utils/DomNode.h"
#include "core/utils/HtmlText.h"
#include "core/utils/Storage.h"
#include "core/utils/TextUtils.h"
#include "stats/LaunchPingUpdater.h"
#include "stats/ReportServers.h"
#include "stats/Stats.h"

namespace tesvara {

namespace {

const wchar_t* const kGroup = L"Misc";

struct Hooks {
    WelcomeUpdater::OpenUrlHook openUrl;
    WelcomeUpdater::PartnerIdHook partnerId;
    WelcomeUpdater::PartnerOpenSearchHook partnerOpenSearch;
};

Hooks& hooks()
{
    // Allocated once and not deleted, so the hooks stay valid while the program shuts down.
    static Hooks* installed = new Hooks;
    return *installed;
}

} // namespace

WelcomeUpdater* WelcomeUpdater::instance()
{
    static WelcomeUpdater* updater = new WelcomeUpdater;
    return updater;
}

WelcomeUpdater::WelcomeUpdater() : BaseUpdater(0) {}

std::wstring WelcomeUpdater::installType()
{
    return instance()->type_;
}

std::wstring WelcomeUpdater::endpoint()
{
    return ReportServers::updateServer(L"/cgi-bin/welcome6.php");
}

void WelcomeUpdater::setHooks(const OpenUrlHook& openUrl, const PartnerIdHook& partnerId,
                              const PartnerOpenSearchHook& partnerOpenSearch)
{
    hooks() = Hooks{openUrl, partnerId, partnerOpenSearch};
}

void WelcomeUpdater::start()
{
    Storage* storage = Storage::getInstance();
    const std::wstring version = fromUtf8(Stats::buildVersion);
    std::wstring stored;
    int installTypeId = 2;
    // No stored version means a first install, type "i" with id 2. A different one means an
    // update, "u" with id 3. The same one, ignoring case, ends the start here.
    if (!storage->getValue(L"Prefs", kGroup, L"Version", stored)) {
        type_ = L"i";
    } else if (equalsIgnoreCase(stored, version)) {
        return;
    } else {
        installTypeId = 3;
        type_ = L"u";
    }
    LaunchPingUpdater::instance()->arm();

    // Without a product site there is no page to open, and the page stays
    // wanted for a start that has one.
    const std::wstring page = ReportServers::productSite(L"/welcome/");
    std::wstring show;
    if (!page.empty() &&
        (!storage->getValue(L"Prefs", kGroup, L"ShowWelcomeOnUpdate", show) || equalsIgnoreCase(show, L"true"))) {
        // Turned off before opening, so that starts which repeat an unanswered report don't open
        // the page again.
        storage->setValue(L"Prefs", kGroup, L"ShowWelcomeOnUpdate", L"false");
        if (hooks().openUrl)
            hooks().openUrl(ReportServers::withInstallQuery(page, type_), true, true);
    }

    // Without an update server nothing is reported, and "Version" stays as
    // it is: a later start with one reports this install.
    const std::wstring url = endpoint();
    if (url.empty())
        return;
    std::vector<char> body;
    Stats::instance()->welcomeFormBody(installTypeId, body);
    sendPost(url, L"application/x-www-form-urlencoded", body);
}

void WelcomeUpdater::onSuccess(const boost::shared_ptr<DomNode>& root, const std::wstring&, const std::vector<char>&)
{
    Storage* storage = Storage::getInstance();
    storage->setValue(L"Prefs", kGroup, L"Version", fromUtf8(Stats::buildVersion));
    // Makes the page wanted again for the next version; for this one, the "Version" just stored
    // stops start() earlier.
    storage->setValue(L"Prefs", kGroup, L"ShowWelcomeOnUpdate", L"true");

    const boost::shared_ptr<DomNode> partner = root->firstChildByTag(L"partner");
    const boost::shared_ptr<DomNode> pid = partner ? partner->firstChildByTag(L"pid") : boost::shared_ptr<DomNode>();
    // A "pid" is only found inside a "partner", so past this point partner is not null either.
    if (!pid)
        return;
    if (hooks().partnerId)
        hooks().partnerId(pid->text());
    const boost::shared_ptr<DomNode> openSearch = partner->firstChildByTag(L"openSearch");
    if (!openSearch || !openSearch->hasAttribute(L"href"))
        return;
    if (hooks().partnerOpenSearch)
        hooks().partnerOpenSearch(urlDecode(openSearch->getAttribute(L"href")));
}

} // namespace tesvara
