#pragma once

#include "render/Layer.h"

#include <string>

namespace tesvara {

// The central status box of the heads-up display, in its least form: it
// remembers what it was asked to say. Program's thread only.
class StatusPanel : public Layer {
public:
    enum Message { None, Loading, Searching, NoResults, LoadFailed };

    StatusPanel();

    void showLoading();
    void showSearching(const std::wstring& terms, const std::wstring& providerName);
    void showNoResults();
    void showLoadFailed(const std::wstring& word);
    void hide();

    // None once hidden.
    Message message() const { return message_; }

private:
    void show(Message message);

    Message message_ = None;
};

} // namespace tesvara
