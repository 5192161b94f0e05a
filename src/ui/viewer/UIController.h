#pragma once

namespace tesvara {

// The viewer controller, in the least form the viewer window needs: it counts
// the close requests it is given until the controller itself exists.
class UIController {
public:
    // The singleton, made on first use and kept until the process ends.
    static UIController* instance();

    // Ends the viewer session.
    void close();

    int closeCount() const { return closeCount_; }

private:
    UIController() {}

    int closeCount_ = 0;
};

} // namespace tesvara
