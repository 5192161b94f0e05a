// test-labels: hostile-input
// Pages cut short inside a character reference in an attribute's value are
// read within their bytes, whatever lies after them in memory.
#include "platform/shim/html/HtmlDocument.h"

#include <gtest/gtest.h>

#include <sys/mman.h>
#include <unistd.h>

#include <cstring>
#include <stdexcept>
#include <string>
#include <string_view>

using namespace tesvara::shim;

namespace {

// Bytes that end where a page of memory ends, with a page after them that
// nothing may read: a read past their end stops the program.
class BytesBeforeAGuardPage {
public:
    explicit BytesBeforeAGuardPage(std::string_view bytes)
    {
        const size_t page = static_cast<size_t>(::sysconf(_SC_PAGESIZE));
        size_ = (bytes.size() + page - 1) / page * page + page;
        void* mapped = ::mmap(nullptr, size_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (mapped == MAP_FAILED)
            throw std::runtime_error("no memory mapped");
        base_ = static_cast<char*>(mapped);
        char* guard = base_ + size_ - page;
        if (::mprotect(guard, page, PROT_NONE) != 0)
            throw std::runtime_error("no guard page");
        std::memcpy(guard - bytes.size(), bytes.data(), bytes.size());
        view_ = std::string_view(guard - bytes.size(), bytes.size());
    }
    ~BytesBeforeAGuardPage() { ::munmap(base_, size_); }
    BytesBeforeAGuardPage(const BytesBeforeAGuardPage&) = delete;
    BytesBeforeAGuardPage& operator=(const BytesBeforeAGuardPage&) = delete;

    std::string_view view() const { return view_; }

private:
    char* base_ = nullptr;
    size_t size_ = 0;
    std::string_view view_;
};

} // namespace

TEST(HtmlCutShortPages, APageEndingInsideAReferenceInAnAttributeIsReadWithinItsBytes)
{
    // The parser looks at the byte after a named reference in an attribute
    // (it keeps "&amp=" as written). A page that ends there, as one cut off
    // inside a link's query does, ends its tag at the end of the file: the
    // tag is dropped, and the page is an empty one.
    const struct {
        const char* page;
        const char* contentType;
    } cases[] = {
        {"<a href=\"&amp", ""},
        {"<a href=\"x&copy", ""},
        {"<p title=\"&AMP", ""},
        {"<a href=&amp", ""},
        {"<a href='&amp", ""},
        // Read in another encoding than UTF-8, and with a byte-order mark.
        {"<a href=\"&amp", "text/html; charset=windows-1252"},
        {"\xef\xbb\xbf<a href=\"&amp", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.page);
        const BytesBeforeAGuardPage bytes(c.page);
        std::string refusal;
        const boost::shared_ptr<HtmlDocument> document = HtmlDocument::parse(bytes.view(), &refusal, c.contentType);
        ASSERT_TRUE(document) << refusal;
        ASSERT_FALSE(document->body().isNull());
        EXPECT_TRUE(document->body().childNodes().empty());
        EXPECT_EQ(document->getElementsByTagName("*").size(), 3u); // html, head, body
    }

    // Where the tag goes on, the reference reads as the parser's rules say:
    // at the end of the text as before any byte that is not '=' or a letter
    // or digit.
    const struct {
        const char* page;
        const char* value;
    } complete[] = {
        {"<a href=\"&amp\">", "&"},
        {"<a href=\"x&copy\">", "x\xc2\xa9"},
        {"<a href=\"&amp=\">", "&amp="},
        {"<a href=&amp>", "&"},
    };
    for (const auto& c : complete) {
        SCOPED_TRACE(c.page);
        const BytesBeforeAGuardPage bytes(c.page);
        const boost::shared_ptr<HtmlDocument> document = HtmlDocument::parse(bytes.view());
        ASSERT_TRUE(document);
        const std::vector<HtmlNode> links = document->getElementsByTagName("a");
        ASSERT_EQ(links.size(), 1u);
        std::string href;
        EXPECT_TRUE(links[0].getAttribute("href", href));
        EXPECT_EQ(href, c.value);
    }
}
