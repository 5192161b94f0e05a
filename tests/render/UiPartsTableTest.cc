// test-labels: render-bitmaps
#include "render/UiPartsTable.h"

#include "support/Fixtures.h"

#include <gtest/gtest.h>
#include <png.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

using namespace tesvara;

namespace {

// Every piece name, in the order lookups walk the table.
const char* const kExpectedNames[] = {
    "statuspanel.b", "vidplay.notch.fill", "statuspanel.bg", "statuspanel.l", "statuspanel.t",
    "vidplay.bufhead.fill", "ln.sep", "panel.search.bg", "thumb.shadow.b", "un.search.sep",
    "listview.sel.bg", "ln.bg", "thumb.shadow.l", "pb.mini.m.on", "thumb.shadow.t", "un.bg",
    "panel.splitter.bg", "status.b", "status.bg", "status.l", "w.sel.t", "w.sel.r", "w.sel.l",
    "sidemenu.sel.bg", "status.pb.mid", "am.bg.m", "status.t", "md.bg.top.fill", "w.sel.b",
    "panel.divider", "md.bg.fill", "vidplay.playhead.fill", "field.innershadow",
    "md.bg.edge.shadow", "ln.dot", "panel.splitter.dot", "shared.textfield.bg", "pb.mini.r",
    "pb.mini.r.on", "pb.mini.m", "pb.mini.l", "panel.splitter.handle", "pb.mini.l.on",
    "vidplay.bufhead.lcap", "vidplay.bufhead.rcap", "vidplay.notch.lcap", "vidplay.notch.rcap",
    "vidplay.playhead.lcap", "panel.scroll.bar", "un.path.triangle", "vidplay.sound",
    "status.pb.left", "vidplay.curpos", "am.inbox.count.bg", "am.people.count.bg",
    "msg.recipient.x", "msg.recipient.bg", "panel.resize", "msg.recipient.bg.hover",
    "thumb.shadow.tl", "sa.arrow.16", "sa.arrow", "panel.search.icon", "thumb.shadow.bl",
    "logo.halvoran", "search.clearx", "search.clearx.dn", "ab.clicktoexit", "panel.star.on",
    "panel.star.off", "media.remove.x", "msg.recipient.bg1", "mail.thread.preview.border",
    "site.yahoo", "msg.recipient.bg0", "un.path", "site.friendster", "statuspanel.tl",
    "statuspanel.bl", "status.bl", "status.tl", "site.rss", "status.pb.glow", "md.buffer.glow",
    "un.search.youtube", "un.search.yahoo", "un.search.smugmug", "un.search.photobucket",
    "un.search.google2", "un.search.google", "site.photobucket", "un.search.flickr",
    "un.search.deviantart", "un.search.amazon", "site.fotocommunity", "panel.scroll.up",
    "panel.scroll.up.dn", "sidemenu.sel.r", "site.myspace", "un.search.icon", "site.flickr",
    "w.sel.bl", "w.sel.br", "w.sel.tl", "w.sel.tr", "md.icon.mail.dn", "md.icon.mail",
    "focus.border", "site.live", "discovery", "mail.thread.preview.none", "site.picasa", "site.hi5",
    "site.aol", "site.ask", "site.bebo", "site.deviantart", "site.facebook", "un.back",
    "un.back.dn", "am.view.bg", "icon.close.dn", "icon.close", "site.youtube", "newmessage.dn",
    "site.google", "newmessage", "editcontacts", "editcontacts.dn", "md.newmessage", "site.kodak",
    "md.newmessage.dn", "icon.compose.dn", "icon.compose", "un.search.sel", "vidplay.play",
    "vidplay.play.dn", "icon.servererr", "icon.sentmail", "vidplay.pause", "vidplay.pause.dn",
    "site.local", "sendicon", "md.icon.fit.dn", "md.icon.nofit.dn", "md.icon.nofit", "md.icon.goto",
    "md.icon.goto.dn", "md.icon.fit", "sort.price", "sort.price.dn", "sort.popularity",
    "sort.popularity.dn", "login.login.dn", "login.login", "md.bg.top.right", "ln.pageskip.dn",
    "ln.pageskip", "icon.loading", "icon.notfound", "icon.question", "icon.search", "un.logout",
    "un.logout.dn", "un.login", "un.login.dn", "un.minimize", "un.minimize.dn", "un.close",
    "un.close.dn", "un.home.dn", "un.home", "ln.mode.wall.dn", "ln.mode.detail",
    "ln.mode.detail.dn", "ln.prev.dn", "ln.prev", "ln.next", "ln.next.dn", "ln.mode.wall",
    "send.send.dn", "send.send", "un.search.bg.open", "sm.amazon.r", "sm.discover.d.dn",
    "sm.amazon.r.dn", "sm.discover.d", "sm.discover.r.dn", "sm.discover.r", "ln.halvoran.dn",
    "ln.halvoran", "sm.amazon.d.dn", "sm.amazon.d", "ln.play.dn", "ln.play", "ln.pause",
    "ln.pause.dn", "login.register", "login.register.dn", "panel.bg.popup0", "video.badge",
    "un.search.bg", "ab.share", "ab.share.dn", "ab.feedback", "ab.feedback.dn", "ab.enable",
    "ab.enable.dn", "sa.tesvara", "panel.bg.window", "panel.bg.popup", "sa.bg", "am.bg.b",
    "sa.halvoran", "md.bg",
};

// Pixels are stored row by row from the top without padding, four bytes each in the order red,
// green, blue, alpha.
struct Image {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgba;

    // In an image 10 wide, alpha(2, 1) reads byte (1 * 10 + 2) * 4 + 3 = 51. The coordinates are
    // not checked, so callers first make sure that the image covers the pieces they walk. The cast
    // comes before the multiplication so that the whole index is computed in size_t.
    uint8_t alpha(int x, int y) const { return rgba[(static_cast<size_t>(y) * width + x) * 4 + 3]; }
};

// Decodes in two steps with libpng's simplified API. On failure it returns false with libpng's
// message in error; out may by then already hold the new size, so its contents count only after
// true.
bool readPng(const std::string& path, Image& out, std::string& error)
{
    png_image image{};
    // libpng refuses the structure unless the version is set before the first call; the other
    // fields must start at zero.
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) {
        error = image.message;
        return false;
    }
    // Set between the two read calls, this makes libpng convert whatever the file stores to 8-bit
    // RGBA. It must also precede PNG_IMAGE_SIZE below, which works out the byte count from the
    // format.
    image.format = PNG_FORMAT_RGBA;
    out.width = static_cast<int>(image.width);
    out.height = static_cast<int>(image.height);
    out.rgba.resize(PNG_IMAGE_SIZE(image));
    // A row stride of 0 means tightly packed rows, which the index in alpha() depends on. The null
    // arguments are the background and the colour map, neither of which is needed when alpha is
    // kept and the format has no palette.
    if (!png_image_finish_read(&image, nullptr, out.rgba.data(), 0, nullptr)) {
        error = image.message;
        png_image_free(&image);
        return false;
    }
    // Nothing is left to free here: a successful png_image_finish_read releases libpng's own
    // state.
    return true;
}

// Treats the right and bottom edges as exclusive, so pieces that merely touch do not overlap. A
// piece from 718 with width 27 ends at 745, and a neighbour starting at 745 passes because 745 <
// 745 is false.
bool overlaps(const UiPart& a, const UiPart& b)
{
    return a.left < b.left + b.width && b.left < a.left + a.width && a.top < b.top + b.height
        && b.top < a.top + a.height;
}

} // namespace

TEST(UiPartsTable, HoldsEveryNameInOrder)
{
    // Must stop the test on a mismatch: the loop below advances part once per expected name and
    // would run past the end of a shorter table.
    ASSERT_EQ(UiPartsTable::size(), std::size(kExpectedNames));
    const UiPart* part = UiPartsTable::begin();
    for (const char* name : kExpectedNames) {
        EXPECT_STREQ(part->name, name);
        ++part;
    }
    EXPECT_EQ(part, UiPartsTable::end());
}

TEST(UiPartsTable, KeepsTheGivenRectangles)
{
    // A sample of the table with coordinates written out by hand, as left, top, width and height,
    // so that an accidental shift of a piece is noticed even if names and order stay right.
    const UiPart given[] = {
        {"statuspanel.bg", 7, 336, 1, 186},
        {"w.sel.tl", 806, 461, 21, 21},
        {"focus.border", 906, 461, 21, 21},
        {"icon.close", 747, 435, 27, 24},
        {"icon.close.dn", 718, 435, 27, 24},
        {"vidplay.play", 237, 425, 26, 28},
        {"site.flickr", 736, 461, 68, 21},
        {"panel.bg.window", 154, 52, 83, 148},
        {"logo.halvoran", 915, 509, 49, 13},
        {"md.bg", 648, 1, 109, 109},
    };
    for (const UiPart& want : given) {
        SCOPED_TRACE(want.name);
        const UiPart* got = UiPartsTable::find(want.name);
        // Ends the whole test at the first missing name, since the lines below dereference the
        // result; the trace names the piece.
        ASSERT_NE(got, nullptr);
        EXPECT_EQ(got->left, want.left);
        EXPECT_EQ(got->top, want.top);
        EXPECT_EQ(got->width, want.width);
        EXPECT_EQ(got->height, want.height);
    }
}

TEST(UiPartsTable, FindsNamesExactly)
{
    const UiPart* close = UiPartsTable::find("icon.close");
    ASSERT_NE(close, nullptr);
    EXPECT_STREQ(close->name, "icon.close");
    // Near misses: other case, a missing last letter and a trailing space. Each must give null, so
    // neither prefix matching nor trimming may creep into the lookup. Empty and null names are
    // valid arguments that find nothing.
    EXPECT_EQ(UiPartsTable::find("Icon.Close"), nullptr);
    EXPECT_EQ(UiPartsTable::find("icon.clos"), nullptr);
    EXPECT_EQ(UiPartsTable::find("icon.close "), nullptr);
    EXPECT_EQ(UiPartsTable::find(""), nullptr);
    EXPECT_EQ(UiPartsTable::find(nullptr), nullptr);
    // Sites whose feeds carry no icon of their own have no piece.
    for (const char* name : {"site.currenttv", "site.etsy", "site.googlevideo", "site.metacafe", "site.pbase",
             "site.xkcd"})
        EXPECT_EQ(UiPartsTable::find(name), nullptr) << name;
}

TEST(UiPartsTable, PiecesLieInsideTheImageApart)
{
    for (const UiPart* a = UiPartsTable::begin(); a != UiPartsTable::end(); ++a) {
        SCOPED_TRACE(a->name);
        EXPECT_GT(a->width, 0);
        EXPECT_GT(a->height, 0);
        EXPECT_GE(a->left, 0);
        EXPECT_GE(a->top, 0);
        // 1019 and 523 are also the least image size accepted by the test of the committed image,
        // which is what keeps its pixel reads in range. Change them together.
        EXPECT_LE(a->left + a->width, 1019);
        EXPECT_LE(a->top + a->height, 523);
        // Starting after a covers each pair once, which is enough because overlaps() gives the
        // same answer in either order.
        for (const UiPart* b = a + 1; b != UiPartsTable::end(); ++b)
            EXPECT_FALSE(overlaps(*a, *b)) << "overlaps " << b->name;
    }
}

TEST(UiPartsImage, CommittedImageShowsEveryPiece)
{
    Image image;
    std::string error;
    ASSERT_TRUE(readPng(test::dataPath("uiparts.png"), image, error)) << error;
    // Together with the table's bounds checked above, these two lines keep alpha() inside the
    // buffer.
    ASSERT_GE(image.width, 1019);
    ASSERT_GE(image.height, 523);
    for (const UiPart* p = UiPartsTable::begin(); p != UiPartsTable::end(); ++p) {
        bool visible = false;
        // Both loops end at the first pixel with any alpha, so one faint pixel is enough for a
        // piece to pass.
        for (int y = p->top; y < p->top + p->height && !visible; ++y) {
            for (int x = p->left; x < p->left + p->width && !visible; ++x)
                visible = image.alpha(x, y) > 0;
        }
        EXPECT_TRUE(visible) << p->name << " is fully transparent";
    }
}

// The committed image is the generator's output: a change of the table or of
// the painters without refreshing it (target update-uiparts) fails here.
TEST(UiPartsImage, GeneratorReproducesTheCommittedImage)
{
    Image committed, generated;
    std::string error;
    ASSERT_TRUE(readPng(test::dataPath("uiparts.png"), committed, error)) << error;
    ASSERT_TRUE(readPng(test::outputPath("uiparts.png"), generated, error)) << error;
    // Equal sizes let one index serve both buffers below.
    ASSERT_EQ(committed.width, generated.width);
    ASSERT_EQ(committed.height, generated.height);
    for (const UiPart* p = UiPartsTable::begin(); p != UiPartsTable::end(); ++p) {
        // Largest difference in any channel of any pixel, restarted for each piece so that a
        // failure names the piece at fault. Pixels between the pieces are not compared.
        int worst = 0;
        for (int y = p->top; y < p->top + p->height; ++y) {
            for (int x = p->left; x < p->left + p->width; ++x) {
                // Byte offset of the pixel's red channel; k then steps through all four. The bytes
                // are promoted to int before the subtraction, so a negative difference survives
                // until std::abs.
                const size_t i = (static_cast<size_t>(y) * committed.width + x) * 4;
                for (int k = 0; k < 4; ++k)
                    worst = std::max(worst, std::abs(committed.rgba[i + k] - generated.rgba[i + k]));
            }
        }
        // One step of 255 is tolerated for rounding: 200 against 199 passes, 200 against 198
        // fails.
        EXPECT_LE(worst, 1) << p->name << " differs from the generator's drawing";
    }
}
