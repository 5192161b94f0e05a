#pragma once

// XML documents made to tie up an XML parser, each with the refusal it must
// get, and ordinary feeds, which must parse; each is made at the size asked.

#include <string>
#include <vector>

namespace tesvara::test {

struct HostileXml {
    const char* name;
    // The document at about that many bytes.
    std::string (*make)(size_t bytes);
    // Why the document is refused; empty for one that must parse.
    const char* refusal;
};

namespace hostile_xml {

// The head, then copies of the piece to about `bytes` bytes, then the tail.
inline std::string fill(const std::string& head, const std::string& piece, size_t bytes, const std::string& tail)
{
    std::string out = head;
    out.reserve(bytes + piece.size() + tail.size());
    while (out.size() + tail.size() < bytes)
        out += piece;
    return out + tail;
}

// The head, then "<before>0<after>", "<before>1<after>", ... to about `bytes`
// bytes, then the tail.
inline std::string fillNumbered(const std::string& head, const std::string& before, const std::string& after,
                                size_t bytes, const std::string& tail, size_t first = 0)
{
    std::string out = head;
    for (size_t i = first; out.size() + tail.size() < bytes; ++i)
        out += before + std::to_string(i) + after;
    return out + tail;
}

// Comments that bring the text to about `bytes` bytes, each of a megabyte
// at most (the library takes no longer one).
inline std::string padding(size_t used, size_t bytes)
{
    const std::string comment = "<!--" + std::string((1 << 20) - 7, 'p') + "-->";
    std::string out;
    while (used + out.size() + comment.size() <= bytes)
        out += comment;
    const size_t left = bytes - used - out.size();
    return left > 7 ? out + "<!--" + std::string(left - 7, 'p') + "-->" : out;
}

inline std::string repeat(const std::string& piece, size_t count)
{
    std::string out;
    for (size_t i = 0; i < count; ++i)
        out += piece;
    return out;
}

// The pieces "<name>0<between>0<end>", "<name>1<between>1<end>", ...
inline std::string numbered(const std::string& name, const std::string& between, const std::string& end,
                            size_t count)
{
    std::string out;
    for (size_t i = 0; i < count; ++i)
        out += name + std::to_string(i) + between + std::to_string(i) + end;
    return out;
}

// Attributes declared with defaults for `item` until the text is `bytes`
// long; each start tag of `item` gets them all.
inline std::string declaredDefaults(size_t bytes)
{
    return fillNumbered("<?xml version=\"1.0\"?><!DOCTYPE rss [<!ATTLIST item", " a", " CDATA \"v\"", bytes,
                        ">]><rss><channel><item/></channel></rss>");
}

// Five hundred defaults on `item`, and `item` repeated.
inline std::string repeatedDefaults(size_t bytes, const std::string& before = std::string())
{
    const std::string head = "<?xml version=\"1.0\"?><!DOCTYPE rss [<!ATTLIST item"
                             + numbered(" a", " CDATA \"v", "\"", 500) + ">]><rss><channel>" + before;
    return fill(head, "<item/>", bytes, "</channel></rss>");
}

// An entity of a thousand elements referenced as often as the bound on
// expanded text allows (nine times the document), the rest comments.
inline std::string entityMarkup(size_t bytes)
{
    const std::string head = "<!DOCTYPE r [<!ENTITY e \"" + repeat("<a/>", 1000) + "\">]><r>";
    const std::string tail = repeat("&e;", bytes * 9 / 4000) + "</r>";
    return head + padding(head.size() + tail.size(), bytes) + tail;
}

// Ten levels of ten references each: 10^9 copies of "lol".
inline std::string entityBomb(size_t bytes)
{
    std::string head = "<?xml version=\"1.0\"?><!DOCTYPE l [<!ENTITY l0 \"lol\">";
    for (int i = 1; i < 10; ++i) {
        head += "<!ENTITY l" + std::to_string(i) + " \"";
        for (int k = 0; k < 10; ++k)
            head += "&l" + std::to_string(i - 1) + ";";
        head += "\">";
    }
    head += "]><l>";
    const std::string tail = "&l9;</l>";
    return head + padding(head.size() + tail.size(), bytes) + tail;
}

// Entities nested inside elements nested in the document: each parse
// within the library's own bound, the tree far past it.
inline std::string entityDepth(size_t bytes)
{
    std::string head = "<!DOCTYPE r [<!ENTITY d0 \"" + repeat("<a>", 200) + repeat("</a>", 200) + "\">";
    for (int i = 1; i < 20; ++i)
        head += "<!ENTITY d" + std::to_string(i) + " \"" + repeat("<b>", 200) + "&d" + std::to_string(i - 1)
                + ";" + repeat("</b>", 200) + "\">";
    head += "]><r>";
    const std::string tail = "&d19;</r>";
    return head + padding(head.size() + tail.size(), bytes) + tail;
}

// A hundred levels of elements each declaring a hundred namespaces, then
// elements of the outermost prefix, each looked up past all the others.
inline std::string deepNamespaces(size_t bytes)
{
    std::string head = "<r>";
    for (int level = 0; level < 100; ++level) {
        head += "<n";
        for (int i = 0; i < 100; ++i)
            head += " xmlns:p" + std::to_string(level) + "_" + std::to_string(i) + "=\"u\"";
        head += ">";
    }
    return fill(head, "<p0_0:x/>", bytes, repeat("</n>", 100) + "</r>");
}

// Names never seen before, one after another: each is added to the
// parser's dictionary of names.
inline std::string distinctNames(size_t bytes)
{
    return fillNumbered("<r>", "<e", "/>", bytes, "</r>");
}

// One attribute type of as many values as fit.
inline std::string longEnumeration(size_t bytes)
{
    return fillNumbered("<!DOCTYPE r [<!ATTLIST r a (v0", "|v", "", bytes, ") #IMPLIED>]><r/>", 1);
}

// Elements declared with content models of a thousand names each, every
// name new.
inline std::string manyDeclarations(size_t bytes)
{
    std::string xml = "<!DOCTYPE r [";
    const std::string tail = "]><r/>";
    for (size_t i = 0; xml.size() + tail.size() < bytes; ++i) {
        xml += "<!ELEMENT x" + std::to_string(i) + " (e" + std::to_string(i) + "_0";
        for (int k = 1; k < 1000; ++k)
            xml += "|e" + std::to_string(i) + "_" + std::to_string(k);
        xml += ")>";
    }
    return xml + tail;
}

// One start tag of as many attributes as fit.
inline std::string manyAttributes(size_t bytes)
{
    return fillNumbered("<rss><item", " a", "='x'", bytes, "/></rss>");
}

// An entity whose text is bare '&' characters (each a character reference
// in its declaration).
inline std::string entityAmpersands(size_t bytes)
{
    return fill("<!DOCTYPE r [<!ENTITY e \"", "&#38;", bytes, "\">]><r>&e;</r>");
}

// Empty elements, the densest tree a byte of markup builds.
inline std::string denseElements(size_t bytes)
{
    return fill("<r>", "<a/>", bytes, "</r>");
}

// An entity of 28 letters referenced over and over in one description,
// each reference followed by a letter: every reference merges into one
// text.
inline std::string entityTextRuns(size_t bytes)
{
    return fill("<?xml version=\"1.0\"?><!DOCTYPE rss [<!ENTITY e \"" + std::string(28, 'x')
                    + "\">]><rss><channel><item><title>t</title><description>",
                "&e;a", bytes, "</description></item></channel></rss>");
}

// The same with an entity whose text the parser must read first ("&#38;#60;"
// is a character reference to '<' in its text, text once read).
inline std::string parsedEntityTextRuns(size_t bytes)
{
    return fill("<!DOCTYPE r [<!ENTITY e \"&#38;#60;" + std::string(28, 'x') + "\">]><r>", "&e;a", bytes, "</r>");
}

// Entities of text declared by the thousand, each referenced once, all
// into one text. `text` is each one's text.
inline std::string distinctEntities(size_t bytes, const std::string& text)
{
    const std::string tail = "</r>";
    std::string declarations = "<!DOCTYPE r [";
    std::string references;
    for (size_t i = 0; declarations.size() + references.size() + tail.size() + 3 < bytes; ++i) {
        const std::string name = "e" + std::to_string(i);
        declarations += "<!ENTITY " + name + " \"" + text + "\">";
        references += "&" + name + ";";
    }
    return declarations + "]><r>" + references + tail;
}

// An entity of nothing but references to an empty one, referenced over and
// over: its text builds nothing, which the parser would read again at each
// reference.
inline std::string emptyEntityRuns(size_t bytes)
{
    const std::string head = "<!DOCTYPE r [<!ENTITY z \"\"><!ENTITY e \"" + repeat("&z;", 10000) + "\">]><r>";
    return fill(head, "&e;", bytes, "</r>");
}

// Prefixes of three hundred letters that differ only at their end, four
// declared on each of 250 nested elements, then elements and attributes of
// the outermost.
inline std::string longPrefixes(size_t bytes)
{
    const std::string stem(300, 'n');
    std::string head = "<r>";
    for (int level = 0; level < 250; ++level) {
        head += "<n";
        for (int i = 0; i < 4; ++i)
            head += " xmlns:" + stem + std::to_string(level) + "_" + std::to_string(i) + "=\"urn:" + std::to_string(i)
                    + "\"";
        head += ">";
    }
    const std::string outer = stem + "0_0";
    return fill(head, "<" + outer + ":x " + outer + ":a=\"v\"/>", bytes, repeat("</n>", 250) + "</r>");
}

// Defaults declared for element after element: the parser files them under
// each element in a table that never grows.
inline std::string defaultsOfManyElements(size_t bytes)
{
    return fillNumbered("<!DOCTYPE r [", "<!ATTLIST x", " a CDATA \"v\" b CDATA \"v\">", bytes, "]><r/>");
}

// An RSS 2.0 item as feeds carry them, with the namespaces they use.
inline std::string feedHead()
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<rss version=\"2.0\" xmlns:media=\"http://search.yahoo.com/mrss/\" "
           "xmlns:dc=\"http://purl.org/dc/elements/1.1/\" xmlns:content=\"http://purl.org/rss/1.0/modules/content/\" "
           "xmlns:atom=\"http://www.w3.org/2005/Atom\" xmlns:georss=\"http://www.georss.org/georss\" "
           "xmlns:itunes=\"http://www.itunes.com/dtds/podcast-1.0.dtd\" xmlns:geo=\"http://www.w3.org/2003/01/geo/wgs84_pos#\" "
           "xmlns:slash=\"http://purl.org/rss/1.0/modules/slash/\" xmlns:wfw=\"http://wellformedweb.org/CommentAPI/\" "
           "xmlns:sy=\"http://purl.org/rss/1.0/modules/syndication/\" xmlns:exif=\"http://example.com/exif\" "
           "xmlns:flickr=\"urn:flickr:user\">\n"
           "  <channel>\n    <title>Harbour photos</title>\n    <link>http://photos.example.com/</link>\n"
           "    <atom:link href=\"http://photos.example.com/feed\" rel=\"self\" type=\"application/rss+xml\"/>\n";
}

inline std::string feedItem()
{
    return "    <item>\n"
           "      <title>Boats at dawn, seen from the north pier</title>\n"
           "      <link>http://photos.example.com/p/1234567890</link>\n"
           "      <description>&lt;p&gt;&lt;a href=\"http://photos.example.com/p/1234567890\"&gt;&lt;img "
           "src=\"http://img.example.com/1234567890_m.jpg\" width=\"240\" height=\"180\"/&gt;&lt;/a&gt;&lt;/p&gt;"
           "</description>\n"
           "      <guid isPermaLink=\"false\">tag:photos.example.com,2024:1234567890</guid>\n"
           "      <pubDate>Sat, 04 May 2024 06:12:45 -0700</pubDate>\n"
           "      <dc:creator>harbourwatch</dc:creator>\n"
           "      <media:content url=\"http://img.example.com/1234567890_b.jpg\" type=\"image/jpeg\" "
           "height=\"768\" width=\"1024\"/>\n"
           "      <media:thumbnail url=\"http://img.example.com/1234567890_s.jpg\" height=\"75\" width=\"75\"/>\n"
           "      <media:credit role=\"photographer\">harbourwatch</media:credit>\n"
           "      <category>boats</category><category>harbour</category><category>dawn</category>\n"
           "      <georss:point>54.3233 10.1228</georss:point>\n"
           "    </item>\n";
}

// Items of sixty attributes each, written out.
inline std::string attributeItem()
{
    return "<item" + numbered(" data-field", "=\"value ", "\"", 60) + "><title>t</title></item>\n";
}

inline std::string rss091Head()
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!DOCTYPE rss PUBLIC "
           "\"-//Netscape Communications//DTD RSS 0.91//EN\" "
           "\"http://my.netscape.com/publish/formats/rss-0.91.dtd\" [\n"
           "<!ENTITY brand \"Caf&#233; Harbour\"><!ENTITY sig \"&#8212; &brand;\">]>\n"
           "<rss version=\"0.91\"><channel><title>&brand;</title>\n";
}

// An RSS 0.91 item with the HTML entities its DTD declares and entities of
// the document's own.
inline std::string entityItem()
{
    return "<item><title>Caf&eacute; &amp; bar &mdash; &brand;&nbsp;&copy; 2024</title>"
           "<description>R&eacute;sum&eacute; &hellip; &lt;b&gt;&pound;5&lt;/b&gt; &sig;</description></item>\n";
}

} // namespace hostile_xml

// The hostile documents; each is refused as named (or parsed, where the
// shape is only dense) and leaves the process alive.
inline const std::vector<HostileXml>& hostileXml()
{
    using namespace hostile_xml;
    static const std::vector<HostileXml> shapes = {
        {"attribute defaults declared by the ten thousand", declaredDefaults, "too many attributes on one element"},
        {"five hundred defaults on a repeated element", [](size_t bytes) { return repeatedDefaults(bytes); },
         "takes too much work to parse"},
        {"the same after an error", [](size_t bytes) { return repeatedDefaults(bytes, "<x></y>"); },
         "not well-formed XML"},
        {"entity of markup referenced within the text bound", entityMarkup, "builds too many elements"},
        {"nested entities of text", entityBomb, "entities expand past the bound"},
        {"entities nested in elements nested in entities", entityDepth, "nested too deeply"},
        {"namespaces looked up past thousands in scope", deepNamespaces, "takes too much work to parse"},
        {"distinct names", distinctNames, "takes too much work to parse"},
        {"distinct names declared", manyDeclarations, "takes too much work to parse"},
        {"one attribute type of all the values", longEnumeration, "too many names in one declaration"},
        {"one start tag of all the attributes", manyAttributes, "too many attributes on one element"},
        {"an entity of bare ampersands", entityAmpersands, "not well-formed XML"},
        {"empty elements, densely", denseElements, ""},
        {"an entity of text merged into one text, reference by reference", entityTextRuns, ""},
        {"the same of an entity read first", parsedEntityTextRuns, ""},
        {"entities of text by the thousand, each merged once",
         [](size_t bytes) { return distinctEntities(bytes, std::string(28, 'x')); }, ""},
        {"the same of entities read first",
         [](size_t bytes) { return distinctEntities(bytes, "&#38;#60;" + std::string(28, 'x')); },
         "takes too much work to parse"},
        {"an entity of references to nothing, referenced over and over", emptyEntityRuns, ""},
        {"long prefixes sharing their start, looked up past 250 levels", longPrefixes, ""},
        {"defaults declared for element after element", defaultsOfManyElements, "takes too much work to parse"},
    };
    return shapes;
}

// Feeds as they come, however long: never refused.
inline const std::vector<HostileXml>& ordinaryXml()
{
    using namespace hostile_xml;
    static const std::vector<HostileXml> shapes = {
        {"a long feed of many namespaces",
         [](size_t bytes) { return fill(feedHead(), feedItem(), bytes, "  </channel>\n</rss>\n"); }, ""},
        {"many attributes written out",
         [](size_t bytes) { return fill("<rss><channel>", attributeItem(), bytes, "</channel></rss>"); }, ""},
        {"entities used as feeds use them",
         [](size_t bytes) { return fill(rss091Head(), entityItem(), bytes, "</channel></rss>"); }, ""},
    };
    return shapes;
}

} // namespace tesvara::test
