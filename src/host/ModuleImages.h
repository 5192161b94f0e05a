#pragma once

// The image files that the module's windows and its toolbar button draw. The
// build lays them beside the module; a module whose images are missing
// would show its popups as empty one-pixel windows, so the host refuses to
// start with it.

#include <string>
#include <vector>

namespace tesvara::host {

class ModuleImages {
public:
    // The files every start needs beside the module.
    static const std::vector<std::string>& names();

    // Those of names() that are not regular files in the module's folder.
    static std::vector<std::string> missing(const std::string& modulePath);

    // The file of an icon the registry names as "MODULE-PATH,NUMBER": the
    // module's icon NUMBER lies beside it as "icon-NUMBER.png". Empty for
    // text of another form.
    static std::string iconFile(const std::wstring& iconText);
};

} // namespace tesvara::host
