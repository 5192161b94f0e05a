#pragma once

#include "render/Bitmap.h"
#include "ui/widgets/DragDestination.h"
#include "ui/widgets/ListViewCell.h"
#include "ui/widgets/MiniImageCell.h"

#include <string>

namespace tesvara {

// The row of the messaging lists that starts drags and takes drops: an
// avatar, a title, a faint separator above and a blue highlight while a drop
// it would accept hovers over it. A drag to the right of more than 5 pixels
// starts the subclass's own drag; a release without one is a click. A
// disabled row is never hit and refuses drops. Program's thread only.
class EndpointListCell : public ListViewCell, public DragDestination {
public:
    EndpointListCell();
    ~EndpointListCell() override;

    // A new text drops the rendered title.
    void setTitle(const std::wstring& title);
    const std::wstring& title() const { return title_; }
    void setDisabled(bool disabled) { disabled_ = disabled; }
    bool isDisabled() const { return disabled_; }
    bool dropHighlight() const { return dropHighlight_; }
    MiniImageCell& avatar() { return avatar_; }

    Layer* hitTest(const Vec2& point, const Matrix4& base) override;
    void layout() override;
    void draw(Window* window) override;
    bool mouseDown(LayerEvent& event) override;
    void mouseDragged(LayerEvent& event) override;
    void mouseUp(LayerEvent& event) override;

    int dragEntered(const DragInfo& info) override;
    int dragUpdated(const DragInfo& info) override;
    void dragExited(const DragInfo& info) override;
    bool performDrop(const DragInfo& info) override;

    // Nothing by default.
    virtual void clicked();
    // Starts the row's drag through ViewerServices::beginDrag; nothing by
    // default.
    virtual void beginDragging();
    // True by default.
    virtual bool canAcceptDrop(const DragInfo& info);
    // False by default.
    virtual bool acceptDrop(const DragInfo& info);

private:
    void renderTitle();
    int updateHighlight(const DragInfo& info);

    MiniImageCell avatar_;
    std::wstring title_;
    BitmapRef titleBitmap_;
    bool disabled_ = false;
    bool dropHighlight_ = false;
};

} // namespace tesvara
