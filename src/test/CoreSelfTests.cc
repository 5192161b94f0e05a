/*
 * Runs small exercises over the contact, request, text, hashing, compression and regular
 * expression code and prints what comes back, mostly for a person to judge. The list testContacts
 * is shared: buildTestContacts fills it once and nothing here empties it. So of addContactsTest,
 * contactMatchTest and contactSortTest, only the first to run in a process does its work; the
 * later ones return early. The timing pair shares elapsedTimeStart in the same way, set by one
 * call and used up by the other.
 */
#include "test/CoreSelfTests.h"

#include "core/msg/contact/Contact.h"
#include "core/msg/contact/ContactManager.h"
#include "core/msg/net/TQServerApi.h"
#include "core/utils/Base64.h"
#include "core/utils/ConfigManager.h"
#include "core/utils/Digest.h"
#include "core/utils/HtmlText.h"
#include "core/utils/PlatformServices.h"
#include "core/utils/Regex.h"
#include "core/utils/TextUtils.h"
#include "core/utils/ZipStream.h"
#include "platform/ie/HttpRequestIE.h"
#include "platform/win/WinServices.h"

#include <boost/filesystem.hpp>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iostream>
#include <sstream>
#include <vector>

namespace tesvara {

namespace {

// Contains none of the five characters that XML reserves: the plain case for xmlEscapeTest.
const wchar_t joke[] = L"I told my wall of photos a joke; it just kept on scrolling";

// Contains all five characters with a predefined XML entity: double quote, less-than, ampersand,
// greater-than and apostrophe.
const wchar_t specialSentence[] =
    L"Tom said \"5 < 7 & 9 > 3\" isn't news, but Ann's <b>bold</b> & \"loud\" claim.";

const char foxParagraph[] =
    "The Arctic fox is a small fox native to the Arctic regions of the Northern Hemisphere and common "
    "throughout the Arctic tundra biome. It is well adapted to living in cold environments, and is best known "
    "for its thick, warm fur that is also used as camouflage. It has a large and very fluffy tail. In the wild, "
    "most individuals do not live past their first year, but some exceptional ones survive up to eleven years. "
    "Its body length ranges from 46 to 68 cm.";

// Plain ASCII with single spaces between words and well under 200 words; the reading loop in
// gzipTest depends on both to get the whole text back.
const char bearParagraph[] =
    "The polar bear is a large bear native to the Arctic and nearby areas. It is closely related to the brown "
    "bear, and the two species can interbreed. The polar bear is the largest extant species of bear and land "
    "carnivore, with adult males weighing 300 to 800 kg. The species is sexually dimorphic, as adult females "
    "are much smaller. The polar bear is white or yellowish, with black skin and a thick layer of fat. It is "
    "more resistant to cold than its kin.";

// Lines end in a bare newline rather than CRLF, and X-Cache is also the beginning of
// X-Cache-Lookup, so a lookup must compare whole names to tell the two apart.
const char headerBlock[] =
    "HTTP/1.1 200 OK\n"
    "Content-Length: 25359\n"
    "Content-Type: image/jpeg\n"
    "X-Cache: HIT from photocache07.example.net\n"
    "X-Cache-Lookup: HIT from photocache07.example.net:80\n"
    "Expires: Mon, 28 Sep 2026 23:59:59 GMT\n"
    "Last-Modified: Mon, 14 Sep 2026 07:12:45 GMT\n"
    "Server: nginx/1.2.1\n";

// Being non-empty doubles as the mark that the contacts were built.
std::vector<Contact> testContacts;
// Zero means that no start time is set.
double elapsedTimeStart = 0;

void line(const std::string& text)
{
    std::cout << text << std::endl;
}

// Wide text goes to cout as UTF-8 instead of to wcout, so labels and values share one stream and
// keep their order.
void wideLine(const std::string& label, const std::wstring& text)
{
    std::cout << label;
    streamWideAsUtf8(std::cout, text);
    std::cout << std::endl;
}

std::wstring boolToWString(bool value)
{
    return value ? L"true" : L"false";
}

// The user name also names the picture, so "bruno" gets bruno.jpg, and every address becomes an
// e-mail route in the order given.
Contact cannedContact(const std::wstring& user, const std::wstring& first, const std::wstring& last,
                      const std::vector<std::wstring>& addresses)
{
    std::vector<GenericRoute> routes;
    for (const std::wstring& address : addresses)
        routes.push_back(GenericRoute(GenericRoute::kEmailKind, address));
    return Contact(user, first, last, 0, L"http://pictures.example.com/people/" + user + L".jpg", L"", L"", L"",
                   true, {}, routes);
}

// Uses the iterator up: it runs until next() returns null, so a caller needs a new one for another
// pass. The number printed first is the manager's total, not the count of contacts the iterator
// yields; the two can differ if an iterator with a filter is passed.
void printContacts(ContactManager::Iterator& iterator)
{
    std::cout << "Number of contacts: " << ContactManager::getInstance()->count() << std::endl;
    while (Contact* contact = iterator.next())
        printContactXml(*contact);
}

} // namespace

// The value must come from the same clock as currentTimeSeconds, because printElapsedTime
// subtracts one from the other.
void setElapsedTimeStart(double seconds)
{
    elapsedTimeStart = seconds;
}

// Adds no line break of its own, hence the explicit flush in place of the one std::endl gives
// elsewhere.
void printContactXml(const Contact& contact)
{
    streamWideAsUtf8(std::cout, contact.toXmlString(0));
    std::cout.flush();
}

bool buildTestContacts()
{
    // Stops a second call from appending the same contacts again.
    if (!testContacts.empty())
        return false;
    testContacts.reserve(20);
    testContacts.push_back(cannedContact(L"annika", L"Annika", L"Lindqvist", {L"annika.lindqvist@example.com"}));
    testContacts.push_back(cannedContact(L"bruno", L"Bruno", L"Ferreira",
                                         {L"bruno@example.org", L"bruno.ferreira@example.net"}));
    testContacts.push_back(cannedContact(L"chiara", L"Chiara", L"Rossi",
                                         {L"chiara.rossi@mail.example.com", L"chiara@example.it",
                                          L"c.rossi@example.org"}));
    testContacts.push_back(cannedContact(L"dmitri", L"Dmitri", L"Volkov", {L"dmitri.volkov@example.ru"}));
    testContacts.push_back(cannedContact(L"elif", L"Elif", L"Demir", {L"elif.demir@example.com.tr",
                                                                       L"elif@example.com"}));
    // Six addresses, the longest route list of the set.
    testContacts.push_back(cannedContact(L"farah", L"Farah", L"Haddad",
                                         {L"farah@mailone.example", L"farah@mailtwo.example",
                                          L"farah@mailthree.example", L"farah@mailfour.example",
                                          L"farah@mailfive.example", L"farah@mailsix.example"}));
    testContacts.push_back(cannedContact(L"gustav", L"Gustav", L"Berg", {L"gustav.berg@example.se"}));
    testContacts.push_back(cannedContact(L"hana", L"Hana", L"Sato", {L"hana.sato@example.jp", L"hana@example.com"}));
    // Both names are empty, which gives a contact that only its user name and address identify.
    testContacts.push_back(cannedContact(L"photoqueue", L"", L"", {L"photoqueue@example.net"}));
    return true;
}

void listTest()
{
    line("Initiating Contact listTest");
    // The call's answer is not awaited or printed here; only the line above shows that the test
    // ran.
    TQServerApi::getInstance()->list(L"Contacts", TQInt64(0), false, 0, -1);
}

void xmlEscapeTest()
{
    // Each text is printed as it is, escaped, and decoded again from the escaped form. The first
    // and last should read the same, but the comparison is left to the reader.
    for (const wchar_t* text : {joke, specialSentence}) {
        const std::wstring encoded = xmlEscape(text);
        std::cout << toUtf8(text) << ", xml-encoded: " << toUtf8(encoded)
                  << ", xml-decoded: " << toUtf8(htmlEntityDecode(encoded)) << std::endl;
    }
}

void base64Test()
{
    // Holds every byte value once, including zero and those above 127. 256 bytes are 85 groups of
    // three and one byte over, so the encoded text has 86 * 4 = 344 characters and ends in two
    // padding signs.
    std::string bytes;
    for (int i = 0; i < 256; ++i)
        bytes += static_cast<char>(i);
    const std::string encoded = base64Encode(bytes, '=');
    line("encoded data: " + encoded);
    (void)base64Decode(encoded, '=');
}

void sha256Test()
{
    // No expected digest is stored, so a change in the hash shows only when the output is compared
    // with an earlier run or another tool.
    wideLine("sha256 hash of string1: ", sha256Hex(fromUtf8(foxParagraph)));
    wideLine("sha256 hash of string2: ", sha256Hex(fromUtf8(bearParagraph)));
}

void printElapsedTime()
{
    // Without a start time the result is 0 rather than the time since the clock's zero. With a
    // start of 100.25 and a clock at 101.5, the difference of 1.25 seconds prints as 1250.
    const double elapsed = elapsedTimeStart == 0 ? 0 : currentTimeSeconds() - elapsedTimeStart;
    std::cout << "Time elapsed in msec: " << static_cast<long long>(std::round(elapsed * 1000)) << std::endl;
    // Each start time serves one measurement; a second call without setElapsedTimeStart prints 0.
    elapsedTimeStart = 0;
}

void dateTest()
{
    wideLine("dateTest ", formatMessageDate(currentTimeSeconds()));
}

void boolTest()
{
    // A value-initialized bool() is false, so tests 5 and 6 below pass the same value and should
    // print the same text.
    wideLine("boolTest 1 : ", boolToArchiveText(bool()));
    wideLine("boolTest 2: ", boolToArchiveText(true));
    wideLine("boolTest 3 : ", boolToWString(true));
    wideLine("boolTest 4 : ", boolToWString(false));
    wideLine("boolTest 5 : ", boolToFalseText(bool()));
    wideLine("boolTest 6 : ", boolToFalseText(false));
}

void allContactsTest()
{
    line("All Contacts, sorted by id");
    // The empty string sets no filter text. The contacts listed are those the manager holds, not
    // testContacts.
    ContactManager::Iterator iterator(ContactManager::Iterator::SORT_ID, L"");
    printContacts(iterator);
}

void gzipTest()
{
    const std::string input = bearParagraph;
    std::ostringstream compressedStream;
    {
        // In zlib, a window size of -15 means raw deflate with a 32 KB window and no zlib header
        // or trailer. The reading stream below must be given the same value, or it would look for
        // a header that is not there.
        zip_ostream zip(compressedStream, true, 9, Z_DEFAULT_STRATEGY, -15, 8, 4096);
        zip << input;
        // The flush comes first because a gzip footer has to follow the last of the compressed
        // data.
        zip.flush();
        zip.writeFooter();
    }
    // Taken after the inner block has closed, so the zip stream is destroyed and can add nothing
    // more to the output.
    const std::string compressed = compressedStream.str();

    // Left in the temporary folder for the developer to inspect.
    const std::string path = (boost::filesystem::temp_directory_path() / "polar.gz").string();
    // Binary mode matters on Windows, where text mode would expand each 0x0A byte and corrupt the
    // compressed data.
    std::ofstream(path, std::ios::out | std::ios::binary) << compressed;

    std::cout << compressed.size() << std::endl;

    std::istringstream source(compressed);
    zip_istream unzip(source, -15, 4096, 4096);
    std::string text;
    std::string word;
    // Extraction splits at white space and one space is put back after every word, so a correct
    // round trip gives the input plus one trailing space: the last size printed is one more than
    // the input's. The limit of 200 words keeps the loop finite if the stream yields garbage.
    for (int words = 0; words < 200 && unzip >> word; ++words)
        text += word + " ";

    // A gzip CRC covers the whole uncompressed text, so the comparison waits until the loop has
    // read the words.
    if (unzip.isGzip())
        line(std::string("crc check: ") + (unzip.getCrc() == unzip.getGzipCrc() ? "ok" : "failed"));
    else
        line("not gzip");
    std::cout << "get_out_size " << unzip.getOutSize() << ", get_in_size " << unzip.getInSize() << std::endl;
    std::cout << input.size() << ", " << input << std::endl;
    // The compressed bytes go out raw and may upset a terminal; the sizes are the part to read.
    std::cout << compressed.size() << ", " << compressed << std::endl;
    std::cout << text.size() << ", " << text << std::endl;
}

void contactXmlTest()
{
    Contact contact(L"", L"Marta", L"Kowalska", 8, L"http://pictures.example.com/people/marta.jpg", L"", L"", L"",
                    true, {},
                    {GenericRoute(GenericRoute::kEmailKind, L"marta.kowalska@example.pl"),
                     GenericRoute(GenericRoute::kEmailKind, L"marta@example.com")});
    std::vector<Contact> contacts = {contact};
    const std::vector<TQInt64> ids = {TQInt64(2001)};

    line("listXml, range 10-20");
    wideLine("", TQServerApi::listXml(TQInt64(30), false, 10, 20));
    std::cout << "readXml<Contact>, detail contact: " << ids[0].value() << std::endl;
    wideLine("", TQServerApi::readXml(ids));
    std::cout << "Contact Id " << contacts[0].LocalId.value() << std::endl;
    line("addContactXml, Marta Kowalska");
    wideLine("", TQServerApi::addContactXml(contacts));
    // The id is set between the two requests: the add text is built before the contact is given
    // 2001, the edit text after it.
    contacts[0].Id = ids[0];
    line("editContactXml, Marta Kowalska");
    wideLine("", TQServerApi::editContactXml(contacts));
    line("deleteXml");
    wideLine("", TQServerApi::deleteXml(ids));
}

bool addContactsTest()
{
    // False also when another test built the contacts, and then no request is made.
    if (!buildTestContacts())
        return false;
    line("Adding contacts");
    TQServerApi::getInstance()->addContacts(testContacts);
    // True says only that the call was made; the outcome of the request is not examined.
    return true;
}

bool prepareTestContacts()
{
    if (!testContacts.empty()) {
        line("Some tests already ran, please restart firefox");
        return false;
    }
    buildTestContacts();
    line("Adding contacts to the contact manager");
    // Numbers a copy, from 1000 for the first contact to 1008 for the ninth, so the contacts in
    // testContacts keep the ids they were built with.
    std::vector<Contact> numbered = testContacts;
    uint64_t id = 1000;
    for (Contact& contact : numbered) {
        contact.Id = TQInt64(id++);
        printContactXml(contact);
    }
    return true;
}

void contactMatchTest()
{
    if (!prepareTestContacts())
        return;
    line("Testing match with string 'a'");
    ContactManager::Iterator iterator(ContactManager::Iterator::SORT_ID, L"a");
    // Numbers the results and, when still 0 after the loop, tells that there were none.
    int position = 0;
    while (Contact* contact = iterator.next())
        std::cout << "\tResult " << ++position << ", contactId " << contact->Id.value() << std::endl;
    if (position == 0)
        line("No results found");
}

void contactSortTest()
{
    if (!prepareTestContacts())
        return;
    const struct { const char* heading; int kind; } blocks[] = {
        {"Testing sort by id", ContactManager::Iterator::SORT_ID},
        {"Testing sort by rank", ContactManager::Iterator::SORT_RANK},
        {"Testing sort by first name", ContactManager::Iterator::SORT_FIRST_NAME},
        {"Testing sort by last name", ContactManager::Iterator::SORT_LAST_NAME},
    };
    for (const auto& block : blocks) {
        line(block.heading);
        // A new iterator for every order, since printContacts runs the previous one to its end.
        ContactManager::Iterator iterator(block.kind, L"");
        printContacts(iterator);
    }
}

void regexTest()
{
    // Subject and pattern come from the configuration, so an expression can be tried without a
    // rebuild; both default to empty text.
    const std::wstring subject = ConfigManager::getInstance()->get(L"Test", L"String1", L"");
    const std::wstring pattern = ConfigManager::getInstance()->get(L"Test", L"String2", L"");
    wideLine("Email: ", subject);
    wideLine("Reg Expr: ", pattern);
    line("");
    try {
        const Regex expression(pattern);
        RegexMatch match;
        if (!expression.search(subject, match)) {
            line("No match");
            return;
        }
        // The groups that took part, in order.
        const size_t opened = std::count(pattern.begin(), pattern.end(), L'(');
        // The count of opening parentheses is an upper bound: "\(" and "(?:" are counted but
        // capture nothing, and getGroup answers false for the surplus numbers. It also skips
        // groups that took no part: (a)|(b) against "b" prints only the second. Starting at 1
        // leaves out the whole match.
        for (unsigned n = 1; n <= opened; ++n) {
            std::wstring text;
            if (match.getGroup(n, text))
                wideLine("Match ", text);
        }
    } catch (const boost::xpressive::regex_error& error) {
        line(std::string("Bad regular expression: ") + error.what());
    }
}

void headerFieldTest()
{
    std::string value;
    // The answer is ignored because value starts empty: a miss prints a blank line, a hit 25359.
    extractHeaderField(headerBlock, "Content-Length", value);
    line(value);
}

bool extractHeaderField(const std::string& headers, const std::string& name, std::string& value)
{
    // The lookup works on wide text, so both arguments are converted and the result is converted
    // back. A separate string receives it, which leaves the caller's value alone on a miss.
    std::wstring found;
    if (!HttpRequestIE::findHeaderValue(fromUtf8(headers), fromUtf8(name), found))
        return false;
    value = toUtf8(found);
    return true;
}

} // namespace tesvara
