#pragma once

#include "stats/BaseUpdater.h"

#include <boost/function.hpp>

#include <string>

namespace tesvara {

// Runs once at the service start: tells an install or an update of the build
// from the stored "Version" (group "Misc"), opens the product's welcome page
// when that is wanted and a product site is set, arms the launch ping and
// posts the welcome report when an update server is set; the reply names the
// download partner. Program's thread only.
class WelcomeUpdater : public BaseUpdater {
public:
    static WelcomeUpdater* instance();

    // The system uses instance(); tests make their own.
    WelcomeUpdater();

    // "i" after an install, "u" after an update, otherwise empty.
    static std::wstring installType();
    const std::wstring& type() const { return type_; }

    void start() override;

    // Empty when no update server is set.
    static std::wstring endpoint();

    // What the welcome flow asks of the browser and the download partner,
    // installed when the services start (the updaters know neither): open a
    // page, and take the partner's id and its OpenSearch description address.
    typedef boost::function<void(const std::wstring& url, bool newTab, bool foreground)> OpenUrlHook;
    typedef boost::function<void(const std::wstring& id)> PartnerIdHook;
    typedef boost::function<void(const std::wstring& url)> PartnerOpenSearchHook;
    static void setHooks(const OpenUrlHook& openUrl, const PartnerIdHook& partnerId,
                         const PartnerOpenSearchHook& partnerOpenSearch);

protected:
    void update() override {}
    void onSuccess(const boost::shared_ptr<DomNode>& root, const std::wstring& text,
                   const std::vector<char>& body) override;
    void onFailure(const std::wstring&) override {}

private:
    std::wstring type_;
};

} // namespace tesvara
