#pragma once

#include "ui/widgets/TextLayer.h"

#include <string>

namespace tesvara {

// A text field that shows one mask character per typed character and keeps
// the typed text apart: it is drawn, measured, copied and cut as masks
// only, and leaves the field only through getText. Program's thread only.
class PasswordTextLayer : public TextLayer {
public:
    static const wchar_t kMaskCharacter = L'\u25CF';

    explicit PasswordTextLayer(float pixelSize);
    ~PasswordTextLayer() override;

    // The typed text.
    const std::wstring& getText() override;
    void setText(const std::wstring& text) override;
    bool deleteSelection() override;
    void deleteCharacter(bool backward) override;
    void insertCharacter(wchar_t character) override;
    void insertText(const std::wstring& text) override;

    // The text the field itself holds and draws: masks only.
    const std::wstring& shownTextForTesting() { return TextLayer::getText(); }

private:
    std::wstring hiddenText_;
};

} // namespace tesvara
