#pragma once

// Replaces the process's developer configuration with the text of a
// "config.xml", as reading the file beside the module would:
//
//   tesvara::test::applyConfigText("<Tesvara><Stats><UpdateServer>127.0.0.1:8080</UpdateServer></Stats></Tesvara>");
//   ...
//   tesvara::test::applyConfigText("<Tesvara/>");   // nothing configured
//   tesvara::test::applySetting("Stats", "ProductSite", "www.example.com");

#include "core/utils/ConfigManager.h"
#include "platform/ie/CXmlDomDocument.h"

#include <string>
#include <vector>

namespace tesvara::test {

inline void applyConfigText(const std::string& text)
{
    ConfigManager::getInstance()->applyConfig(CXmlDomDocument::parse(std::vector<char>(text.begin(), text.end())));
}

// A configuration of that one setting; with a null value, of nothing.
inline void applySetting(const std::string& domain, const std::string& key, const char* value)
{
    applyConfigText(value ? "<Tesvara><" + domain + "><" + key + ">" + value + "</" + key + "></" + domain +
                                "></Tesvara>"
                          : std::string("<Tesvara/>"));
}

} // namespace tesvara::test
