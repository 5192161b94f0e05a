// Draws the interface atlas "uiparts.png": every piece of the built-in piece
// table, at the rectangle the table gives it.
//
//   uiparts-generator OUTPUT.png REGULAR.ttf BOLD.ttf

#include "AtlasCanvas.h"
#include "AtlasText.h"
#include "UiPartsPainters.h"

#include "render/UiPartsTable.h"

#include <algorithm>
#include <cstdio>
#include <set>
#include <string>
#include <vector>

using tesvara::UiPart;
using tesvara::UiPartsTable;
using namespace tesvara::atlas;

namespace {

// Repeats each piece's border pixels into the free pixel around it, so that
// filtered sampling at a stretched piece's edge does not pull in emptiness.
void extrudeEdges(AtlasCanvas& atlas)
{
    const int w = atlas.width(), h = atlas.height();
    // 0 is free, 1 belongs to a piece and 2 is a border already filled. All pieces are marked
    // before a border is written, so a border can't overwrite a neighbour that comes later in the
    // table.
    std::vector<char> taken(static_cast<size_t>(w) * h, 0);
    for (const UiPart* p = UiPartsTable::begin(); p != UiPartsTable::end(); ++p) {
        for (int y = p->top; y < p->top + p->height; ++y) {
            for (int x = p->left; x < p->left + p->width; ++x)
                taken[static_cast<size_t>(y) * w + x] = 1;
        }
    }
    for (const UiPart* p = UiPartsTable::begin(); p != UiPartsTable::end(); ++p) {
        // Runs one pixel past the piece on every side, corners included.
        for (int y = p->top - 1; y <= p->top + p->height; ++y) {
            for (int x = p->left - 1; x <= p->left + p->width; ++x) {
                if (x < 0 || y < 0 || x >= w || y >= h || taken[static_cast<size_t>(y) * w + x])
                    continue;
                // Clamping finds the nearest pixel of the piece. For left 10 and width 5, x runs
                // from 9 to 15; 9 reads column 10 and 15 reads column 14.
                const int sx = std::min(std::max(x, p->left), p->left + p->width - 1);
                const int sy = std::min(std::max(y, p->top), p->top + p->height - 1);
                atlas.copyPixel(sx, sy, x, y);
                // Where two pieces share a free pixel, the one earlier in the table keeps it.
                taken[static_cast<size_t>(y) * w + x] = 2;
            }
        }
    }
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s OUTPUT.png REGULAR.ttf BOLD.ttf\n", argv[0]);
        return 2;
    }
    AtlasText text(argv[2], argv[3]);
    if (!text.ok()) {
        std::fprintf(stderr, "uiparts-generator: %s\n", text.error().c_str());
        return 1;
    }
    // The painters hold a reference to text, so text has to be declared first and live longer.
    UiPartsPainters painters(text);
    AtlasCanvas atlas(UiPartsTable::imageWidth, UiPartsTable::imageHeight);

    // Faults are gathered rather than ending the loop, so one run reports them all.
    bool failed = false;
    std::set<std::string> drawn;
    for (const UiPart* p = UiPartsTable::begin(); p != UiPartsTable::end(); ++p) {
        const UiPartsPainters::Painter* painter = painters.find(p->name);
        if (!painter) {
            std::fprintf(stderr, "uiparts-generator: no painter for \"%s\"\n", p->name);
            failed = true;
            continue;
        }
        // Painters lay themselves out from the canvas size, so each piece gets a blank canvas of
        // its own size and can't spill onto its neighbours.
        AtlasCanvas piece(p->width, p->height);
        (*painter)(piece);
        if (piece.isFullyTransparent()) {
            std::fprintf(stderr, "uiparts-generator: \"%s\" came out empty\n", p->name);
            failed = true;
        }
        atlas.copyFrom(piece, 0, 0, p->width, p->height, p->left, p->top);
        drawn.insert(p->name);
    }
    // The reverse check: a painter whose name no piece used, for instance after a piece was
    // renamed.
    for (const std::string& name : painters.names()) {
        if (!drawn.count(name)) {
            std::fprintf(stderr, "uiparts-generator: \"%s\" is not in the piece table\n", name.c_str());
            failed = true;
        }
    }
    // Leaving here keeps an incomplete atlas from being written.
    if (failed)
        return 1;

    // Has to follow the copying, since it reads the finished pixels back from the atlas.
    extrudeEdges(atlas);
    std::string error;
    if (!atlas.writePng(argv[1], &error)) {
        std::fprintf(stderr, "uiparts-generator: cannot write %s: %s\n", argv[1], error.c_str());
        return 1;
    }
    return 0;
}
