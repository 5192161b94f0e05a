#pragma once

// Replaces the process's developer configuration with the text of a
// "config.xml", as reading the file beside the module would:
//
//   tesvara::test::applyConfigText("<Tesvara><Stats><UpdateServer>127.0.0.1:8080</UpdateServer></Stats></Tesvara>");
//   ...
//   tesvara::test::applyConfigText("<Tesvara/>");   // nothing configured

#include "core/utils/ConfigManager.h"
#include "platform/ie/CXmlDomDocument.h"

#include <string>
#include <vector>

namespace tesvara::test {

inline void applyConfigText(const std::string& text)
{
    ConfigManager::getInstance()->applyConfig(CXmlDomDocument::parse(std::vector<char>(text.begin(), text.end())));
}

} // namespace tesvara::test
