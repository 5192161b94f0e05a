#pragma once

#include "render/Bitmap.h"
#include "render/Layer2D.h"
#include "ui/widgets/AnimatedFloat.h"

#include <string>
#include <utility>
#include <vector>

namespace tesvara {

class FtFont;

// The text field: one line or several lines of text that, by its options,
// can be selected and edited with the mouse and the keyboard. The text lives
// in a gap buffer whose gap follows the caret while the field is edited;
// each line is rendered into a bitmap of its own, drawn with the selection
// and a pulsing caret. Every edit goes through the six virtual text slots,
// so a subclass sees each change. Program's thread only.
class TextLayer : public Layer2D {
public:
    enum Option {
        Selectable = 1,
        Editable = 2,
        KeepCaretVisible = 4,
    };

    // What an owner learns of the field; each does nothing by default.
    class Listener {
    public:
        virtual ~Listener() {}
        virtual void editingBegan(TextLayer* field);
        virtual void editingEnded(TextLayer* field);
        virtual void textChanged(TextLayer* field);
        virtual void focusChanged(TextLayer* field, bool hasFocus);
    };

    explicit TextLayer(float pixelSize);
    ~TextLayer() override;

    // The text colour becomes a light grey; editable adds Editable and
    // Selectable.
    void setFont(float pixelSize, bool editable);
    void setOption(int option, bool on);
    // The colour of the text and the caret, for fields on a light ground;
    // setFont sets the default grey meant for dark panels again.
    void setTextColor(float red, float green, float blue, float opacity);
    const float* textColor() const { return textColor_; }
    int options() const { return options_; }
    void setMultiline(bool multiline);
    bool isMultiline() const { return multiline_; }
    void setListener(Listener* listener) { listener_ = listener; }

    // --- Text slots: every edit of the class goes through these ----------------
    // The text without the gap; valid until the next call.
    virtual const std::wstring& getText();
    // Editing ends first and begins again after; the caret goes to the end.
    // No textChanged is sent.
    virtual void setText(const std::wstring& text);
    // False without Selectable or without a selection.
    virtual bool deleteSelection();
    virtual void deleteCharacter(bool backward);
    virtual void insertCharacter(wchar_t character);
    virtual void insertText(const std::wstring& text);

    // --- Caret and selection ---------------------------------------------------
    // Clamped to the text; the gap follows the caret while editing.
    void setSelection(int anchor, int caret);
    void moveCaret(int index, bool extend);
    void selectAll();
    // The smaller and the larger of anchor and caret.
    std::pair<int, int> selectionRange() const;
    int anchor() const { return anchor_; }
    int caret() const { return caret_; }

    // --- Clipboard -------------------------------------------------------------
    // Each answers false, and changes nothing, when the clipboard fails.
    bool copySelection();
    bool cutSelection();
    bool paste();

    // --- Layout ----------------------------------------------------------------
    // Multi-line: the bounds width by all lines; single line: the text's width
    // by one line.
    Vec2 preferredSize();
    // The text index under a local point, the nearest character boundary.
    int indexAtPoint(const Vec2& point);
    int lineOfIndex(int index) const;
    int lastLineIndex() const;
    // Start of each line followed by the text length.
    const std::vector<int>& lineStarts() const { return lineStarts_; }
    // The line's end without its line break (multi-line fields).
    int lineVisibleEnd(int line);
    int caretLine() const { return caretLine_; }
    size_t lineBitmapCount() const { return lineBitmaps_.size(); }
    FtFont* font() const { return font_; }

    void beginEditing();
    void endEditing();
    bool isEditing() const { return editing_; }
    void scrollCaretIntoView();
    void breakLines(int fromIndex);

    // The buffer's gap, for tests of its growth.
    int gapLengthForTesting() const { return gapLength_; }
    int bufferSizeForTesting() const { return static_cast<int>(buffer_.size()); }

    bool acceptsFocus() override;
    void update(Window* window) override;
    void layout() override;
    void draw(Window* window) override;
    bool mouseDown(LayerEvent& event) override;
    void mouseDragged(LayerEvent& event) override;
    void mouseUp(LayerEvent& event) override;
    // False: the wheel goes on to an enclosing scroll layer.
    bool scrollWheel(LayerEvent& event) override;
    bool keyDown(LayerEvent& event) override;
    void charInput(LayerEvent& event) override;
    bool becomeFocus() override;
    bool resignFocus() override;
    void detachedFromWindow(Window* next) override;

private:
    int textLength() const { return static_cast<int>(buffer_.size()) - gapLength_; }
    int gapStart() const { return gapEnd_ - gapLength_; }
    wchar_t charAt(int index) const;
    std::wstring textRange(int from, int to) const;
    // The characters [from, to) in one piece: in the buffer when the gap
    // does not split them, else copied into `scratch`.
    const wchar_t* contiguous(int from, int to, std::wstring& scratch) const;
    float measure(int from, int to);
    int lineStart(int line) const;
    bool hasFocus() const;

    // Gap buffer.
    void openGap();
    void closeGap();
    void moveGap(int caret);
    void growGap(int length);
    // Outside editing an edit places an empty gap at the caret and closes it
    // afterwards, so the buffer then holds the text alone again.
    void placeGapForEdit();
    void finishEdit();

    void setCaret(int index);
    void restartBlink();
    void stopAutoScroll();
    void textDidChange();

    bool reRender_ = true;
    int options_ = Selectable | KeepCaretVisible;
    int anchor_ = 0;
    int caret_ = 0;
    AnimatedFloat caretBlink_;
    AnimatedFloat autoScroll_;
    bool multiline_ = false;
    std::wstring buffer_;
    std::wstring textCopy_;
    FtFont* font_ = nullptr;
    float selectionColor_[4] = {0.0f, 0.5f, 1.0f, 0.4f};
    float textColor_[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    std::vector<int> lineStarts_;
    std::vector<BitmapRef> lineBitmaps_;
    int gapEnd_ = 0;
    int gapLength_ = 0;
    int caretLine_ = 0;
    bool editing_ = false;
    Listener* listener_ = nullptr;
};

} // namespace tesvara
