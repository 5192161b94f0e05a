#pragma once

#include "AtlasCanvas.h"
#include "AtlasText.h"

#include <functional>
#include <initializer_list>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace tesvara::atlas {

// Draws each named piece of the interface atlas onto a canvas of the piece's
// own size, in one flat style: soft dark-grey panels, light icons and one
// accent colour. A piece's look adapts to the size the table gives it.
class UiPartsPainters {
public:
    using Painter = std::function<void(AtlasCanvas&)>;

    explicit UiPartsPainters(AtlasText& text);

    // The painter of a piece, or null when there is none.
    const Painter* find(const std::string& name) const;
    std::vector<std::string> names() const;

private:
    void add(const std::string& name, Painter painter);
    // A button face and its pressed face ("<name>.dn").
    void addGlyphButton(const std::string& name, const Shape& glyph, float glyphSize);
    void addRoundButton(const std::string& name, const Shape& glyph);
    void addLabelButton(const std::string& name, const std::string& label, int pixels);
    void addAccentButton(const std::string& name, const std::string& label, int pixels);
    void addTile(const std::string& name, const Shape& glyph, const std::string& label);
    void addTab(const std::string& name, const std::string& label, const Shape& arrow);
    // Pieces copied out of a larger image drawn once for a whole family, each
    // from its own top-left corner in that image.
    struct Cut {
        std::string name;
        int x;
        int y;
    };
    void addCuts(const std::shared_ptr<AtlasCanvas>& source, std::initializer_list<Cut> cuts);

    void addPanels();
    void addFrames();
    void addBars();
    void addTopBar();
    void addLowerBar();
    void addDetail();
    void addButtons();
    void addIcons();
    void addFeedIcons();
    void addMessaging();
    void addAbout();

    AtlasText& text_;
    std::map<std::string, Painter> painters_;
};

} // namespace tesvara::atlas
