// tesvara-selftest [--config FILE] NAME...
//
// Runs the built-in developer self-tests by name, one after another in one
// process (some refuse a second run in the same process, as they would in a
// browser). They print to the standard output; the log goes where the
// developer configuration sends it. `--list` prints the names.

#include "core/msg/test/MarshallTest.h"
#include "core/msg/test/MessageTest.h"
#include "core/utils/ConfigManager.h"
#include "test/CoreSelfTests.h"
#include "core/utils/TextUtils.h"
#include "platform/ie/CXmlDomDocument.h"

#include <cstring>
#include <fstream>
#include <functional>
#include <iostream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

using namespace tesvara;

namespace {

// The table is built on the first call and lives until the process ends, so callers may keep the
// reference. The map orders it by name, so the names are listed in sorted order, not in the order
// written here.
const std::map<std::string, std::function<void()>>& selfTests()
{
    // Each key has to be unique: when two entries share a name, the map keeps just one and the
    // other test could not be reached.
    static const std::map<std::string, std::function<void()>> tests = {
        {"archiveTest", [] { MarshallTest::archiveTest(); }},
        {"sqliteTest", [] { MarshallTest::sqliteTest(); }},
        {"marshallSqliteTest", [] { marshallSqliteTest(); }},
        {"listTest", [] { listTest(); }},
        {"xmlEscapeTest", [] { xmlEscapeTest(); }},
        {"base64Test", [] { base64Test(); }},
        {"sha256Test", [] { sha256Test(); }},
        {"printElapsedTime", [] { printElapsedTime(); }},
        {"dateTest", [] { dateTest(); }},
        {"boolTest", [] { boolTest(); }},
        {"allContactsTest", [] { allContactsTest(); }},
        {"gzipTest", [] { gzipTest(); }},
        {"contactXmlTest", [] { contactXmlTest(); }},
        {"addContactsTest", [] { addContactsTest(); }},
        {"prepareTestContacts", [] { prepareTestContacts(); }},
        {"contactMatchTest", [] { contactMatchTest(); }},
        {"contactSortTest", [] { contactSortTest(); }},
        {"regexTest", [] { regexTest(); }},
        {"headerFieldTest", [] { headerFieldTest(); }},
        {"setUp", [] { MessageTest::setUp(); }},
        {"testSortOrders", [] { MessageTest::testSortOrders(); }},
        {"testConversations", [] { MessageTest::testConversations(); }},
        {"testThreads", [] { MessageTest::testThreads(); }},
        {"printOrders", [] { MessageTest::printOrders(); }},
        {"printRequestBodies", [] { MessageTest::printRequestBodies(); }},
        {"requestMessageList", [] { MessageTest::requestMessageList(); }},
    };
    return tests;
}


bool applyConfigFile(const char* path)
{
    // Binary mode hands the parser the bytes exactly as stored, with no newline translation.
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        std::cerr << "tesvara-selftest: cannot read " << path << std::endl;
        return false;
    }
    // The extra parentheses around the first iterator keep this from being read as a function
    // declaration. The second iterator, made without a stream, marks the end of input.
    const std::vector<char> body((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    ConfigManager::getInstance()->applyConfig(CXmlDomDocument::parse(body));
    return true;
}

int usage()
{
    std::cerr << "usage: tesvara-selftest [--config FILE] NAME...  (--list for the names)" << std::endl;
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    std::vector<std::string> names;
    // Arguments take effect as they are reached, while tests wait until the loop is done. A
    // configuration therefore applies to every named test, even when it follows the names.
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--config") == 0) {
            // The increment steps onto the file name. With "--config" as the last of two
            // arguments, i goes from 1 to 2, equals argc, and the short circuit keeps the null
            // argv[2] from being opened.
            if (++i == argc || !applyConfigFile(argv[i]))
                return usage();
        } else if (std::strcmp(argv[i], "--list") == 0) {
            for (const auto& test : selfTests())
                std::cout << test.first << std::endl;
            return 0;
        } else {
            names.push_back(argv[i]);
        }
    }
    if (names.empty())
        return usage();
    // All names are checked before any test runs, so a mistyped last name does not leave the
    // earlier tests already executed.
    for (const std::string& name : names)
        if (!selfTests().count(name)) {
            std::cerr << "tesvara-selftest: no self-test named " << name << std::endl;
            return usage();
        }
    // Tests run in command line order, and a name given twice is called twice. The lookup cannot
    // throw, as every name was found above.
    for (const std::string& name : names)
        selfTests().at(name)();
    // The tests return nothing, so zero means that they all returned, not that their output was
    // right.
    return 0;
}
