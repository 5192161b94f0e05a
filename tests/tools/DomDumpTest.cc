// test-labels: platform-dom hostile-input
#include "support/DomDump.h"

#include "core/utils/TextUtils.h"
#include "support/ChildProcess.h"
#include "support/HostilePages.h"
#include "support/ProcessMemory.h"
#include "support/SanitizerBuild.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <iostream>
#include <sstream>
#include <streambuf>

using namespace tesvara;

namespace {

std::string dump(const std::string& text, bool xml)
{
    const boost::shared_ptr<DomDocument> document = test::parseDocument(std::vector<char>(text.begin(), text.end()), xml);
    EXPECT_TRUE(document) << text;
    return document ? test::dumpDocument(*document) : std::string();
}

TEST(DomDumpTest, HtmlTree)
{
    EXPECT_EQ(dump("<!-- top --><P ID=a Class=b>x \"y\"\n<i>z</i><br></p>", false),
              "<!-- top -->\n"
              "<html>\n"
              "  <head>\n"
              "  <body>\n"
              "    <p>\n"
              "      class=\"b\"\n"
              "      id=\"a\"\n"
              "      \"x \\\"y\\\"\\n\"\n"
              "      <i>\n"
              "        \"z\"\n"
              "      <br>\n");
}

TEST(DomDumpTest, XmlTree)
{
    EXPECT_EQ(dump("<?xml version=\"1.0\"?><!-- c --><r b=\"2\" a=\"1\"><x>t</x><![CDATA[d]]></r>", true),
              "<!--c-->\n"
              "<r>\n"
              "  a=\"1\"\n"
              "  b=\"2\"\n"
              "  <x>\n"
              "    \"t\"\n"
              "  \"d\"\n");
}

// Counts what is written to it, and keeps none of it.
class CountingBuffer : public std::streambuf {
public:
    size_t bytes() const { return bytes_; }

protected:
    int overflow(int c) override
    {
        ++bytes_;
        return c;
    }
    std::streamsize xsputn(const char*, std::streamsize count) override
    {
        bytes_ += static_cast<size_t>(count);
        return count;
    }

private:
    size_t bytes_ = 0;
};

TESVARA_CHILD_MAIN(walkWhole)
{
    const size_t bytes = std::stoul(std::getenv("MEGABYTES")) << 20;
    const std::string html = std::getenv("PAGE") == std::string("table")
        ? test::repeatedTo(bytes, "<table>", "<p>x")
        : test::repeatedTo(bytes, "<body>", "</p>");
    std::wstring refusal;
    size_t written = 0;
    {
        const boost::shared_ptr<DomDocument> document
            = test::parseDocument(std::vector<char>(html.begin(), html.end()), false, &refusal);
        if (document) {
            CountingBuffer counted;
            std::ostream out(&counted);
            test::dumpDocument(*document, out);
            written = counted.bytes();
        }
    }
    std::cout << test::processStatusBytes("VmHWM") << " " << written << " " << toUtf8(refusal);
    return 0;
}

// A page of millions of empty elements, all children of one, is refused or
// walked whole through the document interface in less than a gigabyte:
// the parse counts what a walk holds at its widest.
TEST(DomDumpTest, PagesOfMillionsOfElementsAreRefusedOrWalkedUnderAGigabyte)
{
    if (test::kSanitizerBuild)
        GTEST_SKIP() << "the sanitizer's shadow of the memory and its quarantine move the process's figures";
    const struct {
        const char* page;
        const char* megabytes;
    } cases[] = {
        // Five million paragraphs made by their end tags, under the body.
        {"paragraph ends", "20"},
        // Two and a half million paragraphs of one letter, each put before
        // the table.
        {"table", "10"},
    };
    for (const auto& c : cases) {
        std::string report;
        ASSERT_EQ(test::runChild("walkWhole", {{"PAGE", c.page}, {"MEGABYTES", c.megabytes}}, &report), 0)
            << c.page;
        std::istringstream read(report);
        size_t peak = 0;
        size_t written = 0;
        read >> peak >> written;
        std::string refusal;
        std::getline(read >> std::ws, refusal);
        EXPECT_TRUE(written > 0 || refusal == "builds too many elements") << c.page << ": " << report;
        EXPECT_LT(peak, size_t(1) << 30) << c.page << ": " << report;
    }
}

} // namespace
