// dom-dump FILE [--xml]: parses a file as the system parses downloaded pages
// (or, with --xml, XML documents) and prints the tree it sees, one node a
// line.

#include "core/utils/TextUtils.h"
#include "support/DomDump.h"

#include <cstring>
#include <fstream>
#include <iostream>
#include <iterator>

int main(int argc, char** argv)
{
    const char* path = nullptr;
    int files = 0;
    bool xml = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--xml") == 0)
            xml = true;
        else {
            path = argv[i];
            ++files;
        }
    }
    if (files != 1) {
        std::cerr << "usage: dom-dump FILE [--xml]" << std::endl;
        return 2;
    }
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        std::cerr << "dom-dump: cannot read " << path << std::endl;
        return 1;
    }
    const std::vector<char> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    std::wstring refusal;
    const boost::shared_ptr<tesvara::DomDocument> document = tesvara::test::parseDocument(bytes, xml, &refusal);
    if (!document) {
        std::cerr << "dom-dump: " << path << " does not parse as " << (xml ? "XML" : "HTML") << ": "
                  << tesvara::toUtf8(refusal) << std::endl;
        return 1;
    }
    tesvara::test::dumpDocument(*document, std::cout);
    return 0;
}
