/*
 * Keeps two parallel strings, the typed one in hiddenText_ and a row of masks in the base class.
 * Each edit is applied to both at the same index, with positions read before the base call because
 * that call can move the caret or selection.
 */
#include "ui/msg/PasswordTextLayer.h"

#include <algorithm>

namespace tesvara {

namespace {

std::wstring masks(size_t count)
{
    return std::wstring(count, PasswordTextLayer::kMaskCharacter);
}

} // namespace

PasswordTextLayer::PasswordTextLayer(float pixelSize)
    : TextLayer(pixelSize)
{
}

PasswordTextLayer::~PasswordTextLayer() {}

const std::wstring& PasswordTextLayer::getText()
{
    return hiddenText_;
}

void PasswordTextLayer::setText(const std::wstring& text)
{
    hiddenText_ = text;
    TextLayer::setText(masks(text.size()));
}

bool PasswordTextLayer::deleteSelection()
{
    const std::pair<int, int> range = selectionRange();
    if (!TextLayer::deleteSelection())
        return false;
    const size_t from = std::min(static_cast<size_t>(range.first), hiddenText_.size());
    // With "secret" and a selection from 1 to 3, "ec" goes and "sret" stays under four masks.
    hiddenText_.erase(from, static_cast<size_t>(range.second - range.first));
    return true;
}

void PasswordTextLayer::deleteCharacter(bool backward)
{
    // Backward at caret 3 removes index 2; at caret 0 the index is -1 and the typed text stays
    // unchanged.
    const int at = backward ? caret() - 1 : caret();
    if (at >= 0 && at < static_cast<int>(hiddenText_.size()))
        hiddenText_.erase(static_cast<size_t>(at), 1);
    TextLayer::deleteCharacter(backward);
}

void PasswordTextLayer::insertCharacter(wchar_t character)
{
    const int start = selectionRange().first;
    TextLayer::insertCharacter(kMaskCharacter);
    // The cap keeps the index within the string, since insert throws beyond its end.
    hiddenText_.insert(std::min(static_cast<size_t>(start), hiddenText_.size()), 1, character);
}

void PasswordTextLayer::insertText(const std::wstring& text)
{
    const int start = selectionRange().first;
    TextLayer::insertText(masks(text.size()));
    hiddenText_.insert(std::min(static_cast<size_t>(start), hiddenText_.size()), text);
}

} // namespace tesvara
