#pragma once

#include "stats/BaseUpdater.h"

#include <string>

namespace tesvara {

// The one ping at the first showing of the viewer after an install or an
// update: armed by the welcome flow, sent at most once per process.
// Program's thread only.
class LaunchPingUpdater : public BaseUpdater {
public:
    static LaunchPingUpdater* instance();

    // The system uses instance(); tests make their own.
    LaunchPingUpdater();

    // "i", "u" or empty.
    void setType(const std::wstring& type) { type_ = type; }
    const std::wstring& type() const { return type_; }
    void arm() { armed_ = true; }
    bool isArmed() const { return armed_; }
    // Sends the ping when armed and a type and an update server are set;
    // disarms.
    void start() override;

    // Empty when no update server is set.
    static std::wstring endpoint();

protected:
    void update() override {}
    void onSuccess(const boost::shared_ptr<DomNode>&, const std::wstring&, const std::vector<char>&) override {}
    void onFailure(const std::wstring&) override {}

private:
    std::wstring type_;
    bool armed_ = false;
};

} // namespace tesvara
