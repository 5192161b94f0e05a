#pragma once

#include "core/utils/sigslot.h"
#include "render/Bitmap.h"
#include "ui/widgets/ListViewCell.h"
#include "ui/widgets/MiniImageCell.h"

#include <boost/shared_ptr.hpp>

#include <memory>
#include <vector>

namespace tesvara {

class InboxThreadCache;

// One conversation of the mail view's list: the thumbnails of its newest
// attachments stacked at the left, the participants (the unread ones in
// bold), a preview of the text and the time. Unread conversations are
// tinted. Program's thread only.
class MailThreadCell : public ListViewCell, public sigslot::has_slots<> {
public:
    explicit MailThreadCell(const boost::shared_ptr<InboxThreadCache>& thread);
    ~MailThreadCell() override;

    const boost::shared_ptr<InboxThreadCache>& thread() const { return thread_; }
    size_t thumbnailCount() const { return thumbnails_.size(); }
    MiniImageCell& thumbnailAt(size_t index) const { return *thumbnails_[index]; }
    bool isSelected() const { return selected_; }
    const BitmapRef& participantsBitmap() const { return participantsBitmap_; }
    const BitmapRef& previewBitmap() const { return previewBitmap_; }
    const BitmapRef& timeBitmap() const { return timeBitmap_; }

    void setSelected(bool selected) override { selected_ = selected; }
    void layout() override;
    void draw(Window* window) override;

private:
    void refreshThumbnails(InboxThreadCache* thread);

    boost::shared_ptr<InboxThreadCache> thread_;
    BitmapRef participantsBitmap_;
    BitmapRef previewBitmap_;
    BitmapRef timeBitmap_;
    std::vector<std::unique_ptr<MiniImageCell>> thumbnails_;
    bool selected_ = false;
};

} // namespace tesvara
