// test-labels: platform-dom hostile-input
#include "platform/shim/html/HtmlEncoding.h"

#include <gtest/gtest.h>

#include <string>

using namespace tesvara::shim;

namespace {

const char kGbkTitle[] = "<title>\xd6\xd0\xce\xc4</title>";
const char kUtf8Title[] = "\xe4\xb8\xad\xe6\x96\x87";

std::string decoded(const std::string& bytes, const std::string& contentType = std::string())
{
    std::string buffer;
    return std::string(HtmlEncoding::toUtf8(bytes, buffer, contentType));
}

// A byte-order mark, then the answer's Content-Type, then the page's <meta>,
// then the bytes themselves.
TEST(HtmlEncodingTest, TheFirstSignInBrowsersOrderDecides)
{
    const std::string meta = "<meta charset=gbk>";
    const struct {
        std::string bytes;
        std::string contentType;
        std::string encoding;
        size_t byteOrderMark;
    } cases[] = {
        {"\xEF\xBB\xBF" + meta, "text/html; charset=big5", "UTF-8", 3},
        {std::string("\xFF\xFE<\0", 4), "text/html; charset=big5", "UTF-16LE", 2},
        {std::string("\xFE\xFF\0<", 4), "", "UTF-16BE", 2},
        {meta, "text/html; charset=Shift_JIS", "Shift_JIS", 0},
        {meta, "text/html; charset=\"EUC-KR\"", "EUC-KR", 0},
        // A label no decoder knows is no sign.
        {meta, "text/html; charset=x-no-such", "GBK", 0},
        {meta, "text/html", "GBK", 0},
        {"<p>caf\xc3\xa9</p>", "", "UTF-8", 0},
        {"<p>caf\xe9</p>", "", "windows-1252", 0},
        {"<p>caf\xe9</p>", "text/html; charset=latin1", "windows-1252", 0},
        // An answer in UTF-16 without a mark is read so.
        {std::string("<\0p\0", 4), "text/html; charset=utf-16", "UTF-16LE", 0},
    };
    for (const auto& c : cases) {
        const HtmlEncoding::Choice choice = HtmlEncoding::choose(c.bytes, c.contentType);
        EXPECT_EQ(choice.name, c.encoding) << c.bytes << " / " << c.contentType;
        EXPECT_EQ(choice.byteOrderMarkLength, c.byteOrderMark) << c.bytes;
    }

    EXPECT_EQ(decoded(std::string("\xFF\xFE<\0p\0>\0-\x4e", 10)), "<p>\xe4\xb8\xad");
    EXPECT_EQ(decoded("<p>caf\xe9 \x80</p>"), "<p>caf\xc3\xa9 \xe2\x82\xac</p>");
    EXPECT_EQ(decoded(std::string("<meta charset=gbk>") + kGbkTitle),
              std::string("<meta charset=gbk><title>") + kUtf8Title + "</title>");
    EXPECT_EQ(decoded(kGbkTitle, "text/html;charset=gb2312"), std::string("<title>") + kUtf8Title + "</title>");
    // Valid UTF-8 is handed back as it is, its mark left out.
    const std::string page = "\xEF\xBB\xBF<p>\xe2\x82\xac</p>";
    std::string buffer;
    const std::string_view text = HtmlEncoding::toUtf8(page, buffer);
    EXPECT_EQ(text, "<p>\xe2\x82\xac</p>");
    EXPECT_EQ(text.data(), page.data() + 3);
    // Bytes invalid in the declared encoding read as U+FFFD.
    EXPECT_EQ(decoded("<p>a\xffz</p>", "text/html; charset=utf-8"), "<p>a\xef\xbf\xbdz</p>");
}

// A page without a label whose bytes are UTF-8 but for a last character cut
// off, or a stray byte among many characters, keeps its text; a page plainly
// in windows-1252 reads so.
TEST(HtmlEncodingTest, AnUnlabelledPageCutShortOrWithAStrayByteReadsAsUtf8)
{
    const std::string chinese = "\xe4\xb8\xad\xe6\x96\x87"; // 中文
    std::string many;
    for (int i = 0; i < 4; ++i)
        many += chinese;
    const struct {
        const char* name;
        std::string bytes;
        const char* encoding;
        std::string text;
    } cases[] = {
        {"cut in a three-byte character", "<p>" + chinese + "</p><p>\xe4\xb8", "UTF-8",
         "<p>" + chinese + "</p><p>\uFFFD"},
        {"cut in a four-byte character", "<p>" + chinese + " \xf0\x9f\x98", "UTF-8", "<p>" + chinese + " \uFFFD"},
        {"a stray byte among eight characters", "<p>" + many + "\xff</p>", "UTF-8", "<p>" + many + "\uFFFD</p>"},
        {"a Latin-1 letter among eight characters", "<p>caf\xe9 " + many + "</p>", "UTF-8",
         "<p>caf\uFFFD " + many + "</p>"},
        {"a stray byte among two characters", "<p>" + chinese + "\xff</p>", "windows-1252",
         "<p>\u00e4\u00b8\u00ad\u00e6\u2013\u2021\u00ff</p>"},
        {"windows-1252", "<p>caf\xe9 na\xefve, cr\xe8me br\xfbl\xe9" "e</p>", "windows-1252",
         "<p>caf\u00e9 na\u00efve, cr\u00e8me br\u00fbl\u00e9e</p>"},
        // A cut last character alone is no sign of UTF-8.
        {"its only letter past ASCII last", "<p>Le caf\xe9", "windows-1252", "<p>Le caf\u00e9"},
        {"a cut character and no whole one", "<p>na\xefve caf\xe9", "windows-1252", "<p>na\u00efve caf\u00e9"},
        {"a cut character beside a whole one", "<p>\xc3\xa9t\xc3", "UTF-8", "<p>\u00e9t\uFFFD"},
        {"windows-1252 with a pair that passes for UTF-8", "<p>\xc3\xa9t\xe9 \xe0 Paris</p>", "windows-1252",
         "<p>\u00c3\u00a9t\u00e9 \u00e0 Paris</p>"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(HtmlEncoding::choose(c.bytes).name, c.encoding) << c.name;
        EXPECT_EQ(decoded(c.bytes), c.text) << c.name;
    }
}

// The <meta> is looked for as browsers look for it before parsing: within the
// first 1,024 bytes, outside comments and other tags' attributes, and only
// a "content" with an http-equiv of Content-Type counts.
TEST(HtmlEncodingTest, TheMetaIsFoundAsBrowsersFindIt)
{
    const struct {
        std::string bytes;
        std::string encoding;
    } cases[] = {
        {"<html><head><meta charset=\"gbk\">", "GBK"},
        {"<META HTTP-EQUIV=\"Content-Type\" CONTENT=\"text/html; charset=big5\">", "Big5"},
        {"<meta content='text/html; charset=\"windows-1251\"' http-equiv=content-type>", "windows-1251"},
        {"<meta\tcontent=\"text/html;charset = koi8-r\"\nhttp-equiv=\"Content-Type\"/>", "KOI8-R"},
        {"<meta content=\"text/html; charset=gbk\">", ""},
        {"<meta http-equiv=refresh content=\"0; charset=gbk\">", ""},
        {"<!-- <meta charset=gbk> --><p>", ""},
        {"<!--><meta charset=euc-kr>", "EUC-KR"},
        {"<div title=\"<meta charset=gbk>\"><meta charset=sjis>", "Shift_JIS"},
        {"<meta charset=no-such-thing><meta charset=euc-kr>", "EUC-KR"},
        {"<meta name=viewport content=\"width=device-width\"><meta charset='shift_jis'>", "Shift_JIS"},
        {"<meta charset=gbk charset=big5>", "GBK"},
        {"<meta charset=utf-16le>", "UTF-8"},
        {"<metadata charset=gbk>", ""},
        {"<script>document.write('<meta charset=gbk>')</script>", "GBK"},
        {std::string(1030, ' ') + "<meta charset=gbk>", ""},
        {std::string(1000, ' ') + "<meta charset=gbk>", "GBK"},
        {"<meta charset=\"gbk", ""},
        // Within one <meta>, its "charset" over the charset of its "content",
        // in either order; a "charset" that is no known label makes the
        // whole <meta> give nothing, in either order.
        {"<meta http-equiv=\"Content-Type\" content=\"text/html; charset=koi8-r\" charset=\"windows-1251\">",
         "windows-1251"},
        {"<meta charset=\"windows-1251\" http-equiv=\"Content-Type\" content=\"text/html; charset=koi8-r\">",
         "windows-1251"},
        {"<meta http-equiv=\"Content-Type\" content=\"text/html; charset=koi8-r\" charset=\"x-no-such\"><p>", ""},
        {"<meta charset=\"x-no-such\" http-equiv=\"Content-Type\" content=\"text/html; charset=koi8-r\"><p>", ""},
        {"<meta charset=\"x-no-such\" http-equiv=\"Content-Type\" content=\"text/html; charset=koi8-r\">"
         "<meta charset=euc-kr>",
         "EUC-KR"},
        // The first "charset=" that names something counts in "content".
        {"<meta http-equiv=content-type content=\"charsetcharset=koi8-r\">", "KOI8-R"},
        {"<meta http-equiv=content-type content=\"charset=x-no-such\"><meta charset=gbk>", "GBK"},
        // Attributes without values, and a slash between them.
        {"<meta/charset=big5>", "Big5"},
        {"<meta http-equiv charset = 'shift_jis' >", "Shift_JIS"},
        {"<meta charset=x-user-defined>", "windows-1252"},
        // An XML declaration counts when no <meta> does.
        {"<?xml version=\"1.0\" encoding=\"ISO-8859-2\"?><html><p>", "ISO-8859-2"},
        {"<?xml version=\"1.0\" encoding=\"ISO-8859-2\"?><meta charset=gbk>", "GBK"},
        {"<?xml version=\"1.0\" encoding=\"utf-16\"?><p>", "UTF-8"},
        {"<?xml version=\"1.0\" encoding=\"x no\"?><p>", ""},
        {std::string("<\0?\0x\0m\0l\0", 10), "UTF-16LE"},
        {std::string("\0<\0?\0x\0m\0l", 10), "UTF-16BE"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(HtmlEncoding::metaEncoding(c.bytes), c.encoding) << c.bytes;
}

} // namespace
